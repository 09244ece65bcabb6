/*
 * Checks the text-to-number and number-to-text conversions. Text must be a whole number in range
 * or it converts to 0, null values pass through as null, and numbers print without trailing zeros.
 */
#include "platform/conversions.h"

#include <gtest/gtest.h>

namespace {

// Long and Integer accept only whole decimal numbers within their range, while Real accepts
// decimals and exponents. "40000" fits a long but not a 16-bit integer, so Integer gives 0.
// Leftover characters, hex, "inf" or a lone sign give 0 everywhere.
TEST(Conversions, TextToNumbers) {
    struct row {
        const char* text;
        pb::long_t as_long;
        std::int16_t as_integer;
        double as_real;
    };
    const row cases[] = {
        {"42", 42, 42, 42},
        {"  -7 ", -7, -7, -7},
        {"+3", 3, 3, 3},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"12abc", 0, 0, 0},
        {"1.5", 0, 0, 1.5},
        {"-0.25", 0, 0, -0.25},
        {"1e3", 0, 0, 1000},
        {"40000", 40000, 0, 40000}, // beyond a 16-bit integer
        {"3000000000", 0, 0, 3e9},  // beyond a long
        {"0x10", 0, 0, 0},
        {"inf", 0, 0, 0},
        {"-", 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pb::Long(std::string(c.text)), c.as_long) << '"' << c.text << '"';
        EXPECT_EQ(pb::Integer(std::string(c.text)), c.as_integer) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(pb::Real(std::string(c.text)), c.as_real) << '"' << c.text << '"';
    }
}

// A null input gives a null result, never 0 or an empty text.
TEST(Conversions, NullStaysNull) {
    EXPECT_EQ(pb::Long(pb::nstring{}), std::nullopt);
    EXPECT_EQ(pb::Real(pb::nstring{}), std::nullopt);
    EXPECT_EQ(pb::String(pb::nlong{}), std::nullopt);
    EXPECT_EQ(pb::String(pb::nlong{-12}), "-12");
}

// 1.0 prints as "1" and 0.2 as "0.2": no trailing zeros.
TEST(Conversions, NumbersToText) {
    EXPECT_EQ(pb::String(pb::long_t{0}), "0");
    EXPECT_EQ(pb::String(0.2), "0.2");
    EXPECT_EQ(pb::String(1.0), "1");
}

} // namespace
