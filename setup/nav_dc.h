#pragma once

#include "nav_rect.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QSize>
#include <QString>

#include <cstddef>

class QPainter;
class CPalette;

// Device context over a QPainter: the drawing operations the navigator paints with.
class CNavDC {
  public:
    enum BkMode { TRANSPARENT = 1, OPAQUE = 2 };
    enum StretchMode { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

    explicit CNavDC(QPainter& painter);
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
    QPainter* m_pPainter = nullptr;
    QColor m_textColor = Qt::black;
    QColor m_bkColor = Qt::white;
    int m_bkMode = OPAQUE;
    int m_stretchMode = BLACKONWHITE;
    CPalette* m_pPalette = nullptr;
};

// A font as the navigator asks for it: "arial", normal weight, antialiased, the height being
// the whole character cell in pixels.
QFont CreateNavFont(int cellHeight);
