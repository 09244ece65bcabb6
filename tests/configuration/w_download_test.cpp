/*
 * Checks that the download notice opens as a frameless, non-modal window with a wait cursor, shows
 * its wrapped 18-point Arial message at its set place, and hides again on Close.
 */
#include "gui_fixture.h"

#include "configuration/w_download.h"
#include "widgets/window_units.h"

namespace {

TEST(Download, PopUpWithoutTitleBarUnderTheHourGlass) {
    w_download w;
    pb::Open(w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.geometry(), pixels(1075, 485, 1719, 273));
    EXPECT_EQ(w.cursor().shape(), Qt::WaitCursor);
    expect_placed(
        {{w.st_text, "DOWNLOAD DATABASE INFORMATION TO EQUIPMENT", pixels(37, 25, 1651, 229)}});
    EXPECT_EQ(w.st_text->font().family(), "Arial");
    EXPECT_EQ(w.st_text->font().pointSize(), 18);
    EXPECT_TRUE(w.st_text->wordWrap());
    w.Close();
    EXPECT_FALSE(w.isVisible());
}

} // namespace
