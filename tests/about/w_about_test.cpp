/*
 * Tests the About window. It checks centred's arithmetic, then opens the window over a fake main
 * window, where it must sit centred, frameless and modal. It must close on a click anywhere on its
 * picture button or on a key that presses the button, but not on Escape. With no main window it
 * must report an error. Interaction runs inside when_open callbacks while the window is open, and
 * the callbacks close the window.
 */
#include "gui_fixture.h"

#include "about/w_about.h"
#include "fake_main_frame.h"
#include "platform/globals.h"
#include "widgets/window_units.h"

#include <QApplication>
#include <QTest>

namespace {

using pb::axis;

struct centring_case {
    const char* name;
    pb::long_t frame_position, frame_size, size, expected;
};

void PrintTo(const centring_case& c, std::ostream* os) {
    *os << c.name;
}

class Centring : public ::testing::TestWithParam<centring_case> {};

TEST_P(Centring, HalfTheMainWindowsSpareRoomTruncatedAndNeverAtTheEdge) {
    const auto& c = GetParam();
    EXPECT_EQ(w_about::centred(c.frame_position, c.frame_size, c.size), c.expected);
}

// For example, 100 + (3000 - 2187) / 2 = 100 + 406.5, truncated to 506. For the edge cases, -406 +
// 406 = 0 and the narrow frame's negative result are both raised to 1, -405 + 406 gives 1, and
// -404 + 406 gives 2.
INSTANTIATE_TEST_SUITE_P(Positions, Centring,
                         ::testing::Values(centring_case{"HalfUnitTruncated", 100, 3000, 2187, 506},
                                           centring_case{"NarrowMainWindowAtTheEdge", 0, 1000, 2187,
                                                         1},
                                           centring_case{"ExactlyAtTheEdge", -406, 3000, 2188, 1},
                                           centring_case{"JustInside", -405, 3000, 2188, 1},
                                           centring_case{"OneUnitIn", -404, 3000, 2188, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class About : public gui_fixture {
  protected:
    void SetUp() override {
        gui_fixture::SetUp();
        w_main_frame = &frame;
    }
    fake_main_frame frame;
};

TEST_F(About, OpensCentredOverTheMainWindowAtThePicturesSize) {
    frame.x = 100;
    frame.y = 200;
    frame.width = 3000;
    frame.height = 2500;
    w_about w;
    QRect geometry, button;
    when_open(w, [&] {
        geometry = w.geometry();
        button = w.pb_about->geometry();
        w.pb_about->click();
    });
    pb::Open(w);
    // The 473-pixel size goes to units, because the window centres in units, and the expected
    // position goes back to pixels.
    const auto width = pb::PixelsToUnits(473, axis::x);
    const auto height = pb::PixelsToUnits(473, axis::y);
    EXPECT_EQ(geometry, QRect(pb::UnitsToPixels(100 + (3000 - width) / 2, axis::x),
                              pb::UnitsToPixels(200 + (2500 - height) / 2, axis::y), 473, 473));
    EXPECT_EQ(button, QRect(1, 1, 471, 471)) << "inside the window's frame";
    EXPECT_TRUE(boxes.shown.empty());
}

// A main window narrower than the picture in units puts the centred position below 1, which is
// raised to 1, as in the NarrowMainWindowAtTheEdge case.
TEST_F(About, MainWindowAtTheCornerPutsItAtOne) {
    frame.width = 1000;
    frame.height = 1000;
    w_about w;
    QPoint at;
    when_open(w, [&] {
        at = w.pos();
        w.pb_about->click();
    });
    pb::Open(w);
    EXPECT_EQ(at, QPoint(pb::UnitsToPixels(1, axis::x), pb::UnitsToPixels(1, axis::y)));
}

class Click : public About, public ::testing::WithParamInterface<QPoint> {};

TEST_P(Click, AnywhereOnThePictureClosesTheWindow) {
    w_about w;
    bool closed = false;
    when_open(w, [&] {
        QTest::mouseClick(w.pb_about, Qt::LeftButton, {}, GetParam());
        closed = w.is_closed();
    });
    pb::Open(w);
    EXPECT_TRUE(closed);
}

// The four corners and the centre of the 471-pixel button, in its own coordinates.
INSTANTIATE_TEST_SUITE_P(Points, Click,
                         ::testing::Values(QPoint(0, 0), QPoint(470, 470), QPoint(235, 235),
                                           QPoint(470, 0), QPoint(0, 470)));

// The focused picture button presses itself on the keys that press a focused button.
TEST_F(About, ReturnEnterAndSpaceOnTheFocusedPictureCloseTheWindow) {
    // Keypad Enter carries KeypadModifier, as a real keypad press does.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"space bar", Qt::Key_Space, Qt::NoModifier},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        w_about w;
        bool focused = false, closed = false;
        when_open(w, [&] {
            focused = w.pb_about->hasFocus();
            QTest::keyClick(w.pb_about, k.key, k.modifiers);
            closed = w.is_closed();
        });
        pb::Open(w);
        EXPECT_TRUE(focused) << "the window opens with the focus on the picture";
        EXPECT_TRUE(closed);
    }
}

TEST_F(About, IsAModalWindowWithoutTitleBar) {
    w_about w;
    bool modal = false;
    when_open(w, [&] {
        modal = QApplication::activeModalWidget() == &w;
        // Escape is tried first and must be ignored; the click then closes the window.
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.is_closed()) << "only a click closes it";
        w.pb_about->click();
    });
    pb::Open(w);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.pb_about->picture().size(), QSize(471, 471));
    EXPECT_TRUE(w.pb_about->text().isEmpty());
    EXPECT_TRUE(w.pb_about->focusPolicy() & Qt::TabFocus);
}

TEST_F(About, WithoutAMainWindowTheErrorIsReportedAndTheWindowCloses) {
    // With no main window the callback never runs: the window reports the error through boxes and
    // closes itself.
    w_main_frame = nullptr;
    w_about w;
    when_open(w, [] {});
    pb::Open(w);
    EXPECT_FALSE(action_ran);
    EXPECT_TRUE(w.is_closed());
    expect_main_window_error(boxes);
}

} // namespace
