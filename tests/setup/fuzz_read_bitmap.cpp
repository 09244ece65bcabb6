// libFuzzer target: ReadBitmapFile, and every use of a bitmap it accepts.
#include "dib.h"
#include "nav_dc.h"
#include "nav_palette.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Runs with one input's bytes. A refused file ends the run. An accepted one has its palette built,
// every header accessor read, and is painted twice onto a small canvas.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CGlobalBlock block = ReadBitmapFile(buffer);
    if (!block) return 0;

    CPalette palette;
    CreateBitmapPalette(block, palette);
    std::uint32_t width, height;
    {
        CGlobalBlock::CLock lock(block);
        width = BitmapWidth(lock.Data());
        height = BitmapHeight(lock.Data());
        // The result goes unused; the call is made only so that the colour-table accessor meets
        // every accepted header, like the others.
        ColorTableSize(lock.Data());
        BitmapBits(lock.Data());
    }
    // Painting converts the whole bitmap; keep the converted image small.
    if (std::uint64_t{width} * height > 1u << 22) return 0;
    // Only bitmaps of at most 1 << 22 pixels, such as 2048×2048 = 4194304, get this far, because
    // the product was taken in 64 bits and so could not wrap.
    QImage canvas(32, 32, QImage::Format_RGB32);
    QPainter painter(&canvas);
    CNavDC dc(painter);
    // Clamping to the 32-pixel canvas keeps both sizes within int before the cast.
    const int w = static_cast<int>(std::min<std::uint32_t>(width, 32));
    const int h = static_cast<int>(std::min<std::uint32_t>(height, 32));
    PaintBitmap(dc, RECT{0, 0, w, h}, block, RECT{0, 0, w, h}, &palette);
    // The second paint scales a source that starts at 1,1 into 31×17, with no palette. When w or h
    // is 1 that source is empty, so an empty rectangle is tried too.
    PaintBitmap(dc, RECT{0, 0, 31, 17}, block, RECT{1, 1, w, h}, nullptr);
    return 0;
}
