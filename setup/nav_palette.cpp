/*
 * Fills a CPalette from a LOGPALETTE block. The entry count is read little-endian from bytes 2 and
 * 3, and each 4-byte entry gives red, green and blue; the flags byte is not used.
 */
#include "nav_palette.h"

#include <cstddef>

bool CPalette::CreatePalette(const unsigned char* lpLogPalette) {
    if (m_bCreated || !lpLogPalette) return false;
    const int count = lpLogPalette[2] | (lpLogPalette[3] << 8);
    if (count == 0) return false;
    m_entries.resize(count);
    for (int i = 0; i < count; ++i) {
        const unsigned char* entry = lpLogPalette + 4 + 4 * std::ptrdiff_t{i};
        m_entries[i] = qRgb(entry[0], entry[1], entry[2]);
    }
    m_bCreated = true;
    return true;
}
