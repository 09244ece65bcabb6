#pragma once

#include "global_block.h"
#include "nav_dc.h"
#include "nav_language.h"
#include "nav_palette.h"
#include "nav_rect.h"

#include <QDialog>
#include <QIcon>
#include <QString>

#include <array>
#include <memory>

// The navigator's one window. The Qt events call the handlers named after the messages they
// stand for.
class CNavigatorDlg : public QDialog {
  public:
    static constexpr int kMaxLanguages = 20;
    static constexpr int kMaxButtons = 20;
    static constexpr int kKeyIcons = 24;
    static const std::array<const char*, kKeyIcons> kKeyWords;

    // programFile and commandLine are what the application was started with.
    CNavigatorDlg(const QString& programFile, const QString& commandLine,
                  QWidget* pParent = nullptr);

    int OnCreate();
    bool OnInitDialog();
    void OnPaint();
    void OnMouseMove(QPoint point);
    void OnLButtonDown(QPoint point);
    bool OnQueryNewPalette();
    void OnPaletteChanged(QWidget* pFocusWnd);
    QIcon OnQueryDragIcon() const;

    void LoadIcons();
    void InitMetrics();
    void ReadLanguageFile();
    void ReadOptionFile(QString name);
    void PlaceButtons(CNavLanguage& language, const RECT& client) const;

    QString m_strDir;
    QString m_strLangFile;
    int m_nLanguages = 0;
    std::unique_ptr<CNavLanguage[]> m_pLanguages;
    CNavLanguage* m_pCurLanguage = nullptr;
    CGlobalBlock m_hLogo;
    CGlobalBlock m_hBackground;
    RECT m_rcDescription;
    int m_yBottom = 0;
    int m_yDescription = 0;
    int m_yLabels = 0;
    int m_nHotButton = -1;
    int m_nHotTab = -1;
    bool m_bIconsLoaded = false;
    int m_yIcons = 0;
    int m_cyIcon = 0;
    int m_cxIcon = 0;
    std::array<QIcon, kKeyIcons> m_hKeyIcon;
    std::unique_ptr<CPalette> m_pPalette;
    QIcon m_hIcon;

  protected:
    void setVisible(bool visible) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool RealizeOwnPalette(bool bBackground);
    QIcon IconFor(const QString& iconText) const;
    CGlobalBlock ReadBitmap(const QString& name) const;
    void ResizeClient(QSize size);

    QString m_strProgramFile;
    QString m_strCommandLine;
    bool m_bCreated = false;
    // The logo and the background as decoded by the first paint that drew them.
    CDibImages m_pictures;
};

// The directory of a program file with its trailing slash.
QString ProgramDirectory(const QString& programFile);
