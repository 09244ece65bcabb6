/*
 * Tests the Welcome splash window. It opens without being modal, at 1,1 in units, with its picture
 * inside a 1-pixel frame. While it is open it shows the hourglass, through pb::Pointer and through
 * the Qt override cursor. It gives the arrow back when it is closed or destroyed.
 */
#include "gui_fixture.h"

#include "about/w_welcome.h"
#include "widgets/pointer.h"
#include "widgets/window_units.h"

#include <QApplication>

namespace {

using pb::axis;

bool hourglass() {
    // Both the program's pointer and Qt's override cursor must show waiting; one without the other
    // fails.
    return pb::Pointer() == pb::pointer::HourGlass && QApplication::overrideCursor() &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

using Welcome = gui_fixture;

TEST_F(Welcome, HourGlassWhileOpenArrowAfter) {
    w_welcome w;
    EXPECT_FALSE(hourglass());
    pb::Open(w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_TRUE(hourglass());
    // Handling pending events must leave the hourglass in place.
    QApplication::processEvents();
    EXPECT_TRUE(hourglass());
    w.Close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(pb::Pointer(), pb::pointer::Arrow);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Welcome, DestroyedWhileOpenGivesTheArrowBack) {
    {
        w_welcome w;
        pb::Open(w);
        EXPECT_TRUE(hourglass());
    }
    // The window went out of scope while still open, so its destruction alone must have removed
    // the override cursor.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Welcome, PictureSizeAtTheTopLeftCorner) {
    w_welcome w;
    pb::Open(w);
    EXPECT_EQ(w.pos(), QPoint(pb::UnitsToPixels(1, axis::x), pb::UnitsToPixels(1, axis::y)));
    EXPECT_EQ(w.size(), QSize(473, 473));
    EXPECT_EQ(w.p_welcome->geometry(), QRect(1, 1, 471, 471)) << "inside the window's frame";
    EXPECT_TRUE(w.p_welcome->isVisible());
    EXPECT_EQ(w.p_welcome->pixmap().size(), QSize(471, 471));
    EXPECT_FALSE(w.p_welcome->hasScaledContents());
    EXPECT_EQ(w.p_welcome->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(w.p_welcome->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    w.Close();
}

} // namespace
