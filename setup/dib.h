#pragma once

#include "global_block.h"
#include "nav_rect.h"

#include <cstdint>

class QIODevice;
class CNavDC;
class CPalette;

// A packed bitmap is a CGlobalBlock holding a .bmp file without its 14-byte file header: the
// info header, the colour table, then the pixel rows.

CGlobalBlock ReadBitmapFile(QIODevice& file);
bool CreateBitmapPalette(CGlobalBlock& hDIB, CPalette& palette);
bool PaintBitmap(CNavDC& dc, const RECT& dest, CGlobalBlock& hDIB, const RECT& src,
                 CPalette* pPalette);

const unsigned char* BitmapBits(const unsigned char* lpbi);
std::uint32_t BitmapWidth(const unsigned char* lpbi);
// Rows of the bitmap, also for a top-down bitmap, whose header holds a negative height.
std::uint32_t BitmapHeight(const unsigned char* lpbi);
std::uint16_t ColorTableSize(const unsigned char* lpbi);
std::uint16_t ColorCount(const unsigned char* lpbi);

std::uint16_t BitmapBitCount(const unsigned char* lpbi);
std::uint32_t BitmapCompression(const unsigned char* lpbi);
bool IsInfoHeader(const unsigned char* lpbi);
// The pixel rows are stored top row first.
bool IsTopDown(const unsigned char* lpbi);
// Uncompressed rows of 1, 4, 8, 16, 24 or 32 bits per pixel: the layouts that can be painted.
bool IsDrawableLayout(const unsigned char* lpbi);
