/*
 * Assembles bitmap and icon files in memory for the DIB tests. BuildBmp writes the 14-byte file
 * header, then a 40- or 12-byte info header chosen by BmpSpec::core, then a colour table sized by
 * tableEntries or DefaultEntries. After that come pixel rows packed by Rows, or rowBytes zero
 * bytes in their place so a test can cut the file short. BuildIconFile encodes each IconImage as a
 * 40-byte header, rows and an AND mask, then prefixes a directory holding each body's size and
 * offset. ReadBmpBytes hands any such bytes to ReadBitmapFile.
 */
#include "bmp_builder.h"

#include "dib.h"

#include <QBuffer>

namespace {

// Fields are stored little-endian, low byte first. Only the low 16 bits of value are written.
void PutU16(QByteArray& out, std::uint32_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void PutU32(QByteArray& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// In a 40-byte header, a nonzero colorsUsed sets the count from its low 16 bits, so 17 gives 17
// entries. Otherwise depths 1, 4 and 8 get full tables of 2, 16 and 256 entries, and other depths
// get none. A core header has no colorsUsed field, so it always takes the depth default.
int DefaultEntries(const BmpSpec& layout) {
    if (!layout.core && layout.colorsUsed != 0) return static_cast<int>(layout.colorsUsed & 0xFFFF);
    switch (layout.bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

QByteArray Rows(const BmpSpec& layout, const PixelIndex& pixel) {
    // Rows are padded to a multiple of 4 bytes. Width 3 at 24 bits is 72 bits, and (72 + 31) / 32
    // * 4 gives 12 bytes.
    const qint64 stride = (static_cast<qint64>(layout.width) * layout.bitCount + 31) / 32 * 4;
    QByteArray rows;
    for (int i = 0; i < layout.height; ++i) {
        // Bottom-up files store the last image row first, so file row i holds image row height - 1
        // - i.
        const int y = layout.topDown ? i : layout.height - 1 - i;
        QByteArray row(stride, '\0');
        for (int x = 0; x < layout.width; ++x) {
            const std::uint32_t v = pixel ? pixel(x, y) : 0;
            switch (layout.bitCount) {
            case 1:
                // Bits are packed most significant first: pixel 0 is bit 0x80 of byte 0.
                if (v & 1) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
                break;
            case 4:
                // Two pixels share a byte, with the even x in the high nibble.
                row[x / 2] = static_cast<char>(row[x / 2] | ((v & 0x0F) << (x % 2 ? 0 : 4)));
                break;
            case 8:
                row[x] = static_cast<char>(v);
                break;
            case 16: {
                // Keeps the top 5 bits of each 8-bit channel of 0xRRGGBB and packs them as 5-5-5
                // with blue lowest. For example, red 255 becomes 31 << 10.
                const std::uint32_t r = (v >> 19) & 31, g = (v >> 11) & 31, b = (v >> 3) & 31;
                const std::uint32_t w = (r << 10) | (g << 5) | b;
                row[2 * qsizetype{x}] = static_cast<char>(w & 0xFF);
                row[2 * x + 1] = static_cast<char>(w >> 8);
                break;
            }
            case 24:
            case 32: {
                const qsizetype bytes = layout.bitCount / 8;
                // Bytes go blue, green, red. At 32 bits the fourth byte stays zero from the row's
                // fill.
                row[bytes * x] = static_cast<char>(v & 0xFF);
                row[bytes * x + 1] = static_cast<char>((v >> 8) & 0xFF);
                row[bytes * x + 2] = static_cast<char>((v >> 16) & 0xFF);
                break;
            }
            default:
                break;
            }
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

// Built once on the first call and kept for the program's life, so the returned reference stays
// valid.
const std::vector<UndrawableKind>& UndrawableKinds() {
    static const std::vector<UndrawableKind> kinds = [] {
        const auto kind = [](const char* name, std::uint16_t bitCount, std::uint32_t compression,
                             bool core = false) {
            BmpSpec layout;
            layout.width = 8;
            layout.height = 4;
            layout.bitCount = bitCount;
            layout.compression = compression;
            layout.core = core;
            return UndrawableKind{name, layout};
        };
        // Compression values 1 to 5 at their listed depths, and depths 2, 3, 48 and 64 without
        // compression. The last entry uses the 12-byte header.
        return std::vector<UndrawableKind>{kind("RunLengthEightBits", 8, 1),
                                           kind("RunLengthFourBits", 4, 2),
                                           kind("BitFieldsSixteenBits", 16, 3),
                                           kind("BitFieldsThirtyTwoBits", 32, 3),
                                           kind("EmbeddedJpeg", 24, 4),
                                           kind("EmbeddedPng", 32, 5),
                                           kind("TwoBitsPerPixel", 2, 0),
                                           kind("SixtyFourBitsPerPixel", 64, 0),
                                           kind("ThreeBitsPerPixel", 3, 0),
                                           kind("FortyEightBitsPerPixel", 48, 0),
                                           kind("CoreTwoBitsPerPixel", 2, 0, true)};
    }();
    return kinds;
}

QByteArray BuildBmp(const BmpSpec& layout, const QVector<QRgb>& table, const PixelIndex& pixel) {
    QByteArray info;
    // The 12-byte header stores width and height in 16 bits, cutting larger values, and has no
    // compression or colour-count fields.
    if (layout.core) {
        PutU32(info, 12);
        PutU16(info, static_cast<std::uint32_t>(layout.width));
        PutU16(info, static_cast<std::uint32_t>(layout.height));
        PutU16(info, 1);
        PutU16(info, layout.bitCount);
    } else {
        PutU32(info, 40);
        PutU32(info, static_cast<std::uint32_t>(layout.width));
        // A negative height marks rows stored top row first.
        PutU32(info, static_cast<std::uint32_t>(layout.topDown ? -layout.height : layout.height));
        PutU16(info, 1);
        PutU16(info, layout.bitCount);
        PutU32(info, layout.compression);
        // Image size 0, then the two resolution fields, colorsUsed, and 0 important colours.
        PutU32(info, 0);
        PutU32(info, 2835);
        PutU32(info, 2835);
        PutU32(info, layout.colorsUsed);
        PutU32(info, 0);
    }
    // tableEntries may write more or fewer entries than the header asks for, to build short or
    // oversized tables.
    const int entries = layout.tableEntries >= 0 ? layout.tableEntries : DefaultEntries(layout);
    for (int i = 0; i < entries; ++i) {
        const QRgb rgb =
            i < table.size() ? table[i] : qRgb(i & 0xFF, (i * 7) & 0xFF, (i * 13) & 0xFF);
        info.append(static_cast<char>(qBlue(rgb)));
        info.append(static_cast<char>(qGreen(rgb)));
        info.append(static_cast<char>(qRed(rgb)));
        // 40-byte headers use 4-byte entries ending in a zero pad; core headers use 3-byte
        // triples.
        if (!layout.core) info.append('\0');
    }
    QByteArray rows;
    // rowBytes replaces all pixel data with that many zeros. A zero width or height writes no rows
    // at all.
    if (layout.rowBytes >= 0)
        rows = QByteArray(layout.rowBytes, '\0');
    else if (layout.width > 0 && layout.height > 0)
        rows = Rows(layout, pixel);

    QByteArray file("BM");
    // File size, two reserved 16-bit words written as one zero, then the offset of the pixels,
    // which follow the table directly.
    PutU32(file, static_cast<std::uint32_t>(14 + info.size() + rows.size()));
    PutU32(file, 0);
    PutU32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + rows;
}

QByteArray BuildIconFile(const QVector<IconImage>& images) {
    QVector<QByteArray> bodies;
    for (const IconImage& icon : images) {
        QByteArray image;
        PutU32(image, 40);
        PutU32(image, static_cast<std::uint32_t>(icon.size));
        // The height field is twice the size because it covers both the colour rows and the AND
        // mask.
        PutU32(image, static_cast<std::uint32_t>(2 * icon.size));
        PutU16(image, 1);
        PutU16(image, icon.bitCount);
        for (int i = 0; i < 6; ++i)
            PutU32(image, 0);
        const qsizetype pixelBytes = icon.bitCount / 8;
        const int stride = (icon.size * icon.bitCount + 31) / 32 * 4;
        if (icon.bitCount == 8) {
            // An 8-bit image gets a 256-entry table whose entry 0 holds the colour without alpha,
            // so its all-zero rows all show that colour.
            for (int i = 0; i < 256; ++i)
                PutU32(image, i == 0 ? (icon.color & 0xFFFFFFu) : 0);
        }
        for (int y = 0; y < icon.size; ++y) {
            QByteArray row(stride, '\0');
            if (icon.bitCount == 24) {
                for (int x = 0; x < icon.size; ++x) {
                    row[pixelBytes * x] = static_cast<char>(qBlue(icon.color));
                    row[pixelBytes * x + 1] = static_cast<char>(qGreen(icon.color));
                    row[pixelBytes * x + 2] = static_cast<char>(qRed(icon.color));
                }
            }
            image.append(row);
        }
        // The AND mask: every pixel shows.
        const qsizetype maskStride = (icon.size + 31) / 32 * qsizetype{4};
        image.append(QByteArray(maskStride * icon.size, '\0'));
        bodies.append(image);
    }

    QByteArray file;
    PutU16(file, 0);
    PutU16(file, 1);
    PutU16(file, static_cast<std::uint32_t>(images.size()));
    // The directory follows the 6-byte header with 16 bytes per image, so the first body starts at
    // 6 + 16 * n. For two images that is 38.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const IconImage& icon = images[i];
        // Width and height each take one byte, so a size of 256 is stored as 0.
        file.append(static_cast<char>(icon.size & 0xFF));
        file.append(static_cast<char>(icon.size & 0xFF));
        file.append('\0');
        file.append('\0');
        PutU16(file, 1);
        PutU16(file, icon.bitCount);
        PutU32(file, static_cast<std::uint32_t>(bodies[i].size()));
        PutU32(file, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const QByteArray& body : bodies)
        file.append(body);
    return file;
}

QByteArray BuildSolidIcon(QRgb color) {
    return BuildIconFile({IconImage{32, 24, color}});
}

CGlobalBlock ReadBmpBytes(const QByteArray& bytes) {
    // QBuffer needs a non-const array, so the bytes are copied. The copy and buffer last only for
    // the read.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadBitmapFile(buffer);
}
