/*
 * Checks the pb three-valued logic: tri_and and tri_or on each listed pair in both argument
 * orders, is_true and is_false, which null fails alike, and join, equal and contains, which give
 * null whenever an operand is null.
 */
#include "platform/values.h"

#include <gtest/gtest.h>

namespace {

const pb::tribool T = true, F = false, N = std::nullopt;

TEST(Values, ThreeValuedLogic) {
    struct row {
        pb::tribool a, b, and_, or_;
    };
    // False decides an and and true decides an or; otherwise a null operand makes the result null.
    // So F and N gives F, but F or N gives N.
    const row cases[] = {{T, T, T, T}, {T, F, F, T}, {F, F, F, F},
                         {T, N, N, T}, {F, N, F, N}, {N, N, N, N}};
    for (const auto& c : cases) {
        EXPECT_EQ(pb::tri_and(c.a, c.b), c.and_);
        EXPECT_EQ(pb::tri_and(c.b, c.a), c.and_);
        EXPECT_EQ(pb::tri_or(c.a, c.b), c.or_);
        EXPECT_EQ(pb::tri_or(c.b, c.a), c.or_);
    }
}

TEST(Values, NullMeetsNeitherTestNorNegation) {
    EXPECT_FALSE(pb::is_true(N));
    EXPECT_FALSE(pb::is_false(N));
    EXPECT_TRUE(pb::is_true(T));
    EXPECT_TRUE(pb::is_false(F));
    EXPECT_EQ(pb::operator_not(N), N);
}

TEST(Values, NullInAJoinOrComparison) {
    EXPECT_EQ(pb::join({std::string("a"), std::string("b")}), "ab");
    EXPECT_EQ(pb::join({std::string("a"), pb::nstring{}}), std::nullopt);
    EXPECT_EQ(pb::equal(pb::nlong{1}, pb::nlong{}), N);
    EXPECT_EQ(pb::equal(pb::nlong{1}, pb::nlong{1}), T);
    EXPECT_EQ(pb::contains(pb::nstring{}, "kyv"), N);
    EXPECT_EQ(pb::contains(std::string("xkyv16"), "kyv"), T);
    EXPECT_EQ(pb::contains(std::string("KYV16"), "kyv"), F);
}

} // namespace
