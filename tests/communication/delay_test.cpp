/*
 * Tests the wait that delay gives. A positive time shows a modal w_delay window, whose title, text
 * and progress flag are read while it is open; zero or a negative time returns without a window;
 * closing the window ends a long wait. A zero-time timer posted in SetUp runs inside the window's
 * event loop and records what it shows. The watchdog closes any modal window still open after ten
 * seconds and sets a flag, so a wait that never ends fails instead of hanging. Two more tests
 * check the window's fixed geometry and look.
 */
#include "communication/delay.h"
#include "communication/w_delay.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// What the wait window showed, and a watchdog that closes a window left open so that a wait
// that would never end fails the test instead of hanging it.
class DelayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fires at the first turn of an event loop, which during a positive wait is the modal
        // window's own loop.
        QTimer::singleShot(0, [this] { look(); });
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            if (auto* window = QApplication::activeModalWidget()) {
                watchdogClosed = true;
                window->close();
            }
        });
        watchdog_.start(10000);
    }

    void look() {
        // The cast gives null when no modal window is open or it is not a w_delay, so title stays
        // empty; NoWait relies on that empty title to see that no window came.
        if (auto* window = qobject_cast<w_delay*>(QApplication::activeModalWidget())) {
            title = window->windowTitle().toStdString();
            text = window->st_delay->text().toStdString();
            inprogress = window->inprogress;
        }
    }

    // Runs what a wait left queued, so that a look taken after it returned is seen too.
    void settle() { QApplication::processEvents(); }

    std::optional<std::string> title;
    std::string text;
    bool inprogress = false;
    bool watchdogClosed = false;

  private:
    QTimer watchdog_;
};

TEST_F(DelayTest, HalfASecondShowsTheTimeAndEndsOnItsOwn) {
    delay(0.5);
    EXPECT_FALSE(watchdogClosed);
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "Delay window");
    EXPECT_EQ(text, "0.5");
    EXPECT_TRUE(inprogress);
}

struct no_wait_case {
    const char* name;
    double seconds;
};

void PrintTo(const no_wait_case& c, std::ostream* os) {
    *os << c.name;
}

class NoWait : public DelayTest, public ::testing::WithParamInterface<no_wait_case> {};

TEST_P(NoWait, ReturnsAtOnceWithoutShowingTheWindow) {
    delay(GetParam().seconds);
    settle();
    EXPECT_FALSE(watchdogClosed);
    EXPECT_FALSE(title);
}

INSTANTIATE_TEST_SUITE_P(Times, NoWait,
                         ::testing::Values(no_wait_case{"Negative", -1.0},
                                           no_wait_case{"Zero", 0.0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DelayTest, ClosingTheWindowEndsTheWaitEarly) {
    // Queued after the look from SetUp, so the window is seen before this closes it; without this
    // close the watchdog would have to end the 3600-second wait and the test would fail.
    QTimer::singleShot(0, [] {
        if (auto* window = QApplication::activeModalWidget()) window->close();
    });
    delay(3600);
    EXPECT_FALSE(watchdogClosed);
}

TEST(DelayWindow, HasTheSizeOfItsWindowUnits) {
    w_delay window;
    EXPECT_EQ(window.size(), QSize(212, 52));
    EXPECT_EQ(window.st_delay->geometry(), QRect(3, 6, 204, 20));
    EXPECT_FALSE(window.st_delay->isEnabled());
}

TEST(DelayWindow, StandsAtItsPlaceInTheWindowsFace) {
    w_delay window;
    EXPECT_EQ(window.pos(), QPoint(235, 121));
    for (const QWidget* w :
         {static_cast<const QWidget*>(&window), static_cast<const QWidget*>(window.st_delay)}) {
        EXPECT_EQ(w->backgroundRole(), QPalette::Button);
        EXPECT_TRUE(w->autoFillBackground());
    }
    const QFont font = window.st_delay->font();
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_EQ(font.weight(), QFont::Normal);
}

} // namespace
