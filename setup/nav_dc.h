#pragma once

#include "nav_rect.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <map>

class QPainter;
class CPalette;

// The pictures of a window's packed bitmaps, decoded the first time each is drawn and kept for
// its later paints, by the address of the bitmap's info header. The window empties it before it
// reads its bitmaps again, whose blocks may take the addresses of those they replace.
class CDibImages {
  public:
    // A null image for a layout that cannot be drawn.
    const QImage& Image(const unsigned char* lpbi, const unsigned char* bits,
                        std::size_t bitsBytes);
    void Clear() { m_images.clear(); }

  private:
    struct Decoded {
        const unsigned char* bits;
        std::size_t bitsBytes;
        QImage image;
    };
    std::map<const unsigned char*, Decoded> m_images;
};

// Device context over a QPainter: the drawing operations the navigator paints with.
class CNavDC {
  public:
    enum BkMode { TRANSPARENT = 1, OPAQUE = 2 };
    enum StretchMode { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

    explicit CNavDC(QPainter& painter);
    // Draws bitmaps from the window's decoded pictures instead of decoding them at each call.
    CNavDC(QPainter& painter, CDibImages& images);
    // A context for palette work only; it draws nothing.
    CNavDC() = default;

    void FillRect(const RECT& rect, const QColor& brush);
    QSize GetTextExtent(const QString& text) const;
    void TextOut(int x, int y, const QString& text);
    QColor SetTextColor(const QColor& color);
    QColor SetBkColor(const QColor& color);
    int SetBkMode(int mode);
    QFont SelectFont(const QFont& font);
    // True colour: every colour can be shown as it is.
    QColor GetNearestColor(const QColor& color) const { return color; }
    bool DrawIcon(int x, int y, const QIcon& icon, int cx, int cy);

    CPalette* SelectPalette(CPalette* pPalette, bool bForceBackground);
    // Number of system palette entries that changed: none without a hardware palette.
    unsigned RealizePalette() { return 0; }
    int SetStretchBltMode(int mode);

    // Source rows counted from the bottom of the bitmap, as a bottom-up bitmap stores them.
    int SetDIBitsToDevice(int xDest, int yDest, int width, int height, int xSrc, int ySrc,
                          unsigned startScan, unsigned scanLines, const unsigned char* bits,
                          std::size_t bitsBytes, const unsigned char* lpbi);
    // Source rectangle in image rows counted from the top.
    int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                      int srcWidth, int srcHeight, const unsigned char* bits, std::size_t bitsBytes,
                      const unsigned char* lpbi);

  private:
    const QImage& Picture(const unsigned char* lpbi, const unsigned char* bits,
                          std::size_t bitsBytes, QImage& decoded) const;

    QPainter* m_pPainter = nullptr;
    CDibImages* m_pImages = nullptr;
    QColor m_textColor = Qt::black;
    QColor m_bkColor = Qt::white;
    int m_bkMode = OPAQUE;
    int m_stretchMode = BLACKONWHITE;
    CPalette* m_pPalette = nullptr;
};

// A font as the navigator asks for it: "arial", normal weight, antialiased, the height being
// the whole character cell in pixels.
QFont CreateNavFont(int cellHeight);
