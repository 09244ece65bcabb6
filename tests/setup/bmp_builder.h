#pragma once

#include "global_block.h"

#include <QByteArray>
#include <QColor>
#include <QVector>

#include <cstdint>
#include <functional>
#include <vector>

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
    // Rows stored top row first, the header holding the negative height (40-byte header only).
    bool topDown = false;
};

using PixelIndex = std::function<std::uint32_t(int x, int y)>;

// y counts from the top; the rows are stored bottom-up unless topDown is set. The value is a
// palette index, or 0xRRGGBB for 16, 24 and 32 bits.
QByteArray BuildBmp(const BmpSpec& layout, const QVector<QRgb>& table = {},
                    const PixelIndex& pixel = {});

// Layouts that the bitmap routines cannot draw, each 8 x 4 pixels, named for the kind.
struct UndrawableKind {
    const char* name;
    BmpSpec layout;
};
const std::vector<UndrawableKind>& UndrawableKinds();

// One image of an icon file: a square of one colour, 8 bits (a colour table of that one colour)
// or 24 bits deep.
struct IconImage {
    int size = 32;
    std::uint16_t bitCount = 24;
    QRgb color = 0;
};

// An icon file holding the images in the order given.
QByteArray BuildIconFile(const QVector<IconImage>& images);

// A 32 x 32 icon file of one colour.
QByteArray BuildSolidIcon(QRgb color);

// ReadBitmapFile over the bytes of a file.
CGlobalBlock ReadBmpBytes(const QByteArray& bytes);
