/*
 * Checks that stored_cell keeps the value it is given through copies, moves, self-assignment and
 * setters, and that it reads back only as its own kind. StoredCell runs every ordered pair from
 * the values table (9 × 9 = 81 instances), with the second value replacing the first.
 * OneStoredValue runs each value alone. Results are compared through value() and the typed readers
 * while the sanitizers watch the freed blocks.
 */
#include "platform/stored_cell.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using pb::cell;
using pb::stored_cell;

// A parameter: the name used in test names and messages, with the value under test.
struct value_case {
    const char* name;
    cell value;
};

// Each way a cell holds a value: in place (null, numbers, dates, texts of up to 15 bytes) or
// in a block of its own (longer texts), at the edges between them.
const value_case values[] = {
    {"null", {}},
    {"zero", std::int64_t{0}},
    {"smallest number", std::numeric_limits<std::int64_t>::min()},
    {"date", pb::date{std::chrono::year{2024}, std::chrono::month{2}, std::chrono::day{29}}},
    {"empty text", std::string()},
    {"15 bytes", std::string("abcdefghijklmno")},
    {"16 bytes", std::string("abcdefghijklmnop")},
    {"120 bytes", std::string(120, 'x')},
    {"zero byte inside", std::string("kyv\0"
                                     "16",
                                     6)},
};

// Googletest prints a parameter through this, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const value_case& c, std::ostream* out) {
    *out << c.name;
}

// A value's kind for failure messages, with a text given only by its length, so a zero byte or 120
// characters never reach the output.
std::string described(const cell& c) {
    if (auto n = std::get_if<std::int64_t>(&c)) return "number " + std::to_string(*n);
    if (auto t = std::get_if<std::string>(&c)) return "text of " + std::to_string(t->size());
    if (std::holds_alternative<pb::date>(c)) return "date";
    return "null";
}

// Every pair of values, the second taking the place of the first by each way a cell is given a
// value; the sanitizers see a block freed twice, read after it was freed or left behind.
class StoredCell : public ::testing::TestWithParam<std::pair<value_case, value_case>> {
  protected:
    const value_case& before() const { return GetParam().first; }
    const value_case& after() const { return GetParam().second; }
};

// The source is const and must still hold its value after being copied from.
TEST_P(StoredCell, CopyAssignmentLeavesTheSourceAsItWas) {
    stored_cell target(before().value);
    const stored_cell source(after().value);
    target = source;
    EXPECT_EQ(target.value(), after().value);
    EXPECT_EQ(source.value(), after().value);
}

// Only the target is checked after the move; the moved-from source must then take a new value
// without leaking or freeing twice.
TEST_P(StoredCell, MoveAssignmentTakesTheValue) {
    stored_cell target(before().value);
    stored_cell source(after().value);
    target = std::move(source);
    EXPECT_EQ(target.value(), after().value);
    // What is moved from can be given a value again.
    source = stored_cell(before().value);
    EXPECT_EQ(source.value(), before().value);
}

// assign is tried for every pair, and set_text only when the new value is a text. Comparing as
// string_view checks the full length, so the 6-byte text with a zero byte inside must not be cut
// at that byte.
TEST_P(StoredCell, SettersReplaceAnyValue) {
    stored_cell c(before().value);
    c.assign(after().value);
    EXPECT_EQ(c.value(), after().value);
    if (auto t = std::get_if<std::string>(&after().value)) {
        stored_cell text(before().value);
        text.set_text(*t);
        EXPECT_EQ(text.text(), std::string_view(*t));
    }
}

// Every ordered pair, including each value with itself, with the value replaced varying slowest.
std::vector<std::pair<value_case, value_case>> pairs() {
    std::vector<std::pair<value_case, value_case>> all;
    for (const auto& b : values)
        for (const auto& a : values)
            all.emplace_back(b, a);
    return all;
}

// Googletest names allow only letters, digits and underscores, so "15 bytes by null" becomes
// "15_bytes_by_null".
std::string test_name(std::string name) {
    for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, StoredCell, ::testing::ValuesIn(pairs()),
                         [](const auto& param_info) {
                             return test_name(std::string(param_info.param.first.name) + " by " +
                                              param_info.param.second.name);
                         });

class OneStoredValue : public ::testing::TestWithParam<value_case> {};

// The copy is moved from and then copied into again, while the original must keep its value
// throughout.
TEST_P(OneStoredValue, CopiesAndMovesKeepIt) {
    const stored_cell original(GetParam().value);
    stored_cell copy(original);
    EXPECT_EQ(copy.value(), GetParam().value);
    stored_cell moved(std::move(copy));
    EXPECT_EQ(moved.value(), GetParam().value);
    EXPECT_EQ(original.value(), GetParam().value);
    copy = original; // moved from, then given a value again
    EXPECT_EQ(copy.value(), GetParam().value);
}

// Through a reference, the cell is copied and then moved onto itself, and it must keep its value
// after both.
TEST_P(OneStoredValue, SelfAssignmentKeepsIt) {
    stored_cell c(GetParam().value);
    stored_cell& same = c;
    c = same;
    EXPECT_EQ(c.value(), GetParam().value);
    c = std::move(same);
    EXPECT_EQ(c.value(), GetParam().value);
}

// Each typed reader has a value only for its own kind, and null() agrees with pb::is_null.
TEST_P(OneStoredValue, ReadsAsItsKindOnly) {
    const stored_cell c(GetParam().value);
    const auto& v = GetParam().value;
    EXPECT_EQ(c.null(), pb::is_null(v)) << described(v);
    EXPECT_EQ(c.whole().has_value(), std::holds_alternative<std::int64_t>(v)) << described(v);
    EXPECT_EQ(c.text().has_value(), std::holds_alternative<std::string>(v)) << described(v);
    EXPECT_EQ(c.day().has_value(), std::holds_alternative<pb::date>(v)) << described(v);
}

INSTANTIATE_TEST_SUITE_P(EachValue, OneStoredValue, ::testing::ValuesIn(values),
                         [](const auto& param_info) { return test_name(param_info.param.name); });

} // namespace
