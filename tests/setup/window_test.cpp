/*
 * Google Test cases drive CNavigatorDlg through WindowFixture. Each test may rewrite the CD's
 * pictures or language files, then calls Show to build and settle the dialog, and checks rendered
 * pixels, layout fields and launched-program records against values worked out from the fixture's
 * 560 x 250 logo, 64 x 40 tile and the 15- and 48-pixel fonts. Input is sent straight to the
 * dialog, so fields such as m_nHotButton change before the send returns. Two tests run the whole
 * application through CNavigatorApp::InitInstance and reach the modal dialog from timers, because
 * that call does not return until the dialog closes.
 */
#include "bmp_builder.h"
#include "dib.h"
#include "nav_dc.h"
#include "navigator_app.h"
#include "qt_printers.h"
#include "record_file.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class WindowTest : public ::testing::Test, public WindowFixture {
  protected:
    static QRect Of(const RECT& rc) { return rc.ToQRect(); }

    // Compares the red, green and blue channels separately and ignores alpha, so antialiased text
    // pixels can match a target colour.
    static bool Near(QRgb a, QRgb b, int tolerance) {
        return std::abs(qRed(a) - qRed(b)) <= tolerance &&
               std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= tolerance;
    }

    static int Count(const QImage& image, QRect area, const std::function<bool(QRgb)>& test) {
        int n = 0;
        // Both ends of the rectangle are included, matching QRect's inclusive right() and
        // bottom().
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(image.pixel(x, y))) ++n;
        return n;
    }

    // Columns in a band of rows that hold a pixel darker than the band colour.
    static std::pair<int, int> InkColumns(const QImage& image, int x0, int x1, int y0, int y1) {
        // x1 and y1 are exclusive. Each column is scanned top to bottom and counts once, at its
        // first dark pixel; if no column has ink, both results stay -1.
        int first = -1, last = -1;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }

    static QRect IconArea(const CNavButton& button) {
        // The 24 x 24 square sits 4 pixels inside the 32-pixel button; its row is fixed at 256 +
        // 4, which assumes the default layout's m_yIcons of 256.
        return QRect(button.m_rc.left + 4, 256 + 4, 24, 24);
    }
};

TEST_F(WindowTest, TextFontsAreArialCells) {
    // The heights show that the requested size is a pixel cell height, within one pixel.
    EXPECT_EQ(QFontInfo(CreateNavFont(15)).family(), "Liberation Sans");
    EXPECT_NEAR(QFontMetrics(CreateNavFont(48)).height(), 48, 1);
    EXPECT_NEAR(QFontMetrics(CreateNavFont(15)).height(), 15, 1);
}

TEST_F(WindowTest, LayoutFollowsTheLogoAndFirstPaintsResize) {
    const auto dlg = Show();
    // Worked from the 250-pixel logo: 256 = 250 + 6, 294 = 256 + 32 + 6, 318 = 294 + 24, 336 = 318
    // + 18.
    EXPECT_EQ(dlg->m_yIcons, 256);
    EXPECT_EQ(dlg->m_yLabels, 294);
    EXPECT_EQ(dlg->m_yDescription, 318);
    EXPECT_EQ(dlg->m_yBottom, 336);
    EXPECT_EQ(dlg->size(), QSize(560, 336));
    ASSERT_GE(Resizes().size(), 2);
    // The window is 572 wide at the next-to-last resize and only then shrinks to the logo's 560.
    EXPECT_EQ(Resizes()[Resizes().size() - 2], QSize(572, 336));
    EXPECT_EQ(Resizes().last(), QSize(560, 336));
    EXPECT_EQ(Of(dlg->m_rcDescription), QRect(0, 318, 560, 18));
    EXPECT_EQ(dlg->windowTitle(), "One title");
}

TEST_F(WindowTest, LogoAtTheTopLeftAndTheBandBelowItsFirstRow) {
    const auto dlg = Show();
    const QImage image = Render(*dlg);
    EXPECT_EQ(image.pixel(0, 0), kLogoMarker);
    EXPECT_EQ(image.pixel(300, 100), kLogoBlue);
    EXPECT_EQ(image.pixel(559, 249), kLogoBlue);
    // Row 250 is not band colour; the band begins at row 251 and still holds at row 314.
    EXPECT_NE(image.pixel(300, 250), kBand);
    EXPECT_EQ(image.pixel(300, 251), kBand);
    EXPECT_EQ(image.pixel(300, 314), kBand);
}

TEST_F(WindowTest, TabsSitAboveTheIconsInTheirColours) {
    const auto dlg = Show();
    const QImage image = Render(*dlg);
    ASSERT_EQ(dlg->m_nLanguages, 3);
    QFontMetrics metrics(CreateNavFont(15));
    // Tabs start at x 11 and each one begins 22 pixels after the previous tab's text; all end at y
    // 247, which is m_yIcons - 9. For example, a 30-pixel first tab puts the second at x 63.
    int x = 11;
    for (int i = 0; i < 3; ++i) {
        const CNavLanguage& language = dlg->m_pLanguages[i];
        const int cx = metrics.horizontalAdvance(language.m_strTab);
        EXPECT_EQ(language.m_rcTab, (RECT{x, 247 - metrics.height(), x + cx, 247})) << i;
        x += cx + 22;
    }
    const QRect current = Of(dlg->m_pLanguages[0].m_rcTab);
    // The current tab's corner is 255,204,0 with text near 156,0,0. Other tabs keep the logo's
    // blue corner, with text near 255,204,0 and none of the current tab's text colour.
    EXPECT_EQ(image.pixel(current.topLeft()), qRgb(255, 204, 0));
    EXPECT_GT(Count(image, current, [](QRgb c) { return Near(c, qRgb(156, 0, 0), 40); }), 3);
    const QRect other = Of(dlg->m_pLanguages[1].m_rcTab);
    EXPECT_EQ(image.pixel(other.topLeft()), kLogoBlue);
    EXPECT_GT(Count(image, other, [](QRgb c) { return Near(c, qRgb(255, 204, 0), 60); }), 3);
    EXPECT_EQ(Count(image, other, [](QRgb c) { return Near(c, qRgb(156, 0, 0), 40); }), 0);
}

TEST_F(WindowTest, LanguageIconAndHeading) {
    const auto dlg = Show();
    const QImage image = Render(*dlg);
    // The language icon covers 129,175 to 160,206. The heading starts at x 179, centred on row 191
    // in the 48-pixel font, and must hold over 50 exact 255,204,0 pixels.
    EXPECT_EQ(image.pixel(129, 175), kFirstLanguageIcon);
    EXPECT_EQ(image.pixel(160, 206), kFirstLanguageIcon);
    QFontMetrics metrics(CreateNavFont(48));
    const QRect heading(179, 191 - metrics.height() / 2, metrics.horizontalAdvance("First heading"),
                        metrics.height());
    EXPECT_GT(Count(image, heading, [](QRgb c) { return c == qRgb(255, 204, 0); }), 50);
}

TEST_F(WindowTest, LabelsCentreOnTheIconExceptAtTheEnds) {
    const auto dlg = Show();
    const QImage image = Render(*dlg);
    const CNavLanguage& language = *dlg->m_pCurLanguage;
    ASSERT_EQ(language.m_nButtons, 3);
    QFontMetrics metrics(CreateNavFont(15));
    // Every label is wider than its 32-pixel icon, so the three alignments differ: the first
    // starts at the button's left, the middle one is centred, and the last ends at left + 31. The
    // search spans left - 120 to left + 150, clipped to the window, over the 15 label rows from
    // 294.
    for (int i = 0; i < 3; ++i) {
        const int left = language.m_pButtons[i].m_rc.left;
        const int width = metrics.horizontalAdvance(labels[i]);
        ASSERT_GT(width, 32);
        const auto [first, last] =
            InkColumns(image, std::max(0, left - 120), std::min(560, left + 150), 294, 294 + 15);
        if (i == 0) {
            EXPECT_NEAR(first, left, 2) << labels[i].toStdString();
        } else if (i == 1) {
            // Integer division, as the layout uses it: a 90-pixel label gives left + (32 - 90) / 2
            // = left - 29.
            const int centred = left + (32 - width) / 2; // in whole pixels
            EXPECT_NEAR(first, centred, 2) << labels[i].toStdString();
        } else {
            EXPECT_NEAR(last, left + 31, 2) << labels[i].toStdString();
        }
    }
    EXPECT_EQ(language.m_pButtons[0].m_rc, (RECT{11, 256, 42, 287}));
    // The last button ends 12 pixels short of the 560-pixel edge.
    EXPECT_EQ(language.m_pButtons[2].m_rc.right, 560 - 12);
}

TEST_F(WindowTest, BackgroundTilesOneRowCutAtTheBottom) {
    const auto dlg = Show();
    const QImage image = Render(*dlg);
    QVector<int> starts;
    // Only the bottom row, 335, is scanned, and each tile's first column marks where that tile
    // starts.
    for (int x = 0; x < 560; ++x)
        if (image.pixel(x, 335) == kTileFirst) starts.append(x);
    // Eight starts follow the 64-pixel step; the ninth, 497, breaks it.
    EXPECT_EQ(starts, (QVector<int>{0, 64, 128, 192, 256, 320, 384, 448, 497}));
    // The tile row starts at y 315 (m_yDescription - 3) with band above it, so only rows 315 to
    // 335 of the 40-row tile show.
    EXPECT_EQ(image.pixel(0, 315), kTileFirst);
    EXPECT_EQ(image.pixel(0, 314), kBand);
    EXPECT_EQ(image.pixel(496, 316), kTileInside);
    EXPECT_EQ(image.pixel(559, 316), kTileLast);
    EXPECT_EQ(image.pixel(62, 316), kTileLast);
}

TEST_F(WindowTest, HoverShowsTheHotIconAndTheDescription) {
    const auto dlg = Show();
    const QImage before = Render(*dlg);
    const CNavButton& first = dlg->m_pCurLanguage->m_pButtons[0];
    const QRect description = Of(dlg->m_rcDescription);
    EXPECT_EQ(before.pixel(IconArea(first).center()), kNormalIcon);

    // x = left + 16 and y 270 lie inside the first button, whose rows run from 256 to 287.
    Move(*dlg, QPoint(first.m_rc.left + 16, 270));
    EXPECT_EQ(dlg->m_nHotButton, 0);
    const QImage hover = Render(*dlg);
    EXPECT_EQ(hover.pixel(IconArea(first).center()), kHotIcon);
    EXPECT_EQ(hover.pixel(IconArea(dlg->m_pCurLanguage->m_pButtons[1]).center()), kNormalIcon);
    // Hovering draws the description in text near 255,204,0; moving onto the logo must restore the
    // area pixel for pixel.
    EXPECT_NE(hover.copy(description), before.copy(description));
    EXPECT_GT(Count(hover, description, [](QRgb c) { return Near(c, qRgb(255, 204, 0), 60); }), 3);

    Move(*dlg, QPoint(300, 100));
    EXPECT_EQ(dlg->m_nHotButton, -1);
    const QImage after = Render(*dlg);
    EXPECT_EQ(after.pixel(IconArea(first).center()), kNormalIcon);
    EXPECT_EQ(after.copy(description), before.copy(description));
}

TEST_F(WindowTest, HotRectangleLeavesOutTheLastRowAndColumn) {
    const auto dlg = Show();
    const CNavButton& first = dlg->m_pCurLanguage->m_pButtons[0];
    // The top-left corner counts as inside, but the rectangle's bottom row and right column do
    // not.
    Move(*dlg, QPoint(first.m_rc.left, first.m_rc.top));
    EXPECT_EQ(dlg->m_nHotButton, 0);
    Move(*dlg, QPoint(first.m_rc.left, first.m_rc.bottom));
    EXPECT_EQ(dlg->m_nHotButton, -1);
    Move(*dlg, QPoint(first.m_rc.right, first.m_rc.top));
    EXPECT_EQ(dlg->m_nHotButton, -1);
}

TEST_F(WindowTest, ClickOnAnotherTabSwitchesTheLanguage) {
    const auto dlg = Show();
    const QImage before = Render(*dlg);
    QFontMetrics metrics(CreateNavFont(48));
    const QRect heading(179, 191 - metrics.height() / 2, 300, metrics.height());

    const QPoint currentTab = Of(dlg->m_pLanguages[0].m_rcTab).center();
    // Clicking the tab already current leaves the current language unchanged.
    Click(*dlg, currentTab);
    EXPECT_EQ(dlg->m_pCurLanguage, &dlg->m_pLanguages[0]);

    Click(*dlg, Of(dlg->m_pLanguages[1].m_rcTab).center());
    ASSERT_EQ(dlg->m_pCurLanguage, &dlg->m_pLanguages[1]);
    EXPECT_EQ(dlg->windowTitle(), "Two title");
    // Settled again so the render shows the dialog after the switch.
    WindowFixture::Settle(*dlg);
    const QImage after = Render(*dlg);
    EXPECT_EQ(after.pixel(129, 175), kSecondLanguageIcon);
    EXPECT_NE(after.copy(heading), before.copy(heading));
    ASSERT_EQ(dlg->m_pCurLanguage->m_nButtons, 1);
    const CNavButton& only = dlg->m_pCurLanguage->m_pButtons[0];
    EXPECT_EQ(only.m_rc.left, 11);
    EXPECT_EQ(only.m_strLabel, "Quit");
    // The second language's icon names match no file, and the first language's second button slot
    // is now plain band.
    EXPECT_NE(after.pixel(IconArea(only).center()), kNormalIcon);
    EXPECT_EQ(after.pixel(IconArea(dlg->m_pLanguages[0].m_pButtons[1]).center()), kBand);
    EXPECT_EQ(after.pixel(Of(dlg->m_pLanguages[1].m_rcTab).topLeft()), qRgb(255, 204, 0));
    EXPECT_EQ(after.pixel(Of(dlg->m_pLanguages[0].m_rcTab).topLeft()), kLogoBlue);
}

TEST_F(WindowTest, ButtonStartsItsProgramWithTheDirectory) {
    const auto dlg = Show();
    const CNavButton& first = dlg->m_pCurLanguage->m_pButtons[0];
    Click(*dlg, QPoint(first.m_rc.left + 16, 270));
    // %s becomes the CD folder ("%sout.txt" turns into cd.Path("out.txt")), the quoted "two words"
    // stays one argument, and the dialog stays open after the launch.
    EXPECT_EQ(WaitForRecord(cd.Path("out.txt")),
              QStringList({NAV_ARG_RECORDER, cd.Path("out.txt"), "two words"}));
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(WindowTest, LowerCaseExitIsAProgramName) {
    const QString previous = QDir::currentPath();
    // The working directory is the CD folder, so the lowercase name "exit" runs the recorder
    // copied there; it is restored before the record is checked.
    QDir::setCurrent(cd.Dir());
    CopyRecorder(cd.Dir(), "exit");
    const auto dlg = Show();
    const CNavButton& second = dlg->m_pCurLanguage->m_pButtons[1];
    Click(*dlg, QPoint(second.m_rc.left + 16, 270));
    const QStringList record = WaitForRecord(cd.Path("exit.txt"));
    QDir::setCurrent(previous);
    EXPECT_EQ(record, QStringList({"exit", cd.Path("exit.txt")}));
    EXPECT_TRUE(dlg->isVisible());
}

// Run as the program runs it: the click comes once the window is shown at the size of its
// layout and painted at it, and the dialog must be closed when the click returns.
TEST_F(WindowTest, ExitButtonEndsTheProgram) {
    // InitInstance shows the dialog modally and only returns once it closes, so a 10 ms timer
    // finds it and acts once it is exposed at the layout size of 560 x 336.
    CNavigatorApp app(cd.ProgramFile(), QString());
    bool clicked = false;
    bool closedByClick = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = dynamic_cast<CNavigatorDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->windowHandle() || !dlg->windowHandle()->isExposed() ||
            dlg->size() != QSize(560, 336))
            return;
        // The repaint makes the dialog paint at its final size; the exit button's top equaling
        // m_yIcons confirms the buttons are laid out before the click.
        dlg->repaint();
        const CNavButton& exit = dlg->m_pCurLanguage->m_pButtons[2];
        if (exit.m_rc.top != dlg->m_yIcons) return;
        poll.stop();
        WindowFixture::Click(*dlg, Of(exit.m_rc).center());
        clicked = true;
        // The click counts only if it left the dialog hidden with Rejected; otherwise the timer
        // rejects the dialog itself so that InitInstance still returns.
        closedByClick = !dlg->isVisible() && dlg->result() == QDialog::Rejected;
        if (dlg->isVisible()) dlg->reject();
    });
    poll.start();
    // A bound so that a window that never lays out fails the test instead of hanging it.
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&watchdogFired] {
        watchdogFired = true;
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    watchdog.start(60000);
    // InitInstance returns false after the dialog closes.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(closedByClick);
    EXPECT_FALSE(watchdogFired);
}

TEST_F(WindowTest, EnterAndEscapeCloseTheDialog) {
    auto dlg = Show();
    // Return must close the dialog with Accepted and Escape with Rejected; reassigning dlg deletes
    // the first dialog before the second is checked.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.get(), &enter);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    dlg = Show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.get(), &escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(WindowTest, WithoutFilesOnlyTheBandShows) {
    // A CD with no files: 86 = 6 + 32 + 6 + 24 + 18 with no logo or tab rows above, the 572-pixel
    // width, the default title, only band pixels, and a click that does not close the dialog.
    NavCd empty;
    CNavigatorDlg dlg(empty.ProgramFile(), QString());
    dlg.show();
    WindowFixture::Settle(dlg);
    EXPECT_EQ(dlg.m_yBottom, 6 + 32 + 6 + 24 + 18);
    EXPECT_EQ(dlg.size(), QSize(572, dlg.m_yBottom));
    EXPECT_EQ(dlg.windowTitle(), "Hollent CD-ROM Navigator");
    const QImage image = Render(dlg);
    EXPECT_EQ(Count(image, image.rect(), [](QRgb c) { return c != kBand; }), 0);
    WindowFixture::Click(dlg, QPoint(20, 20));
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(WindowTest, PaletteComesFromTheLogoAndRealisingChangesNothing) {
    {
        const auto dlg = Show();
        // The 8-bit logo yields a 256-entry palette whose entry 0 is kLogoBlue, the first colour
        // in BuildBmp's table. The palette calls with null and with the dialog itself are only
        // required to return.
        ASSERT_NE(dlg->m_pPalette, nullptr);
        EXPECT_EQ(dlg->m_pPalette->GetEntryCount(), 256);
        EXPECT_EQ(dlg->m_pPalette->GetEntry(0), kLogoBlue);
        EXPECT_FALSE(dlg->OnQueryNewPalette());
        dlg->OnPaletteChanged(nullptr);
        dlg->OnPaletteChanged(dlg.get());
    }
    // A 24-bit logo is still loaded and drawn, but gives no palette.
    WriteLogo(560, 250, false);
    const auto dlg = Show();
    EXPECT_TRUE(dlg->m_hLogo);
    EXPECT_EQ(dlg->m_pPalette, nullptr);
    EXPECT_FALSE(dlg->OnQueryNewPalette());
    EXPECT_EQ(Render(*dlg).pixel(300, 100), kLogoBlue);
}

TEST_F(WindowTest, WiderLogoDoesNotWidenTheWindow) {
    // A 600 x 100 logo gives 186 = 100 + 86 rows but keeps the 572 width, and the logo is still
    // blue at the last column, 571.
    WriteLogo(600, 100);
    const auto dlg = Show();
    EXPECT_EQ(dlg->size(), QSize(572, 100 + 86));
    EXPECT_EQ(Render(*dlg).pixel(571, 50), kLogoBlue);
}

// Each picture is decoded once for the window: rows changed in the blocks after the first paint
// do not show when the window paints again.
TEST_F(WindowTest, RepaintsDrawThePicturesDecodedOnce) {
    const auto dlg = Show();
    ASSERT_EQ(Render(*dlg).pixel(300, 100), kLogoBlue);
    // After the first paint, each block's pixel bits are overwritten up to the block's end;
    // BitmapBits points at the pixel data inside the locked header.
    for (CGlobalBlock* block : {&dlg->m_hLogo, &dlg->m_hBackground}) {
        CGlobalBlock::CLock lock(*block);
        unsigned char* bits = lock.Data() + (BitmapBits(lock.Data()) - lock.Data());
        // Index 1 is the logo's marker colour; the tile's 24-bit rows become white.
        std::fill(bits, lock.Data() + block->Size(), block == &dlg->m_hLogo ? 1 : 0xFF);
    }
    const CNavButton& first = dlg->m_pCurLanguage->m_pButtons[0];
    Move(*dlg, QPoint(first.m_rc.left + 16, 270));
    QCoreApplication::processEvents();
    const QImage image = Render(*dlg);
    EXPECT_EQ(image.pixel(IconArea(first).center()), kHotIcon);
    // The hover repaint must still show the original logo, marker and tile.
    EXPECT_EQ(image.pixel(300, 100), kLogoBlue);
    EXPECT_EQ(image.pixel(0, 0), kLogoMarker);
    EXPECT_EQ(image.pixel(300, 316), kTileInside);
}

struct PictureCase {
    const char* name;
    bool logoTable; // 8 bits, else 24
    // Tile depth in bits: 8 or 24 in the table below.
    std::uint16_t tileBits;
    bool topDown;
};

class Pictures : public WindowTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(Pictures, LogoAndTilesAreDrawnUpright) {
    WriteLogo(560, 250, GetParam().logoTable, GetParam().topDown);
    WriteBackground(64, 40, GetParam().tileBits, GetParam().topDown);
    const auto dlg = Show();
    ASSERT_TRUE(dlg->m_hLogo);
    ASSERT_TRUE(dlg->m_hBackground);
    EXPECT_EQ(dlg->m_yIcons, 256);
    EXPECT_EQ(dlg->size(), QSize(560, 336));
    const QImage image = Render(*dlg);
    EXPECT_EQ(image.pixel(0, 0), kLogoMarker);
    EXPECT_EQ(image.pixel(0, 249), kLogoBlue);
    EXPECT_EQ(image.pixel(559, 249), kLogoBlue);
    EXPECT_EQ(image.pixel(300, 251), kBand);
    for (const int x : {30, 300, 520}) {
        // Row 315 is the tile's top row and rows 316 and 335 are inside rows, so the tile is not
        // drawn upside down.
        EXPECT_EQ(image.pixel(x, 315), kTileTop) << x;
        EXPECT_EQ(image.pixel(x, 316), kTileInside) << x;
        EXPECT_EQ(image.pixel(x, 335), kTileInside) << x;
    }
    EXPECT_EQ(image.pixel(0, 330), kTileFirst);
    EXPECT_EQ(image.pixel(559, 330), kTileLast);
}

// Every pair of row order and depth is covered, plus a top-down 8-bit logo over a top-down 24-bit
// tile.
INSTANTIATE_TEST_SUITE_P(Table, Pictures,
                         ::testing::Values(PictureCase{"BottomUpEightBits", true, 8, false},
                                           PictureCase{"BottomUpTwentyFourBits", false, 24, false},
                                           PictureCase{"TopDownEightBits", true, 8, true},
                                           PictureCase{"TopDownTwentyFourBits", false, 24, true},
                                           PictureCase{"TopDownMixed", true, 24, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class UndrawablePictures : public WindowTest,
                           public ::testing::WithParamInterface<UndrawableKind> {};

// A logo and a tile that cannot be drawn are left out: the window is laid out and painted as
// without them, with no room kept for the logo and no tile row.
TEST_P(UndrawablePictures, AreLeftOutOfTheWindow) {
    // Each kind supplies a whole layout; only the sizes are set here, and no pixel function is
    // passed to BuildBmp.
    BmpSpec logo = GetParam().layout;
    logo.width = 560;
    logo.height = 250;
    cd.Write("hollent.bmp", BuildBmp(logo));
    BmpSpec tile = GetParam().layout;
    tile.width = 64;
    tile.height = 40;
    cd.Write("back.bmp", BuildBmp(tile));
    const auto dlg = Show();
    EXPECT_FALSE(dlg->m_hLogo);
    EXPECT_EQ(dlg->m_pPalette, nullptr);
    EXPECT_FALSE(dlg->m_hBackground);
    const int tabHeight = QFontMetrics(CreateNavFont(15)).height();
    // With no logo, the icons start below the tab row: tab height + 3 + 6.
    EXPECT_EQ(dlg->m_yIcons, tabHeight + 3 + 6);
    EXPECT_EQ(dlg->size(), QSize(572, dlg->m_yBottom));
    const QImage image = Render(*dlg);
    EXPECT_EQ(image.pixel(0, 0), kBand);
    EXPECT_EQ(image.pixel(571, dlg->m_yIcons - 1), kBand);
    // From three rows above the description to the bottom, every pixel is band, so no tile row is
    // drawn.
    EXPECT_EQ(
        Count(image,
              QRect(0, dlg->m_yDescription - 3, 572, dlg->m_yBottom - dlg->m_yDescription + 3),
              [](QRgb c) { return c != kBand; }),
        0);
}

INSTANTIATE_TEST_SUITE_P(Table, UndrawablePictures, ::testing::ValuesIn(UndrawableKinds()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class TabsOverLogo : public WindowTest, public ::testing::WithParamInterface<int> {};

// Logo heights: 0 for none.
TEST_P(TabsOverLogo, TabsLieInsideTheWindowAndTakeClicks) {
    const int logoHeight = GetParam();
    // A height of 0 removes the logo file instead of writing one.
    if (logoHeight > 0)
        WriteLogo(560, logoHeight);
    else
        QFile::remove(cd.Path("hollent.bmp"));
    const auto dlg = Show();
    const int tabHeight = QFontMetrics(CreateNavFont(15)).height();
    // With 2- or 10-pixel logos the tab row sets m_yIcons; the 250-pixel logo gives 256.
    EXPECT_EQ(dlg->m_yIcons, std::max(logoHeight, tabHeight + 3) + 6);
    EXPECT_EQ(dlg->height(), dlg->m_yBottom);
    ASSERT_EQ(dlg->m_nLanguages, 3);
    for (int i = 0; i < 3; ++i) {
        const QRect tab = Of(dlg->m_pLanguages[i].m_rcTab);
        EXPECT_GE(tab.top(), 0) << i;
        // Tabs always end 9 rows above the icons and never below the first button's top.
        EXPECT_EQ(tab.bottom() + 1, dlg->m_yIcons - 9) << i;
        EXPECT_LE(tab.bottom() + 1, dlg->m_pCurLanguage->m_pButtons[0].m_rc.top) << i;
    }
    const QImage image = Render(*dlg);
    EXPECT_EQ(image.pixel(Of(dlg->m_pLanguages[0].m_rcTab).topLeft()), qRgb(255, 204, 0));
    // The second tab must take the click even when it lies over a short logo or over no logo.
    Click(*dlg, Of(dlg->m_pLanguages[1].m_rcTab).center());
    EXPECT_EQ(dlg->m_pCurLanguage, &dlg->m_pLanguages[1]);
    EXPECT_EQ(dlg->windowTitle(), "Two title");
}

INSTANTIATE_TEST_SUITE_P(Table, TabsOverLogo, ::testing::Values(0, 2, 10, 250),
                         [](const auto& param_info) {
                             return "Logo" + std::to_string(param_info.param);
                         });

TEST_F(WindowTest, OwnTopLevelWindowForTheTaskBar) {
    // Another window of the application is active when the navigator is run.
    QWidget other;
    other.show();
    other.activateWindow();
    CNavigatorApp app(cd.ProgramFile(), QString());
    bool checked = false;
    // The zero-delay timer runs once the modal loop inside InitInstance is processing events; the
    // 20 s timer closes any dialog left open.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CNavigatorDlg*>(QApplication::activeModalWidget());
        if (!dlg) return;
        EXPECT_TRUE(dlg->isWindow());
        EXPECT_EQ(dlg->windowType(), Qt::Window);
        EXPECT_EQ(dlg->parentWidget(), nullptr);
        const Qt::WindowFlags flags = dlg->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        ASSERT_NE(dlg->windowHandle(), nullptr);
        EXPECT_EQ(dlg->windowHandle()->type(), Qt::Window);
        EXPECT_EQ(dlg->windowHandle()->transientParent(), nullptr);
        checked = true;
        dlg->reject();
    });
    QTimer::singleShot(20000, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(checked);
}

TEST_F(WindowTest, NamesWrittenOnWindowsAreFound) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cd.Dir());
    // The language and option files name their files with backslashes and mixed case, while the
    // files on disk are lowercase and sit under forward-slash folders.
    QDir().mkpath(cd.Path("icons"));
    QDir().mkpath(cd.Path("tools"));
    cd.Write("icons/btn.ico", BuildSolidIcon(kNormalIcon));
    cd.Write("icons/hot.ico", BuildSolidIcon(kHotIcon));
    CopyRecorder(cd.Dir(), "tools/rec");
    cd.WriteLines("velmo.lng", {"<?lng", "One", "One title", "Heading", "Icons\\One.ICO", "",
                                "Options\\English.OPT"});
    cd.Write("icons/one.ico", BuildSolidIcon(kFirstLanguageIcon));
    QDir().mkpath(cd.Path("options"));
    cd.WriteLines("options/english.opt", {"<?opt", "icons\\btn.ico", "ICONS\\Hot.ico", "Record",
                                          "tools\\rec", "\"%sout.txt\"", "Records"});
    const auto dlg = Show();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    ASSERT_EQ(dlg->m_pCurLanguage->m_nButtons, 1);
    const CNavButton& button = dlg->m_pCurLanguage->m_pButtons[0];
    const QImage image = Render(*dlg);
    // 129 + 16 and 175 + 16 is the centre of the 32-pixel language icon.
    EXPECT_EQ(image.pixel(129 + 16, 175 + 16), kFirstLanguageIcon);
    EXPECT_EQ(image.pixel(IconArea(button).center()), kNormalIcon);
    Move(*dlg, QPoint(button.m_rc.left + 16, 270));
    EXPECT_EQ(Render(*dlg).pixel(IconArea(button).center()), kHotIcon);
    Click(*dlg, QPoint(button.m_rc.left + 16, 270));
    const QStringList record = WaitForRecord(cd.Path("out.txt"));
    QDir::setCurrent(previous);
    // The program name is recorded exactly as written in the option file, backslash included.
    EXPECT_EQ(record, QStringList({"tools\\rec", cd.Path("out.txt")}));
}

} // namespace
