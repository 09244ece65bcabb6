/*
 * Tests the DIB routines on files made by bmp_builder. It covers ColorCount, ColorTableSize and
 * BitmapBits for each depth and header kind, the size and row-order queries, and the block
 * ReadBitmapFile returns. It also covers CreateBitmapPalette and PaintBitmap drawing through
 * CNavDC onto a blue QImage. Each test builds file bytes and reads them into a CGlobalBlock. Where
 * it needs the header it locks the block with CLock, and several tests check that the routines
 * leave the lock count at 0.
 */
#include "bmp_builder.h"
#include "dib.h"
#include "nav_dc.h"
#include "nav_palette.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// count is in entries and tableSize in bytes: 4 per entry after a 40-byte header, 3 after a core
// one.
struct ColorCase {
    const char* name;
    bool core;
    std::uint16_t bitCount;
    std::uint32_t colorsUsed;
    std::uint16_t count;
    std::uint16_t tableSize;
};

class ColorTable : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorTable, CountAndSizeFollowDepthAndHeaderKind) {
    const ColorCase& c = GetParam();
    BmpSpec layout;
    layout.core = c.core;
    layout.bitCount = c.bitCount;
    layout.colorsUsed = c.colorsUsed;
    CGlobalBlock block = ReadBmpBytes(BuildBmp(layout));
    ASSERT_TRUE(block);
    CGlobalBlock::CLock lock(block);
    EXPECT_EQ(ColorCount(lock.Data()), c.count);
    EXPECT_EQ(ColorTableSize(lock.Data()), c.tableSize);
    // Pixels must start right after the header and table. For 17 entries that is 40 + 68 bytes in.
    EXPECT_EQ(BitmapBits(lock.Data()) - lock.Data(), (c.core ? 12 : 40) + c.tableSize);
}

// EightBitsSeventeenUsed shows colorsUsed overriding the 256 default. TwentyFourBitsWithTable
// shows that colorsUsed adds a table even at 24 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorTable,
    ::testing::Values(ColorCase{"OneBit", false, 1, 0, 2, 8},
                      ColorCase{"FourBits", false, 4, 0, 16, 64},
                      ColorCase{"EightBits", false, 8, 0, 256, 1024},
                      ColorCase{"EightBitsSeventeenUsed", false, 8, 17, 17, 68},
                      ColorCase{"SixteenBits", false, 16, 0, 0, 0},
                      ColorCase{"TwentyFourBits", false, 24, 0, 0, 0},
                      ColorCase{"TwentyFourBitsWithTable", false, 24, 5, 5, 20},
                      ColorCase{"ThirtyTwoBits", false, 32, 0, 0, 0},
                      ColorCase{"CoreOneBit", true, 1, 0, 2, 6},
                      ColorCase{"CoreFourBits", true, 4, 0, 16, 48},
                      ColorCase{"CoreEightBits", true, 8, 0, 256, 768},
                      ColorCase{"CoreTwentyFourBits", true, 24, 0, 0, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// 300 and 258 do not fit in 8 bits but fit the core header's 16-bit fields.
TEST(BitmapSize, CoreHeaderHoldsSixteenBitSizes) {
    BmpSpec layout;
    layout.core = true;
    layout.width = 300;
    layout.height = 258;
    CGlobalBlock block = ReadBmpBytes(BuildBmp(layout));
    ASSERT_TRUE(block);
    CGlobalBlock::CLock lock(block);
    EXPECT_EQ(BitmapWidth(lock.Data()), 300u);
    EXPECT_EQ(BitmapHeight(lock.Data()), 258u);
}

// The block drops the 14-byte file header yet is as large as the file, so its last 14 bytes must
// be zero.
TEST(ReadBitmap, BlockIsTheFileWithoutItsHeaderAndEndsInZeros) {
    BmpSpec layout;
    layout.bitCount = 24;
    layout.width = 3;
    layout.height = 2;
    const QByteArray file =
        BuildBmp(layout, {}, [](int x, int y) { return 0x010101u * (x + 3 * y + 1); });
    CGlobalBlock block = ReadBmpBytes(file);
    ASSERT_TRUE(block);
    EXPECT_EQ(block.Size(), static_cast<std::size_t>(file.size()));
    EXPECT_EQ(block.LockCount(), 0);
    CGlobalBlock::CLock lock(block);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(lock.Data()), file.size() - 14),
              file.mid(14));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(lock.Data()) + file.size() - 14, 14),
              QByteArray(14, '\0'));
}

// colorsUsed 3 gives exactly 3 entries in table order. The second block, with default settings,
// shows that a full 8-bit table gives 256.
TEST(BitmapPalette, TakesTheTableInOrder) {
    BmpSpec layout;
    layout.colorsUsed = 3;
    CGlobalBlock block =
        ReadBmpBytes(BuildBmp(layout, {qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)}));
    CPalette palette;
    ASSERT_TRUE(CreateBitmapPalette(block, palette));
    ASSERT_EQ(palette.GetEntryCount(), 3);
    EXPECT_EQ(palette.GetEntry(0), qRgb(10, 20, 30));
    EXPECT_EQ(palette.GetEntry(2), qRgb(70, 80, 90));
    EXPECT_EQ(block.LockCount(), 0);

    BmpSpec full;
    CGlobalBlock eight = ReadBmpBytes(BuildBmp(full));
    CPalette big;
    ASSERT_TRUE(CreateBitmapPalette(eight, big));
    EXPECT_EQ(big.GetEntryCount(), 256);
}

// A core header has no colorsUsed, so the palette has all 256 default entries. Entry 1 shows that
// the 3-byte triples are read in order.
TEST(BitmapPalette, CoreTableOfTriples) {
    BmpSpec layout;
    layout.core = true;
    CGlobalBlock block = ReadBmpBytes(BuildBmp(layout, {qRgb(1, 2, 3), qRgb(4, 5, 6)}));
    CPalette palette;
    ASSERT_TRUE(CreateBitmapPalette(block, palette));
    ASSERT_EQ(palette.GetEntryCount(), 256);
    EXPECT_EQ(palette.GetEntry(1), qRgb(4, 5, 6));
}

// A 24-bit file without colorsUsed has no table. CreateBitmapPalette fails and leaves the palette
// uncreated, and it also fails on an empty block.
TEST(BitmapPalette, NoTableLeavesThePaletteAsItWas) {
    BmpSpec layout;
    layout.bitCount = 24;
    CGlobalBlock block = ReadBmpBytes(BuildBmp(layout));
    ASSERT_TRUE(block);
    CPalette palette;
    EXPECT_FALSE(CreateBitmapPalette(block, palette));
    EXPECT_FALSE(palette.IsCreated());
    EXPECT_EQ(palette.GetEntryCount(), 0);
    CGlobalBlock none;
    EXPECT_FALSE(CreateBitmapPalette(none, palette));
}

// A bitmap whose every pixel has its own colour: red = x, green = y.
QByteArray Gradient(int width, int height, bool topDown = false) {
    BmpSpec layout;
    layout.bitCount = 24;
    layout.topDown = topDown;
    layout.width = width;
    layout.height = height;
    // Red and green take one byte each, so widths or heights above 256 would repeat values. The
    // tests stay within 100 x 50.
    return BuildBmp(layout, {},
                    [](int x, int y) { return static_cast<std::uint32_t>((x << 16) | (y << 8)); });
}

class PaintTest : public ::testing::Test {
  protected:
    // The blue fill marks every pixel that PaintBitmap leaves untouched.
    PaintTest() : canvas(200, 120, QImage::Format_RGB32) { canvas.fill(qRgb(0, 0, 255)); }

    bool Paint(CGlobalBlock& block, RECT dest, RECT src) {
        // The painter ends when Paint returns, so the canvas holds the result before the test
        // reads it.
        QPainter painter(&canvas);
        CNavDC dc(painter);
        return PaintBitmap(dc, dest, block, src, nullptr);
    }

    QImage canvas;
};

TEST_F(PaintTest, SameSizeCopiesPixelForPixel) {
    CGlobalBlock block = ReadBmpBytes(Gradient(100, 50));
    // Right and bottom are exclusive: 5..105 by 7..57 is exactly 100 x 50.
    ASSERT_TRUE(Paint(block, RECT{5, 7, 105, 57}, RECT{0, 0, 100, 50}));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(canvas.pixel(5 + x, 7 + y), qRgb(x, y, 0)) << x << "," << y;
    // Column 105 and row 57 lie just outside the destination.
    EXPECT_EQ(canvas.pixel(105, 7), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(5, 57), qRgb(0, 0, 255));
    EXPECT_EQ(block.LockCount(), 0);
}

// Squeezing 100 columns into 99 drops at least one source column, so some column x no longer holds
// red x. The first and last pixels still map to the source corners.
TEST_F(PaintTest, OneColumnNarrowerStretches) {
    CGlobalBlock block = ReadBmpBytes(Gradient(100, 50));
    ASSERT_TRUE(Paint(block, RECT{0, 0, 99, 50}, RECT{0, 0, 100, 50}));
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(98, 49), qRgb(99, 49, 0));
    EXPECT_EQ(canvas.pixel(99, 0), qRgb(0, 0, 255));
    int dropped = 0;
    for (int x = 0; x < 99; ++x)
        if (qRed(canvas.pixel(x, 10)) != x) ++dropped;
    EXPECT_GT(dropped, 0);
}

TEST_F(PaintTest, PartOfTheBitmapUnscaledAndStretchedShowsTheSameRows) {
    for (const bool topDown : {false, true}) {
        CGlobalBlock block = ReadBmpBytes(Gradient(100, 50, topDown));
        // A source rectangle from row 5 must pick the fifth image row from the top in both row
        // orders. It is copied 1:1 first, then stretched from 20 to 40.
        ASSERT_TRUE(Paint(block, RECT{0, 0, 20, 20}, RECT{10, 5, 30, 25})) << topDown;
        EXPECT_EQ(canvas.pixel(0, 0), qRgb(10, 5, 0)) << topDown;
        EXPECT_EQ(canvas.pixel(19, 19), qRgb(29, 24, 0)) << topDown;
        ASSERT_TRUE(Paint(block, RECT{100, 0, 140, 40}, RECT{10, 5, 30, 25})) << topDown;
        EXPECT_EQ(canvas.pixel(100, 0), qRgb(10, 5, 0)) << topDown;
        EXPECT_EQ(canvas.pixel(139, 39), qRgb(29, 24, 0)) << topDown;
    }
}

// The file's negative height is reported as 3 rows, with IsTopDown set.
TEST(BitmapSize, TopDownHeightIsItsRowCount) {
    BmpSpec layout;
    layout.width = 7;
    layout.height = 3;
    layout.topDown = true;
    CGlobalBlock block = ReadBmpBytes(BuildBmp(layout));
    ASSERT_TRUE(block);
    CGlobalBlock::CLock lock(block);
    EXPECT_EQ(BitmapWidth(lock.Data()), 7u);
    EXPECT_EQ(BitmapHeight(lock.Data()), 3u);
    EXPECT_TRUE(IsTopDown(lock.Data()));
}

TEST_F(PaintTest, NoBitmapPaintsNothing) {
    CGlobalBlock none;
    // An empty block fails and leaves the canvas blue.
    EXPECT_FALSE(Paint(none, RECT{0, 0, 10, 10}, RECT{0, 0, 10, 10}));
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 255));
}

struct DepthCase {
    const char* name;
    bool core;
    std::uint16_t bitCount;
    bool topDown = false;
};

class PaintDepth : public PaintTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(PaintDepth, ShowsTheStoredColours) {
    BmpSpec layout;
    layout.core = GetParam().core;
    layout.bitCount = GetParam().bitCount;
    layout.topDown = GetParam().topDown;
    layout.width = 9;
    layout.height = 3;
    // Colours that 5 bits per channel hold exactly.
    const QVector<QRgb> table = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(8, 16, 255)};
    // A 1-bit image can hold only indices 0 and 1, so it cycles through two colours.
    const int colours = layout.bitCount == 1 ? 2 : 3;
    const auto index = [colours](int x, int y) { return (x + y) % colours; };
    const auto expected = [&](int x, int y) { return table[index(x, y)]; };
    CGlobalBlock block = ReadBmpBytes(BuildBmp(layout, table, [&](int x, int y) -> std::uint32_t {
        // Up to 8 bits the pixel value is a palette index; at higher depths it is the colour
        // itself without alpha.
        return layout.bitCount <= 8 ? index(x, y) : (table[index(x, y)] & 0xFFFFFF);
    }));
    ASSERT_TRUE(block);
    ASSERT_TRUE(Paint(block, RECT{0, 0, 9, 3}, RECT{0, 0, 9, 3}));
    // Stretched to twice its size, each pixel covers a square of four.
    ASSERT_TRUE(Paint(block, RECT{20, 0, 38, 6}, RECT{0, 0, 9, 3}));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(canvas.pixel(x, y), expected(x, y)) << x << "," << y;
            // The odd offsets 2x + 1 and 2y + 1 sample the lower-right pixel of each square.
            EXPECT_EQ(canvas.pixel(20 + 2 * x + 1, 2 * y + 1), expected(x, y)) << x << "," << y;
        }
}

// Every drawable depth, a core 8-bit file, and top-down files at 8 and 24 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, PaintDepth,
    ::testing::Values(DepthCase{"OneBit", false, 1}, DepthCase{"FourBits", false, 4},
                      DepthCase{"EightBits", false, 8}, DepthCase{"CoreEightBits", true, 8},
                      DepthCase{"SixteenBits", false, 16}, DepthCase{"TwentyFourBits", false, 24},
                      DepthCase{"ThirtyTwoBits", false, 32},
                      DepthCase{"TopDownEightBits", false, 8, true},
                      DepthCase{"TopDownTwentyFourBits", false, 24, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
