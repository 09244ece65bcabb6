/*
 * Draws for the navigator through a QPainter, with Windows-style calls. DibToImage turns a packed
 * bitmap into a QImage: it reads the header through dib.h and copies each row, turning bottom-up
 * bitmaps the right way up. CDibImages keeps those images by header address and reuses one while
 * its bits pointer and byte count stay the same. CNavDC takes pictures from that cache when it is
 * given one, and otherwise decodes them at each call. It also keeps text colour, background mode
 * and stretch mode, which later TextOut and StretchDIBits calls read. CreateNavFont sizes a font
 * so that its character cell has a given pixel height.
 */
#include "nav_dc.h"

#include "dib.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// Gives the colour of a table index; any index past ColorCount gives black. The table starts right
// after the header, whose size is read little-endian from the first two bytes. Entries take 4
// bytes (blue, green, red, spare) after an info header, and 3 bytes otherwise.
QRgb TableColor(const unsigned char* lpbi, unsigned index) {
    if (index >= ColorCount(lpbi)) return qRgb(0, 0, 0);
    const unsigned entrySize = IsInfoHeader(lpbi) ? 4 : 3;
    const unsigned char* entry = lpbi + (lpbi[0] | (lpbi[1] << 8)) + std::size_t{index} * entrySize;
    return qRgb(entry[2], entry[1], entry[0]);
}

// Widens a 5-bit channel to 8 bits by repeating its top bits in the low ones: 31 gives 255, 16
// gives 132, 0 gives 0.
int Expand5(unsigned v) {
    return static_cast<int>((v << 3) | (v >> 2));
}

// The whole bitmap, top row first; a null image for a layout that cannot be drawn. Bitmaps with
// a colour table keep their indexes (one bit, or eight for four and eight), so that a window that
// holds its pictures holds about as many bytes as their files.
QImage DibToImage(const unsigned char* lpbi, const unsigned char* bits, std::size_t bitsBytes) {
    if (!IsDrawableLayout(lpbi)) return {};
    const std::uint16_t bitCount = BitmapBitCount(lpbi);
    const std::uint64_t width = BitmapWidth(lpbi);
    const std::uint64_t height = BitmapHeight(lpbi);
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return {};
    // Each row is padded to a whole number of 4-byte words: 10 pixels at 24 bits take 240 bits,
    // rounded up to 256, which is 32 bytes.
    const std::uint64_t stride = (width * bitCount + 31) / 32 * 4;
    // Divides rather than multiplying stride by height, so the test cannot overflow; passing it
    // means all height rows lie inside bitsBytes.
    if (stride > bitsBytes / height) return {};

    // 1-bit bitmaps keep their packed bits, 4- and 8-bit bitmaps keep one index byte per pixel,
    // and deeper layouts are expanded to RGB32.
    const QImage::Format format = bitCount == 1   ? QImage::Format_Mono
                                  : bitCount <= 8 ? QImage::Format_Indexed8
                                                  : QImage::Format_RGB32;
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull()) return {};
    if (bitCount <= 8) {
        // The table covers every index the bit count allows (16 for 4 bits). Indexes past the
        // file's own colours therefore show black instead of falling outside the image's table.
        QList<QRgb> table(1 << bitCount);
        for (qsizetype i = 0; i < table.size(); ++i)
            table[i] = TableColor(lpbi, static_cast<unsigned>(i));
        image.setColorTable(table);
    }

    const bool topDown = IsTopDown(lpbi);
    for (std::uint64_t y = 0; y < height; ++y) {
        // In a bottom-up bitmap the image's top row is stored last: with a height of 3, image row
        // 0 reads file row 2.
        const unsigned char* row = bits + (topDown ? y : height - 1 - y) * stride;
        uchar* line = image.scanLine(static_cast<int>(y));
        auto* out = reinterpret_cast<QRgb*>(line);
        switch (bitCount) {
        case 1:
            // The file's rows hold the leftmost pixel in the highest bit, as the image does.
            std::memcpy(line, row, (width + 7) / 8);
            break;
        case 4:
            for (std::uint64_t x = 0; x < width; ++x)
                line[x] = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            break;
        case 8:
            std::memcpy(line, row, width);
            break;
        case 16:
            for (std::uint64_t x = 0; x < width; ++x) {
                // Each pixel is read little-endian as 5-5-5, with red in bits 10 to 14; bit 15 is
                // not used.
                const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                out[x] = qRgb(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
            }
            break;
        case 24:
            for (std::uint64_t x = 0; x < width; ++x)
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        // The remaining drawable layout, 32 bits per pixel: blue, green, red, then a fourth byte
        // that is not read.
        default:
            for (std::uint64_t x = 0; x < width; ++x)
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            break;
        }
    }
    return image;
}

} // namespace

const QImage& CDibImages::Image(const unsigned char* lpbi, const unsigned char* bits,
                                std::size_t bitsBytes) {
    // A hit also needs the same bits pointer and byte count. Any difference decodes again and
    // overwrites the entry in place. The returned reference stays on the map node until Clear
    // removes it.
    const auto found = m_images.find(lpbi);
    if (found != m_images.end() && found->second.bits == bits &&
        found->second.bitsBytes == bitsBytes)
        return found->second.image;
    Decoded& entry = m_images[lpbi];
    entry = Decoded{bits, bitsBytes, DibToImage(lpbi, bits, bitsBytes)};
    return entry.image;
}

CNavDC::CNavDC(QPainter& painter) : m_pPainter(&painter) {}

CNavDC::CNavDC(QPainter& painter, CDibImages& images) : m_pPainter(&painter), m_pImages(&images) {}

// decoded is the caller's storage for the uncached case, so the returned reference is only good
// while that caller's local lives.
const QImage& CNavDC::Picture(const unsigned char* lpbi, const unsigned char* bits,
                              std::size_t bitsBytes, QImage& decoded) const {
    if (m_pImages) return m_pImages->Image(lpbi, bits, bitsBytes);
    decoded = DibToImage(lpbi, bits, bitsBytes);
    return decoded;
}

void CNavDC::FillRect(const RECT& rect, const QColor& brush) {
    // A context without a painter, and an empty or inverted rectangle, draw nothing.
    if (!m_pPainter || rect.Width() <= 0 || rect.Height() <= 0) return;
    m_pPainter->fillRect(rect.ToQRect(), brush);
}

QSize CNavDC::GetTextExtent(const QString& text) const {
    if (!m_pPainter) return {};
    const QFontMetrics metrics(m_pPainter->font());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void CNavDC::TextOut(int x, int y, const QString& text) {
    if (!m_pPainter) return;
    const QFontMetrics metrics(m_pPainter->font());
    // In opaque mode the text's advance width by the font height is filled with the background
    // colour before the text is drawn.
    if (m_bkMode == OPAQUE)
        m_pPainter->fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()),
                             m_bkColor);
    m_pPainter->setPen(m_textColor);
    // drawText takes a baseline point; adding the ascent makes y the top of the text cell.
    m_pPainter->drawText(QPoint(x, y + metrics.ascent()), text);
}

// Like each setter here, it returns the previous value so the caller can put it back.
QColor CNavDC::SetTextColor(const QColor& color) {
    return std::exchange(m_textColor, color);
}

QColor CNavDC::SetBkColor(const QColor& color) {
    return std::exchange(m_bkColor, color);
}

int CNavDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}

QFont CNavDC::SelectFont(const QFont& font) {
    if (!m_pPainter) return font;
    QFont previous = m_pPainter->font();
    m_pPainter->setFont(font);
    return previous;
}

bool CNavDC::DrawIcon(int x, int y, const QIcon& icon, int cx, int cy) {
    if (!m_pPainter || icon.isNull()) return false;
    m_pPainter->drawPixmap(QRect(x, y, cx, cy), icon.pixmap(QSize(cx, cy)));
    return true;
}

// The palette is only remembered and handed back. The background flag is ignored, since nothing is
// ever realised.
CPalette* CNavDC::SelectPalette(CPalette* pPalette, bool) {
    return std::exchange(m_pPalette, pPalette);
}

int CNavDC::SetStretchBltMode(int mode) {
    return std::exchange(m_stretchMode, mode);
}

int CNavDC::SetDIBitsToDevice(int xDest, int yDest, int width, int height, int xSrc, int ySrc,
                              unsigned startScan, unsigned scanLines, const unsigned char* bits,
                              std::size_t bitsBytes, const unsigned char* lpbi) {
    if (!m_pPainter || width <= 0 || height <= 0) return 0;
    QImage decoded;
    const QImage& image = Picture(lpbi, bits, bitsBytes, decoded);
    if (image.isNull()) return 0;
    const long long imageHeight = image.height();
    // Rows present in the bits, counted from the bottom.
    const long long firstRow = std::max<long long>({startScan, ySrc, 0});
    const long long endRow =
        std::min<long long>({static_cast<long long>(startScan) + scanLines,
                             static_cast<long long>(ySrc) + height, imageHeight});
    const long long firstColumn = std::max(xSrc, 0);
    const long long endColumn =
        std::min<long long>(static_cast<long long>(xSrc) + width, image.width());
    if (firstRow >= endRow || firstColumn >= endColumn) return 0;

    // Converts to top-down numbering: with an image 100 rows high and rows 0 to 40 from the
    // bottom, the source starts at image row 60 and is 40 rows tall.
    const QRect source(static_cast<int>(firstColumn), static_cast<int>(imageHeight - endRow),
                       static_cast<int>(endColumn - firstColumn),
                       static_cast<int>(endRow - firstRow));
    const long long destX = xDest + (firstColumn - xSrc);
    // Rows cut from the top of the band move the drawing down: with ySrc 0, height 40 and endRow
    // 30, the image lands 10 pixels below yDest.
    const long long destY = yDest + (static_cast<long long>(ySrc) + height - endRow);
    m_pPainter->drawImage(QPoint(static_cast<int>(destX), static_cast<int>(destY)), image, source);
    // Returns the number of rows actually drawn.
    return static_cast<int>(endRow - firstRow);
}

int CNavDC::StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                          int srcWidth, int srcHeight, const unsigned char* bits,
                          std::size_t bitsBytes, const unsigned char* lpbi) {
    if (!m_pPainter || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return 0;
    QImage decoded;
    const QImage& image = Picture(lpbi, bits, bitsBytes, decoded);
    if (image.isNull()) return 0;
    // Only HALFTONE turns on smooth scaling. The painter state is saved and restored so that the
    // hint does not outlast this call.
    const bool smooth = m_stretchMode == HALFTONE;
    m_pPainter->save();
    m_pPainter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    m_pPainter->drawImage(QRect(xDest, yDest, destWidth, destHeight), image,
                          QRect(xSrc, ySrc, srcWidth, srcHeight));
    m_pPainter->restore();
    // Reports srcHeight as the row count, without clipping it to the image.
    return srcHeight;
}

QFont CreateNavFont(int cellHeight) {
    QFont font(QStringLiteral("arial"));
    font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // Measures the cell (ascent plus descent) at 1000 pixels and scales it. If the cell measures
    // 1150 there, a 48-pixel cell asks for qRound(48 * 1000 / 1150) = 42 pixels. A size below 1 is
    // raised to 1, and a cell that measures nothing falls back to cellHeight.
    constexpr int kProbeSize = 1000;
    font.setPixelSize(kProbeSize);
    const QFontMetricsF metrics(font);
    const qreal cell = metrics.ascent() + metrics.descent();
    font.setPixelSize(cell > 0 ? std::max(1, qRound(cellHeight * kProbeSize / cell)) : cellHeight);
    return font;
}
