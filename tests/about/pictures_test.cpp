/*
 * Checks that each built-in picture resource is an uncompressed 8-bit BMP of 471 by 471 pixels
 * with 256 colours. It reads the header fields directly, then decodes the file with Qt.
 */
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Reads a little-endian 32-bit value, starting from the highest byte, so bytes 01 00 00 00 give 1.
std::uint32_t at32(const QByteArray& b, int i) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | static_cast<std::uint8_t>(b[i + k]);
    return v;
}

std::uint16_t at16(const QByteArray& b, int i) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[i]) |
                                      (static_cast<std::uint8_t>(b[i + 1]) << 8));
}

class Picture : public ::testing::TestWithParam<const char*> {};

TEST_P(Picture, IsAnUncompressed8BitBitmapOf471By471With256Colours) {
    QFile file(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "built into the library";
    const QByteArray b = file.readAll();
    // 14 + 40 + 1024 header and palette bytes, plus 471 rows each padded from 471 to 472 bytes:
    // 1078 + 222312 = 223390.
    ASSERT_EQ(b.size(), 223390);
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(at32(b, 2), 223390u);
    EXPECT_EQ(at32(b, 10), 14u + 40u + 1024u);
    EXPECT_EQ(at32(b, 14), 40u);
    EXPECT_EQ(at32(b, 18), 471u);
    EXPECT_EQ(at32(b, 22), 471u);
    EXPECT_EQ(at16(b, 26), 1);
    EXPECT_EQ(at16(b, 28), 8);
    EXPECT_EQ(at32(b, 30), 0u);
    EXPECT_EQ(at32(b, 46), 256u);

    const QImage image = QImage::fromData(b, "BMP");
    EXPECT_EQ(image.size(), QSize(471, 471));
    EXPECT_EQ(image.colorCount(), 256);
}

INSTANTIATE_TEST_SUITE_P(Resources, Picture,
                         ::testing::Values(":/pictures/about.bmp", ":/pictures/welcome.bmp"),
                         [](const auto& param_info) {
                             // Names the cases by index, in the order of the values above.
                             return std::string(param_info.index == 0 ? "About" : "Welcome");
                         });

} // namespace
