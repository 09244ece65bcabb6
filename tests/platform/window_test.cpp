/*
 * Exercises the pb::window layer through test_window. Its open event records the number the window
 * was opened with and runs a per-test hook, and its OK and Cancel buttons close the window with 1
 * and -1. Each test gives the fixture's when_open an action for the open window, opens it with
 * pb::Open or pb::OpenWithParm, then checks message.DoubleParm, close_events, visibility,
 * action_ran or the captured error boxes. Parameterised suites cover the Enter and Esc keys and
 * the close box. The last two tests cover the order and dropping of events queued with pb::post.
 */
#include "gui_fixture.h"

#include "main_window_interface/main_frame.h"
#include "platform/globals.h"
#include "platform/post_event.h"
#include "platform/runtime_error.h"
#include "widgets/window.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

// A window whose open event does what the test tells it to.
class test_window : public pb::window {
  public:
    // Both buttons are children of the window. Clicking one closes the window with the answer that
    // OpenWithParm leaves in message.DoubleParm.
    explicit test_window(pb::window_style style = {}) : pb::window(style) {
        cancel = new QPushButton("Cancel", this);
        ok = new QPushButton("OK", this);
        connect(cancel, &QPushButton::clicked, this, [this] { CloseWithReturn(-1); });
        connect(ok, &QPushButton::clicked, this, [this] { CloseWithReturn(1); });
    }
    // The parameter is read before the hook runs, so opened_with holds the value given to
    // OpenWithParm even when the hook closes the window.
    void open_event() override {
        opened_with = message.DoubleParm;
        if (on_open) on_open(*this);
    }
    // Counting close events lets tests check that each close path runs close_event once.
    void close_event() override { ++close_events; }

    std::function<void(test_window&)> on_open;
    double opened_with = 0;
    int close_events = 0;
    QPushButton* cancel;
    QPushButton* ok;
};

using WindowLayer = gui_fixture;

// The response window blocks inside OpenWithParm, being modal and the active modal widget, until
// OK is clicked from the action. OK's 1 then replaces the 2.5 passed in.
TEST_F(WindowLayer, ResponseWindowTakesTheNumberAndHandsItsAnswerBack) {
    test_window w;
    when_open(w, [&] {
        EXPECT_TRUE(w.isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), &w);
        w.ok->click();
    });
    pb::OpenWithParm(w, 2.5);
    EXPECT_TRUE(action_ran);
    EXPECT_EQ(w.opened_with, 2.5);
    EXPECT_EQ(message.DoubleParm, 1);
    EXPECT_EQ(w.close_events, 1);
    EXPECT_FALSE(w.isVisible());
}

// Close without a return value leaves message.DoubleParm at the 7 the window was opened with.
TEST_F(WindowLayer, CloseSetsNoAnswer) {
    test_window w;
    when_open(w, [&] { w.Close(); });
    pb::OpenWithParm(w, 7);
    EXPECT_EQ(message.DoubleParm, 7);
}

// The hook closes the window during its own open event. OpenWithParm then returns without running
// the open action, and close_event still runs exactly once.
TEST_F(WindowLayer, WindowClosedByItsOpenEventNeverShows) {
    test_window w;
    w.on_open = [](test_window& self) { self.Close(); };
    when_open(w, [] {});
    pb::OpenWithParm(w, 4);
    EXPECT_FALSE(action_ran);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(w.close_events, 1);
}

// Calling pb::main_window() in the open event raises an object error. The layer reports it in one
// box naming the open event and w_main_frame, closes the window and skips the action.
TEST_F(WindowLayer, OpenEventStoppedByAnObjectErrorIsReportedAndTheWindowCloses) {
    test_window w;
    w.on_open = [](test_window&) { pb::main_window(); };
    when_open(w, [] {});
    pb::Open(w);
    EXPECT_FALSE(action_ran);
    EXPECT_TRUE(w.is_closed());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Application Execution Error");
    EXPECT_NE(boxes.shown[0].text.find("open"), std::string::npos);
    EXPECT_NE(boxes.shown[0].text.find("w_main_frame"), std::string::npos);
}

// A popup opens without blocking and without a frame, so the test checks it afterwards and closes
// it itself.
TEST_F(WindowLayer, PopUpWindowShowsAndOpeningReturnsAtOnce) {
    test_window w({pb::window_type::popup, false, false});
    pb::Open(w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    w.Close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.close_events, 1);
}

struct key_case {
    const char* name;
    bool has_cancel;
    int key;
    bool closes;
    double answer;
};

// Prints only the case name in gtest failure messages.
void PrintTo(const key_case& c, std::ostream* os) {
    *os << c.name;
}

class Keys : public WindowLayer, public ::testing::WithParamInterface<key_case> {};

TEST_P(Keys, EnterClicksTheDefaultButtonAndEscTheCancelButton) {
    const auto& c = GetParam();
    test_window w;
    w.set_default_button(w.ok);
    if (c.has_cancel) w.set_cancel_button(w.cancel);
    bool closed_by_key = false;
    when_open(w, [&] {
        QTest::keyClick(&w, static_cast<Qt::Key>(c.key));
        // Read inside the action, right after the key, to tell whether the key itself closed the
        // window.
        closed_by_key = w.is_closed();
    });
    pb::OpenWithParm(w, 5);
    EXPECT_EQ(closed_by_key, c.closes);
    EXPECT_EQ(message.DoubleParm, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Buttons, Keys,
                         ::testing::Values(key_case{"EnterIsOk", true, Qt::Key_Return, true, 1},
                                           key_case{"EscIsCancel", true, Qt::Key_Escape, true, -1},
                                           key_case{"EscWithoutCancelButtonDoesNothing", false,
                                                    Qt::Key_Escape, false, 5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// controlmenu is the window style's third flag. closes and answer mean what they do in key_case.
struct close_box_case {
    const char* name;
    bool controlmenu;
    bool has_cancel;
    bool closes;
    double answer;
};

void PrintTo(const close_box_case& c, std::ostream* os) {
    *os << c.name;
}

class CloseBox : public WindowLayer, public ::testing::WithParamInterface<close_box_case> {};

// A window manager may show a close box on a window that asks for none: it leaves as Esc does.
TEST_P(CloseBox, ClosesAWindowWithAControlMenuAndIsTheCancelButtonOfOneWithout) {
    const auto& c = GetParam();
    // The last check ties the control-menu flag to Qt::WindowCloseButtonHint.
    test_window w({pb::window_type::response, true, c.controlmenu});
    if (c.has_cancel) w.set_cancel_button(w.cancel);
    bool closed = false;
    when_open(w, [&] {
        // QWidget::close sends the same close request that a click on the window manager's close
        // box does.
        w.close();
        closed = w.is_closed();
    });
    pb::OpenWithParm(w, 3);
    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(message.DoubleParm, c.answer);
    EXPECT_EQ(static_cast<bool>(w.windowFlags() & Qt::WindowCloseButtonHint), c.controlmenu);
}

// With a control menu the close box closes the window and leaves the 3 it was opened with. Without
// one it acts only through the cancel button, which answers -1, and with neither it does nothing.
INSTANTIATE_TEST_SUITE_P(
    Windows, CloseBox,
    ::testing::Values(close_box_case{"WithControlMenu", true, false, true, 3},
                      close_box_case{"WithControlMenuAndCancelButton", true, true, true, 3},
                      close_box_case{"WithoutControlMenu", false, false, false, 3},
                      close_box_case{"WithoutControlMenuWithCancelButton", false, true, true, -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Both posts are made during the open event. Their lambdas run after the open event ends, in
// posting order even though their targets differ, and all before the open action.
TEST_F(WindowLayer, PostedEventsRunAfterTheCurrentChainInPostingOrder) {
    test_window w;
    std::vector<std::string> order;
    w.on_open = [&](test_window& self) {
        pb::post(&self, [&] { order.push_back("first posted"); });
        pb::post(self.ok, [&] { order.push_back("second posted"); });
        order.push_back("open ends");
    };
    when_open(w, [&] { order.push_back("operator"); });
    pb::Open(w);
    EXPECT_EQ(order,
              (std::vector<std::string>{"open ends", "first posted", "second posted", "operator"}));
}

// The button is destroyed before events are processed, so its queued lambda must not run.
TEST_F(WindowLayer, EventPostedToADestroyedControlIsDropped) {
    bool ran = false;
    {
        QPushButton gone;
        pb::post(&gone, [&] { ran = true; });
    }
    QApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
