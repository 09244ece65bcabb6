#pragma once

#include "nav_cd.h"
#include "navigator_dlg.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QVector>

#include <memory>

inline constexpr QRgb kLogoBlue = qRgb(0, 0, 128);
inline constexpr QRgb kLogoMarker = qRgb(255, 0, 0);
inline constexpr QRgb kBand = qRgb(255, 255, 240);
inline constexpr QRgb kTileFirst = qRgb(0, 255, 0);
inline constexpr QRgb kTileInside = qRgb(0, 0, 160);
inline constexpr QRgb kTileLast = qRgb(255, 0, 255);
inline constexpr QRgb kTileTop = qRgb(255, 128, 0);
inline constexpr QRgb kNormalIcon = qRgb(0, 0, 200);
inline constexpr QRgb kHotIcon = qRgb(200, 200, 0);
inline constexpr QRgb kFirstLanguageIcon = qRgb(200, 0, 0);
inline constexpr QRgb kSecondLanguageIcon = qRgb(0, 200, 0);

// A CD with a 560 x 250 logo, a 64 x 40 tile and three languages: the first with three wide
// labels (the argument recorder, "exit" and "Exit"), the second with one "Exit" button.
class WindowFixture {
  public:
    WindowFixture();

    // The logo is blue with a marker at its top left pixel; 8 bits with a table, else 24.
    void WriteLogo(int width, int height, bool withTable = true, bool topDown = false) const;
    // The tile's first and last columns have colours of their own, its top row between them
    // another.
    void WriteBackground(int width, int height, std::uint16_t bitCount = 24,
                         bool topDown = false) const;
    void WriteLanguages() const;

    // Shows the dialog and lets the first paints resize it.
    std::unique_ptr<CNavigatorDlg> Show(const QString& commandLine = QString());
    QVector<QSize> Resizes() const { return m_resizes; }

    static void Settle(CNavigatorDlg& dlg);
    static QImage Render(CNavigatorDlg& dlg);
    static void Move(CNavigatorDlg& dlg, QPoint point);
    static void Click(CNavigatorDlg& dlg, QPoint point);

    NavCd cd;
    QStringList labels{"Installation guide", "Configuration", "Remove the program"};

  private:
    QVector<QSize> m_resizes;
    std::unique_ptr<QObject> m_filter;
};
