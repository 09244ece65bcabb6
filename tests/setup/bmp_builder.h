#pragma once

#include "global_block.h"

#include <QByteArray>
#include <QColor>
#include <QVector>

#include <cstdint>
#include <functional>

// Builds .bmp file bytes: file header, a 40- or 12-byte info header, colour table, rows.
struct BmpSpec {
    bool core = false;
    std::int32_t width = 4;
    std::int32_t height = 2;
    std::uint16_t bitCount = 8;
    std::uint32_t colorsUsed = 0;
    std::uint32_t compression = 0;
    // Colour-table entries written; -1 writes as many as the header asks for.
    int tableEntries = -1;
    // Pixel-row bytes written; -1 writes all rows.
    qint64 rowBytes = -1;
};

using PixelIndex = std::function<std::uint32_t(int x, int y)>;

// y counts from the top; the rows are stored bottom-up. The value is a palette index, or
// 0xRRGGBB for 16, 24 and 32 bits.
QByteArray BuildBmp(const BmpSpec& layout, const QVector<QRgb>& table = {},
                    const PixelIndex& pixel = {});

// A 32 x 32 icon file of one colour.
QByteArray BuildSolidIcon(QRgb color);

// ReadBitmapFile over the bytes of a file.
CGlobalBlock ReadBmpBytes(const QByteArray& bytes);
