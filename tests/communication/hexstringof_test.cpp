/*
 * Checks that hexstringof gives two upper-case hex digits, clamping values below zero to "00" and
 * above 255 to "FF", up to the extremes of pb::long_t.
 */
#include "communication/hexstringof.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct hex_case {
    const char* name;
    pb::long_t value;
    const char* digits;
};

void PrintTo(const hex_case& c, std::ostream* os) {
    *os << c.name;
}

class HexStringOf : public ::testing::TestWithParam<hex_case> {};

TEST_P(HexStringOf, GivesTwoUpperCaseDigits) {
    EXPECT_EQ(hexstringof(GetParam().value), GetParam().digits);
}

// Example: 171 is 10·16 + 11, so "AB"; 9 keeps its leading zero as "09"; 256 is past a byte and
// clamps to "FF".
INSTANTIATE_TEST_SUITE_P(
    Values, HexStringOf,
    ::testing::Values(
        hex_case{"NegativeClampsToZero", -1, "00"},
        hex_case{"MostNegativeClampsToZero", std::numeric_limits<pb::long_t>::min(), "00"},
        hex_case{"Zero", 0, "00"}, hex_case{"SingleDigitKeepsLeadingZero", 9, "09"},
        hex_case{"TenIsALetter", 10, "0A"}, hex_case{"Sixteen", 16, "10"},
        hex_case{"LettersAreUpperCase", 171, "AB"}, hex_case{"ByteMaximum", 255, "FF"},
        hex_case{"AboveAByteClampsToFF", 256, "FF"},
        hex_case{"MostPositiveClampsToFF", std::numeric_limits<pb::long_t>::max(), "FF"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
