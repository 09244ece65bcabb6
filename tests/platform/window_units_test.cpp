/*
 * Checks pb::PixelsToUnits and pb::UnitsToPixels on each axis. The checks are a table of pixel
 * counts and their unit values converted both ways, a round trip for every pixel from -2000 to
 * 4000, and unit values lying between pixels that must round to the nearest one.
 */
#include "widgets/window_units.h"

#include <gtest/gtest.h>

namespace {

using pb::axis;

struct conversion_case {
    const char* name;
    pb::long_t pixels;
    axis direction;
    pb::long_t units;
};

void PrintTo(const conversion_case& c, std::ostream* os) {
    *os << c.name;
}

class Conversion : public ::testing::TestWithParam<conversion_case> {};

TEST_P(Conversion, PixelsToUnitsAndBack) {
    const auto& c = GetParam();
    // Each row must hold both ways, so its unit value is one that converts back exactly to the
    // pixel count.
    EXPECT_EQ(pb::PixelsToUnits(c.pixels, c.direction), c.units);
    EXPECT_EQ(pb::UnitsToPixels(c.units, c.direction), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Conversion,
    ::testing::Values(conversion_case{"PictureWindowWidth", 473, axis::x, 2162},
                      conversion_case{"PictureWindowHeight", 473, axis::y, 1892},
                      conversion_case{"PictureWidth", 471, axis::x, 2153},
                      conversion_case{"PictureHeight", 471, axis::y, 1884},
                      conversion_case{"SevenPixelsAcross", 7, axis::x, 32},
                      conversion_case{"OnePixelDown", 1, axis::y, 4},
                      conversion_case{"Zero", 0, axis::x, 0},
                      conversion_case{"LeftOfTheScreen", -7, axis::x, -32}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ASSERT stops at the first failing pixel instead of reporting thousands of failures.
TEST(Conversion, EveryPixelSurvivesTheRoundTrip) {
    for (pb::long_t p = -2000; p <= 4000; ++p) {
        ASSERT_EQ(pb::UnitsToPixels(pb::PixelsToUnits(p, axis::x), axis::x), p);
        ASSERT_EQ(pb::UnitsToPixels(pb::PixelsToUnits(p, axis::y), axis::y), p);
    }
}

TEST(Conversion, DesignUnitsRoundToTheNearestPixel) {
    EXPECT_EQ(pb::UnitsToPixels(1075, axis::x), 235); // 235.16
    EXPECT_EQ(pb::UnitsToPixels(485, axis::y), 121);  // 121.25
    EXPECT_EQ(pb::UnitsToPixels(2187, axis::x), 478); // 478.41
    EXPECT_EQ(pb::UnitsToPixels(1885, axis::y), 471); // 471.25
    // The y cases fit four units per pixel (485 / 4 = 121.25), so 2 units is half a pixel and must
    // give 1, not 0.
    EXPECT_EQ(pb::UnitsToPixels(2, axis::y), 1);      // a half rounds away from zero
}

} // namespace
