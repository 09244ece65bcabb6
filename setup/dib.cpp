/*
 * Loads a bitmap file into a memory block holding everything after its 14-byte file header, and
 * reads the header fields of either the 40-byte or the 12-byte header layout. ReadBitmapFile keeps
 * a block only when BitmapFits accepts it. CreateBitmapPalette and PaintBitmap run that check
 * again on every call before trusting the header. From the block they build a logical palette from
 * the colour table, or draw it, unscaled or stretched, onto a device context whose palette is put
 * back afterwards.
 */
#include "dib.h"

#include "nav_dc.h"
#include "nav_palette.h"

#include <QIODevice>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// The first four bytes of a header give its size, and that size tells the two layouts apart.
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint16_t kBitmapType = 0x4D42;
constexpr int kFileHeaderSize = 14;

std::uint16_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Info headers have 4-byte colour entries, while 12-byte headers have 3-byte entries.
std::uint32_t ColorEntrySize(const unsigned char* lpbi) {
    return IsInfoHeader(lpbi) ? 4 : 3;
}

// The routines that follow trust the header, so a block is only kept when its header, its whole
// colour table and its pixel rows lie inside the bytes that were read, and when it can be painted
// at all: one that cannot would be given room in the window and show nothing.
bool BitmapFits(const unsigned char* lpbi, std::size_t size) {
    // At least the size field must be there before anything is read.
    if (size < 4) return false;
    const std::uint32_t headerSize = ReadU32(lpbi);
    if (headerSize != kInfoHeaderSize && headerSize != kCoreHeaderSize) return false;
    if (size < headerSize) return false;
    if (headerSize == kInfoHeaderSize) {
        // A negative height marks a bitmap stored top row first; a width must be positive.
        const auto width = static_cast<std::int32_t>(ReadU32(lpbi + 4));
        if (width <= 0) return false;
    }
    const std::uint64_t width = BitmapWidth(lpbi);
    const std::uint64_t height = BitmapHeight(lpbi);
    const std::uint64_t bitCount = BitmapBitCount(lpbi);
    // A zero size, compression, or a bit count other than 1, 4, 8, 16, 24 or 32 is refused.
    if (width == 0 || height == 0 || !IsDrawableLayout(lpbi)) return false;

    // A table longer than the 16-bit table size would put the rows inside the table.
    const std::uint64_t tableBytes = std::uint64_t{ColorCount(lpbi)} * ColorEntrySize(lpbi);
    if (tableBytes > UINT16_MAX) return false;
    if (headerSize + tableBytes > size) return false;

    const std::uint64_t rowsAvailable = size - headerSize - tableBytes;
    const std::uint64_t stride = (width * bitCount + 31) / 32 * 4;
    // Dividing the space available instead of multiplying stride by height keeps the test free of
    // overflow. For example, width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16 bytes per row.
    return stride <= rowsAvailable / height;
}

int ClampToInt(long long value) {
    // Values outside int are clamped to its range instead of wrapping.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

bool IsInfoHeader(const unsigned char* lpbi) {
    return ReadU32(lpbi) == kInfoHeaderSize;
}

std::uint16_t BitmapBitCount(const unsigned char* lpbi) {
    // The bit count sits at offset 14 in the 40-byte header and at offset 10 in the 12-byte one.
    return IsInfoHeader(lpbi) ? ReadU16(lpbi + 14) : ReadU16(lpbi + 10);
}

std::uint32_t BitmapCompression(const unsigned char* lpbi) {
    // The 12-byte header has no compression field, so it counts as uncompressed.
    return IsInfoHeader(lpbi) ? ReadU32(lpbi + 16) : 0;
}

// A nonzero colours-used field wins. Otherwise 1, 4 and 8 bits have full tables, and deeper
// formats have none, which gives 0.
std::uint16_t ColorCount(const unsigned char* lpbi) {
    if (IsInfoHeader(lpbi)) {
        const std::uint32_t used = ReadU32(lpbi + 32);
        if (used != 0) return static_cast<std::uint16_t>(used);
    }
    switch (BitmapBitCount(lpbi)) {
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

std::uint16_t ColorTableSize(const unsigned char* lpbi) {
    // The 16-bit product cannot wrap for blocks that BitmapFits accepted, since it refuses tables
    // over 65535 bytes.
    return static_cast<std::uint16_t>(ColorCount(lpbi) * ColorEntrySize(lpbi));
}

const unsigned char* BitmapBits(const unsigned char* lpbi) {
    // The pixel rows start right after the header and the colour table.
    return lpbi + ReadU32(lpbi) + ColorTableSize(lpbi);
}

std::uint32_t BitmapWidth(const unsigned char* lpbi) {
    return IsInfoHeader(lpbi) ? ReadU32(lpbi + 4) : ReadU16(lpbi + 4);
}

std::uint32_t BitmapHeight(const unsigned char* lpbi) {
    if (!IsInfoHeader(lpbi)) return ReadU16(lpbi + 6);
    const auto height = static_cast<std::int32_t>(ReadU32(lpbi + 8));
    // Widening before abs keeps the most negative height from overflowing: −2147483648 becomes
    // 2147483648.
    return static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(height)));
}

bool IsDrawableLayout(const unsigned char* lpbi) {
    if (BitmapCompression(lpbi) != 0) return false;
    switch (BitmapBitCount(lpbi)) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

bool IsTopDown(const unsigned char* lpbi) {
    // Only a negative info-header height means rows run top first; 12-byte headers are always
    // stored bottom row first.
    return IsInfoHeader(lpbi) && static_cast<std::int32_t>(ReadU32(lpbi + 8)) < 0;
}

// Returns an empty block on a short read, a wrong type word, a file with nothing after its header,
// a failed allocation or a bitmap that does not fit.
CGlobalBlock ReadBitmapFile(QIODevice& file) {
    const qint64 length = file.size();
    unsigned char fileHeader[kFileHeaderSize];
    if (file.read(reinterpret_cast<char*>(fileHeader), kFileHeaderSize) != kFileHeaderSize)
        return {};
    if (ReadU16(fileHeader) != kBitmapType) return {};
    if (length <= kFileHeaderSize) return {};

    CGlobalBlock block = CGlobalBlock::Allocate(static_cast<std::size_t>(length));
    if (!block) return {};
    const qint64 wanted = length - kFileHeaderSize;
    bool complete;
    {
        // The lock is released before the block is returned.
        CGlobalBlock::CLock lock(block);
        complete = file.read(reinterpret_cast<char*>(lock.Data()), wanted) == wanted &&
                   BitmapFits(lock.Data(), static_cast<std::size_t>(wanted));
    }
    if (!complete) return {};
    return block;
}

bool CreateBitmapPalette(CGlobalBlock& hDIB, CPalette& palette) {
    if (!hDIB) return false;
    CGlobalBlock::CLock lock(hDIB);
    const unsigned char* lpbi = lock.Data();
    if (!BitmapFits(lpbi, hDIB.Size())) return false;
    const std::uint16_t count = ColorCount(lpbi);
    // Formats without a table, such as 24 bits, get no palette.
    if (count == 0) return false;

    CGlobalBlock logPalette = CGlobalBlock::Allocate(8 + 4 * std::size_t{count});
    if (!logPalette) return false;
    CGlobalBlock::CLock palLock(logPalette);
    unsigned char* lp = palLock.Data();
    // Two header words follow, low byte first: a fixed version, then the entry count.
    lp[0] = 0x00;
    lp[1] = 0x03;
    lp[2] = static_cast<unsigned char>(count & 0xFF);
    lp[3] = static_cast<unsigned char>(count >> 8);
    const unsigned char* table = lpbi + ReadU32(lpbi);
    const std::uint32_t entrySize = ColorEntrySize(lpbi);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = table + i * entrySize;
        unsigned char* out = lp + 4 + 4 * i;
        // Table entries are stored blue, green, red; the palette wants red, green, blue and a zero
        // flag byte.
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
        out[3] = 0;
    }
    return palette.CreatePalette(lp);
}

bool PaintBitmap(CNavDC& dc, const RECT& dest, CGlobalBlock& hDIB, const RECT& src,
                 CPalette* pPalette) {
    if (!hDIB) return false;
    CGlobalBlock::CLock lock(hDIB);
    const unsigned char* lpbi = lock.Data();
    if (!BitmapFits(lpbi, hDIB.Size())) return false;
    const unsigned char* bits = BitmapBits(lpbi);
    // The drawing calls are given every byte from the rows to the end of the block.
    const std::size_t bitsBytes = hDIB.Size() - static_cast<std::size_t>(bits - lpbi);

    CPalette* pOldPalette = nullptr;
    // The previous palette is selected again once drawing is done.
    if (pPalette) pOldPalette = dc.SelectPalette(pPalette, true);
    dc.SetStretchBltMode(CNavDC::COLORONCOLOR);

    int result;
    const std::uint32_t height = BitmapHeight(lpbi);
    if (dest.Width() == src.Width() && dest.Height() == src.Height()) {
        result = dc.SetDIBitsToDevice(dest.left, dest.top, dest.Width(), dest.Height(), src.left,
                                      ClampToInt(static_cast<long long>(height) - src.bottom), 0,
                                      static_cast<std::uint16_t>(height), bits, bitsBytes, lpbi);
    } else {
        // When sizes differ, the source rectangle is stretched to fill the destination.
        result = dc.StretchDIBits(dest.left, dest.top, dest.Width(), dest.Height(), src.left,
                                  src.top, src.Width(), src.Height(), bits, bitsBytes, lpbi);
    }

    if (pPalette) dc.SelectPalette(pOldPalette, true);
    return result != 0;
}
