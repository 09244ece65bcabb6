/*
 * Implements the navigator window. On first show it picks the language file from the command line
 * or a default, then loads icons and the language file. From the program's folder it reads the
 * logo bitmap, which the palette is built from, and the background bitmap. Each paint lays out the
 * logo band, heading, button icons and labels, the tiled background and the tabs. It stores the
 * tab and button rectangles and resizes the window to fit what it drew. Mouse moves test the
 * pointer against the rectangles from the last paint to mark the hot tab and button. Clicks switch
 * language or start a button's program, so hit tests only work once a paint has run.
 */
#include "navigator_dlg.h"

#include "dib.h"
#include "nav_dc.h"
#include "nav_file.h"
#include "nav_icons.h"
#include "process_start.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <new>

namespace {

const QString kCaption = QStringLiteral("Hollent CD-ROM Navigator");
const QString kDefaultLangFile = QStringLiteral("velmo.lng");
const QString kExit = QStringLiteral("Exit");

// The dialog template is 381 x 113 dialog units in an 8-point sans-serif font.
constexpr int kTemplateWidth = 572;
constexpr int kTemplateHeight = 184;

const QColor kBandColor(255, 255, 240);
const QColor kYellow(255, 204, 0);
const QColor kDarkRed(156, 0, 0);

// Keeps values from 32-bit header fields and tile sums within int range before they go into a
// RECT.
int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Shows the wait cursor while the object lives; the destructor restores the previous cursor on
// every path out of the scope.
class CWaitCursor {
  public:
    CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    ~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// Returns the text up to and including the last slash: "/cd/setup" gives "/cd/". With no slash,
// lastIndexOf gives -1 and the result is empty.
QString ProgramDirectory(const QString& programFile) {
    return programFile.left(programFile.lastIndexOf(u'/') + 1);
}

CNavigatorDlg::CNavigatorDlg(const QString& programFile, const QString& commandLine,
                             QWidget* pParent)
    // A plain top-level window: a dialog type would be made transient for another window and
    // kept out of the task bar.
    : QDialog(pParent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_hIcon(LoadIconResource(QStringLiteral("IDR_NAVIGATOR_ICON"))),
      m_strProgramFile(programFile), m_strCommandLine(commandLine) {
    setWindowTitle(kCaption);
    setMouseTracking(true);
    setFixedSize(kTemplateWidth, kTemplateHeight);
}

void CNavigatorDlg::setVisible(bool visible) {
    // The first show runs OnCreate and then OnInitDialog before the window appears; m_bCreated
    // stops later shows from loading everything again.
    if (visible && !m_bCreated) {
        m_bCreated = true;
        OnCreate();
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

int CNavigatorDlg::OnCreate() {
    m_pPalette.reset();
    return 0;
}

bool CNavigatorDlg::OnInitDialog() {
    m_strLangFile = kDefaultLangFile;
    // The whole command line, spaces included, names the language file.
    if (!m_strCommandLine.isEmpty()) m_strLangFile = m_strCommandLine;

    setWindowIcon(m_hIcon);
    m_strDir = ProgramDirectory(m_strProgramFile);

    LoadIcons();
    InitMetrics();
    ReadLanguageFile();

    if (m_pCurLanguage) setWindowTitle(m_pCurLanguage->m_strTitle);

    {
        CWaitCursor wait;
        m_pictures.Clear();
        m_hLogo = ReadBitmap(QStringLiteral("hollent.bmp"));
        m_pPalette.reset();
        // Only the logo gives a palette. If the palette object cannot be had, the logo is freed
        // and so is not painted. If the palette cannot be built from the logo, the logo stays and
        // is painted without one.
        if (m_hLogo) {
            m_pPalette.reset(new (std::nothrow) CPalette);
            if (!m_pPalette)
                m_hLogo.Free();
            else if (!CreateBitmapPalette(m_hLogo, *m_pPalette))
                m_pPalette.reset();
        }
        m_hBackground = ReadBitmap(QStringLiteral("back.bmp"));
    }
    return true;
}

// Reads a bitmap from the program's folder; the handle is empty when the file cannot be opened or
// read.
CGlobalBlock CNavigatorDlg::ReadBitmap(const QString& name) const {
    QFile file;
    if (!OpenNavFile(file, m_strDir + name)) return {};
    return ReadBitmapFile(file);
}

void CNavigatorDlg::LoadIcons() {
    // Loads once; the call from OnPaint returns here after the first load.
    if (m_bIconsLoaded) return;
    m_bIconsLoaded = true;
    for (int i = 0; i < kKeyIcons; ++i)
        m_hKeyIcon[i] = LoadIconResource(QStringLiteral("IDI_") + QLatin1String(kKeyWords[i]));
}

void CNavigatorDlg::InitMetrics() {
    m_cxIcon = kSystemIconSize;
    m_cyIcon = kSystemIconSize;
    // -1 means no hot button and no hot tab.
    m_nHotButton = -1;
    m_nHotTab = -1;
}

void CNavigatorDlg::OnPaint() {
    QPainter painter(this);
    CNavDC dc(painter, m_pictures);
    if (isMinimized()) {
        // When minimised, only the program icon is drawn, centred; the +1 rounds the
        // half-difference up.
        dc.DrawIcon((width() - m_cxIcon + 1) / 2, (height() - m_cyIcon + 1) / 2, m_hIcon, m_cxIcon,
                    m_cyIcon);
        return;
    }
    LoadIcons();

    const RECT client = RECT::FromQRect(rect());
    int logoWidth = 0;
    int logoHeight = 0;
    if (m_hLogo) {
        // The lock is held only while the two header fields are read.
        CGlobalBlock::CLock lock(m_hLogo);
        logoWidth = ClampToInt(BitmapWidth(lock.Data()));
        logoHeight = ClampToInt(BitmapHeight(lock.Data()));
    }
    const QFont headingFont = CreateNavFont(48);
    const QFont textFont = CreateNavFont(15);
    // The tabs end 9 pixels above the icons: without a logo that reaches below them, they
    // would lie above the window, where no click reaches them.
    int tabsBottom = logoHeight;
    dc.SelectFont(textFont);
    for (int i = 0; i < m_nLanguages; ++i)
        tabsBottom = std::max(tabsBottom, dc.GetTextExtent(m_pLanguages[i].m_strTab).height() + 3);
    // From the top: tabs, a 6-pixel gap, icons, a 6-pixel gap, labels, 24 pixels, the description,
    // then 18 pixels. With a 120-row logo and shorter tabs, the icons sit at 126, the labels at
    // 164, the description at 188 and the bottom at 206.
    m_yIcons = tabsBottom + 6;
    m_yLabels = m_yIcons + m_cyIcon + 6;
    m_yDescription = m_yLabels + 24;
    m_yBottom = m_yDescription + 18;

    if (m_hLogo) {
        // The band starts on the row below the logo and ends at the description row, where the
        // tiles take over.
        dc.FillRect(RECT{client.left, logoHeight + 1, client.right, m_yDescription}, kBandColor);
        const RECT logo{0, 0, logoWidth, logoHeight};
        PaintBitmap(dc, logo, m_hLogo, logo, m_pPalette.get());
    } else {
        dc.FillRect(client, kBandColor);
    }

    if (m_pCurLanguage) {
        dc.DrawIcon(129, 175, m_pCurLanguage->m_hIcon, m_cxIcon, m_cyIcon);
        dc.SelectFont(headingFont);
        const QSize extent = dc.GetTextExtent(m_pCurLanguage->m_strHeading);
        dc.SetBkMode(CNavDC::TRANSPARENT);
        dc.SetTextColor(dc.GetNearestColor(kYellow));
        // The heading's vertical centre is placed at y 191.
        dc.TextOut(179, 191 - extent.height() / 2, m_pCurLanguage->m_strHeading);
    }

    dc.SelectFont(textFont);
    if (m_pCurLanguage) PlaceButtons(*m_pCurLanguage, client);

    // The description rectangle spans the client width from m_yDescription to m_yBottom; mouse
    // moves repaint it when the hot button changes.
    m_rcDescription = client;
    m_rcDescription.top = m_yDescription;
    m_rcDescription.bottom = m_yBottom;

    if (m_hBackground) {
        long long tileWidth;
        long long tileHeight;
        {
            CGlobalBlock::CLock lock(m_hBackground);
            tileWidth = BitmapWidth(lock.Data());
            tileHeight = BitmapHeight(lock.Data());
        }
        if (tileWidth > 0 && tileHeight > 0) {
            // Tiling starts 3 rows above the description row and runs to the client bottom.
            const long long firstRow = m_yDescription - 3;
            const RECT source{0, 0, ClampToInt(tileWidth), ClampToInt(tileHeight)};
            for (long long y = firstRow; y < client.bottom; y += tileHeight) {
                long long top = y;
                // The last row of tiles is raised so that it ends at the client bottom, but never
                // above firstRow. With bottom 206, tiles 40 high and firstRow 100, the rows start
                // at 100, 140 and then 166 instead of 180.
                if (y + tileHeight > client.bottom)
                    top = std::max(client.bottom - tileHeight, firstRow);
                for (long long x = 0; x < client.right; x += tileWidth) {
                    long long left = x;
                    // The last tile of a row is moved left so that its right edge equals
                    // client.right: with a client 100 wide and tiles 30 wide, the tile at x 90
                    // starts at 71 instead.
                    if (x + tileWidth > client.right) left = client.right - tileWidth + 1;
                    const RECT dest{ClampToInt(left), ClampToInt(top),
                                    ClampToInt(left + tileWidth - 1), ClampToInt(top + tileHeight)};
                    PaintBitmap(dc, dest, m_hBackground, source, m_pPalette.get());
                }
            }
        }
    }

    if (m_pCurLanguage) {
        const int count = m_pCurLanguage->m_nButtons;
        dc.SetBkMode(CNavDC::TRANSPARENT);
        dc.SetTextColor(Qt::black);
        for (int i = 0; i < count; ++i) {
            CNavButton& button = m_pCurLanguage->m_pButtons[i];
            button.m_rc.top = m_yIcons;
            // Each button's hit rectangle gets its vertical extent here, so hit testing depends on
            // a paint having run.
            button.m_rc.bottom = m_yIcons + m_cyIcon - 1;
            dc.DrawIcon(button.m_rc.left, m_yIcons,
                        i == m_nHotButton ? button.m_hIconHot : button.m_hIconNormal, m_cxIcon,
                        m_cyIcon);
            const int labelWidth = dc.GetTextExtent(button.m_strLabel).width();
            // Each label is centred on its 32-pixel icon. The first label may not start left of
            // its icon, and the last may not end past its icon's right edge. A 50-pixel label
            // gives offset -9, which the first button raises to 0 and the last lowers to -18.
            int offset = (32 - labelWidth) / 2;
            if (i == 0)
                offset = std::max(offset, 0);
            else if (i == count - 1)
                offset = std::min(offset, 32 - labelWidth);
            dc.TextOut(button.m_rc.left + offset, m_yLabels, button.m_strLabel);
        }
    }

    const QRect now = rect();
    // If the height differs from m_yBottom, or the window is wider than the logo, this paint stops
    // before the description and tabs and asks for a resize. The queued resize repaints with the
    // new size, so those parts are drawn once the size has settled.
    if (now.height() != m_yBottom) {
        ResizeClient(QSize(now.width(), m_yBottom));
        return;
    }
    if (m_hLogo && logoWidth < now.width()) {
        ResizeClient(QSize(logoWidth, now.height()));
        return;
    }

    // The hot index may stem from another language when a tab was clicked without a move.
    if (m_pCurLanguage && m_nHotButton >= 0 && m_nHotButton < m_pCurLanguage->m_nButtons) {
        dc.SetBkMode(CNavDC::TRANSPARENT);
        dc.SetTextColor(dc.GetNearestColor(kYellow));
        dc.TextOut(11, m_yDescription, m_pCurLanguage->m_pButtons[m_nHotButton].m_strDescription);
    }

    int x = 11;
    for (int i = 0; i < m_nLanguages; ++i) {
        CNavLanguage& language = m_pLanguages[i];
        const QSize extent = dc.GetTextExtent(language.m_strTab);
        // Each tab sits one text height tall, ending 9 pixels above the icons, and its rectangle
        // is kept for hit testing; tabs are 22 pixels apart.
        language.m_rcTab =
            RECT{x, m_yIcons - extent.height() - 9, x + extent.width(), m_yIcons - 9};
        if (&language == m_pCurLanguage) {
            dc.SetBkMode(CNavDC::OPAQUE);
            dc.SetBkColor(dc.GetNearestColor(kYellow));
            dc.SetTextColor(dc.GetNearestColor(kDarkRed));
        } else {
            dc.SetBkMode(CNavDC::TRANSPARENT);
            dc.SetTextColor(dc.GetNearestColor(kYellow));
        }
        dc.TextOut(x, language.m_rcTab.top, language.m_strTab);
        x += extent.width() + 22;
    }
    dc.SetBkMode(CNavDC::TRANSPARENT);
}

// The queued call runs after the current paint has returned. Setting a fixed size also keeps the
// user from resizing the window.
void CNavigatorDlg::ResizeClient(QSize size) {
    // Qt does not take a new geometry from inside a paint; the resize follows it at once.
    QMetaObject::invokeMethod(
        this,
        [this, size] {
            setFixedSize(size);
            update();
        },
        Qt::QueuedConnection);
}

void CNavigatorDlg::OnMouseMove(QPoint point) {
    const int oldButton = m_nHotButton;
    const int oldTab = m_nHotTab;
    m_nHotButton = -1;
    m_nHotTab = -1;

    for (int i = 0; i < m_nLanguages; ++i) {
        CNavLanguage& language = m_pLanguages[i];
        // The current language's tab is never hot and never clickable.
        if (&language != m_pCurLanguage && language.m_rcTab.PtInRect(point)) {
            m_nHotTab = i;
            if (i != oldTab) update(language.m_rcTab.ToQRect());
        }
    }

    if (m_pCurLanguage) {
        for (int i = 0; i < m_pCurLanguage->m_nButtons; ++i) {
            const CNavButton& button = m_pCurLanguage->m_pButtons[i];
            if (button.m_rc.PtInRect(point)) {
                m_nHotButton = i;
                // A newly hot button repaints its icon and the description row. Returning here
                // skips the clean-up below, which runs only when the pointer is over no button.
                if (i != oldButton) {
                    update(button.m_rc.ToQRect());
                    update(m_rcDescription.ToQRect());
                }
                return;
            }
        }
    }

    // Leaving a tab or a button repaints its old area so it is drawn plain again. The bounds are
    // checked because a tab click may have changed the language since the index was set.
    if (m_nHotTab != oldTab && oldTab >= 0 && oldTab < m_nLanguages)
        update(m_pLanguages[oldTab].m_rcTab.ToQRect());
    if (oldButton != -1) {
        if (m_pCurLanguage && oldButton >= 0 && oldButton < m_pCurLanguage->m_nButtons)
            update(m_pCurLanguage->m_pButtons[oldButton].m_rc.ToQRect());
        update(m_rcDescription.ToQRect());
    }
}

void CNavigatorDlg::OnLButtonDown(QPoint point) {
    for (int i = 0; i < m_nLanguages; ++i) {
        CNavLanguage& language = m_pLanguages[i];
        if (&language != m_pCurLanguage && language.m_rcTab.PtInRect(point)) {
            m_pCurLanguage = &language;
            setWindowTitle(language.m_strTitle);
            update();
            return;
        }
    }
    if (!m_pCurLanguage) return;
    for (int i = 0; i < m_pCurLanguage->m_nButtons; ++i) {
        const CNavButton& button = m_pCurLanguage->m_pButtons[i];
        if (!button.m_rc.PtInRect(point)) continue;
        // A button whose program is "Exit" closes the dialog as rejected. Any other button starts
        // its program with its arguments formatted against the program's folder.
        if (button.m_strProgram == kExit) {
            reject();
        } else {
            StartProgram(button.m_strProgram,
                         FormatArgs(button.m_strArgs, ProgramDirectory(m_strProgramFile)));
        }
        return;
    }
}

bool CNavigatorDlg::RealizeOwnPalette(bool bBackground) {
    // The palette goes into a context that draws nothing. CNavDC::RealizePalette reports no
    // changed entries, so this returns false at the changed == 0 test without repainting.
    if (!m_pPalette) return false;
    CNavDC dc;
    CPalette* pOld = dc.SelectPalette(m_pPalette.get(), bBackground);
    const unsigned changed = dc.RealizePalette();
    dc.SelectPalette(pOld, bBackground);
    if (changed == 0) return false;
    update();
    return true;
}

bool CNavigatorDlg::OnQueryNewPalette() {
    return RealizeOwnPalette(false);
}

void CNavigatorDlg::OnPaletteChanged(QWidget* pFocusWnd) {
    // Does nothing when focus is on this window or one of its children. The event handler passes
    // null, so the palette is then realised as a background palette.
    if (pFocusWnd == this || (pFocusWnd && isAncestorOf(pFocusWnd))) return;
    RealizeOwnPalette(true);
}

QIcon CNavigatorDlg::OnQueryDragIcon() const {
    return m_hIcon;
}

bool CNavigatorDlg::event(QEvent* event) {
    // Window activation leads to the new-palette query, and an application palette change leads to
    // the palette-changed handling. Either way the event still goes on to QDialog.
    switch (event->type()) {
    case QEvent::WindowActivate:
        OnQueryNewPalette();
        break;
    case QEvent::ApplicationPaletteChange:
        OnPaletteChanged(nullptr);
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

void CNavigatorDlg::paintEvent(QPaintEvent*) {
    OnPaint();
}

void CNavigatorDlg::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint());
    QDialog::mouseMoveEvent(event);
}

void CNavigatorDlg::mousePressEvent(QMouseEvent* event) {
    // Only the left button is handled here, and the event still reaches QDialog.
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
    QDialog::mousePressEvent(event);
}

void CNavigatorDlg::keyPressEvent(QKeyEvent* event) {
    // Enter ends the dialog as OK does, even with no button to take it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
