/*
 * Tests the scan period window. It shows the current period in milliseconds and accepts only 200
 * to 32000 on OK, storing the value both in the ini file and in scanning_period. A running scan is
 * restarted once with the new period before the file is written, and Cancel, the close box or Esc
 * change nothing. The Period fixture owns one window; type_then types into its edit, tabs away and
 * runs the rest of the test's action while the window is open, and period_key reads the stored
 * value back out of the ini text.
 */
#include "gui_fixture.h"

#include "configuration/w_period.h"
#include "fake_main_frame.h"
#include "platform/globals.h"
#include "widgets/window_units.h"

#include <QTest>

#include <algorithm>

namespace {

// Exact text that every refused value must bring up in the PERIOD message box.
const char* const period_message = "The scan period should be between 200 and 32000 msec.";

std::string period_key(const std::string& file) {
    const std::string key = "Scanning Period (msec)=";
    const auto at = file.find(key);
    // A missing key comes back as "<missing>", so the Scanning test can tell that the file was not
    // yet written.
    if (at == std::string::npos) return "<missing>";
    // The value runs from just after "=" to the next newline, e.g. "Scanning Period (msec)=1000\n"
    // gives "1000"; with no newline the subtraction wraps to a huge length and substr takes the
    // rest of the text.
    return file.substr(at + key.size(), file.find('\n', at) - at - key.size());
}

class Period : public gui_fixture {
  protected:
    // Types the text, leaves the edit with Tab and runs the rest of the action.
    void type_then(const std::string& text, const std::function<void(w_period&)>& then) {
        when_open(window, [this, text, then] {
            window.activateWindow();
            window.sle_period->setFocus();
            window.sle_period->selectAll();
            QTest::keyClicks(window.sle_period, QString::fromStdString(text));
            // Tab leaves the edit before the action runs, so OK is clicked after the edit has lost
            // focus, as an operator would do it.
            QTest::keyClick(window.sle_period, Qt::Key_Tab);
            then(window);
        });
        pb::Open(window);
    }

    w_period window;
};

struct opening_case {
    const char* name;
    double seconds;
    const char* shows;
};

void PrintTo(const opening_case& c, std::ostream* os) {
    *os << c.name;
}

class Opening : public Period, public ::testing::WithParamInterface<opening_case> {};

TEST_P(Opening, ShowsTheScanPeriodInMilliseconds) {
    scanning_period = GetParam().seconds;
    std::string shown;
    when_open(window, [&] {
        shown = window.sle_period->Text();
        window.cb_cancel->click();
    });
    pb::Open(window);
    EXPECT_EQ(shown, GetParam().shows);
}

// 1e30 seconds is too large to show as milliseconds, and the window then shows "0".
INSTANTIATE_TEST_SUITE_P(Periods, Opening,
                         ::testing::Values(opening_case{"OneAndAHalfSeconds", 1.5, "1500"},
                                           opening_case{"OneSecond", 1.0, "1000"},
                                           opening_case{"Shortest", 0.2, "200"},
                                           opening_case{"NotAPeriodAtAll", 1e30, "0"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct period_case {
    const char* name;
    const char* typed;
    bool accepted;
};

void PrintTo(const period_case& c, std::ostream* os) {
    *os << c.name;
}

class Bounds : public Period, public ::testing::WithParamInterface<period_case> {};

TEST_P(Bounds, OkTakesOnly200To32000) {
    const auto& c = GetParam();
    // A known stored value lets the refused cases check that the file still says 1000.
    write_ini("[SequenceView]\nScanning Period (msec)=1000\n");
    bool stayed_open = false;
    std::string edit_after;
    type_then(c.typed, [&](w_period& w) {
        w.cb_ok->click();
        stayed_open = !w.is_closed();
        edit_after = w.sle_period->Text();
    });
    if (c.accepted) {
        EXPECT_FALSE(stayed_open);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(period_key(ini_text()), c.typed);
        // The expected value is built in float, e.g. "200" gives 200 * 0.001f, so the comparison
        // follows float rounding.
        EXPECT_EQ(scanning_period, static_cast<float>(std::stoi(c.typed)) * 0.001f);
    } else {
        EXPECT_TRUE(stayed_open);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, "PERIOD");
        EXPECT_EQ(boxes.shown[0].text, period_message);
        EXPECT_EQ(edit_after, c.typed);
        EXPECT_EQ(period_key(ini_text()), "1000");
        EXPECT_EQ(scanning_period, 1.0);
    }
}

// 65736 - 65536 and -65336 + 65536 both give 200, so these cases catch a value kept in 16 bits
// that would pass the range check after wrapping; "fast" reads as zero and is refused.
INSTANTIATE_TEST_SUITE_P(
    Periods, Bounds,
    ::testing::Values(period_case{"Lowest", "200", true}, period_case{"Highest", "32000", true},
                      period_case{"JustBelow", "199", false},
                      period_case{"JustAbove", "32001", false},
                      period_case{"LettersCountAsZero", "fast", false},
                      period_case{"WouldWrapTo200In16Bits", "65736", false},
                      period_case{"NegativeWouldWrapTo200In16Bits", "-65336", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct scanning_case {
    const char* name;
    bool scanning;
    int timerstarts;
};

void PrintTo(const scanning_case& c, std::ostream* os) {
    *os << c.name;
}

class Scanning : public Period, public ::testing::WithParamInterface<scanning_case> {};

TEST_P(Scanning, RunningScanRestartsOnceAtTheNewPeriodBeforeTheFileIsWritten) {
    scanning_started = GetParam().scanning;
    fake_main_frame frame;
    // The fake frame records its calls, so the number of "timerstart" entries tells how often the
    // scan was restarted.
    w_main_frame = &frame;
    std::string key_at_restart;
    double period_at_restart = 0;
    frame.on_timerstart = [&] {
        key_at_restart = period_key(ini_text());
        period_at_restart = scanning_period;
    };
    type_then("1000", [](w_period& w) { w.cb_ok->click(); });
    EXPECT_EQ(std::count(frame.calls.begin(), frame.calls.end(), "timerstart"),
              GetParam().timerstarts);
    // The key is still missing when timerstart runs, which shows the restart happens before the
    // file is written, with scanning_period already at the new 1.0 seconds.
    if (GetParam().scanning) {
        EXPECT_EQ(key_at_restart, "<missing>");
        EXPECT_EQ(period_at_restart, 1.0);
    }
    EXPECT_EQ(scanning_period, 1.0);
    EXPECT_EQ(period_key(ini_text()), "1000");
}

INSTANTIATE_TEST_SUITE_P(States, Scanning,
                         ::testing::Values(scanning_case{"Stopped", false, 0},
                                           scanning_case{"Running", true, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Period, RefusedWriteIsShownAndThePeriodStillRuns) {
    // The path points into a folder that does not exist, so storing fails; the window still closes
    // and the new period is still applied, with the failure shown in a box.
    inifile = folder.filePath("missing/tapmanager.ini").toStdString();
    type_then("1000", [](w_period& w) { w.cb_ok->click(); });
    EXPECT_TRUE(window.is_closed());
    EXPECT_EQ(scanning_period, 1.0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "PERIOD");
    EXPECT_EQ(boxes.shown[0].text, "The scan period could not be stored in " + inifile);
}

TEST_F(Period, RunningScanWithoutAMainWindowIsAReportedError) {
    scanning_started = true;
    bool stayed_open = false;
    type_then("500", [&](w_period& w) {
        w.cb_ok->click();
        stayed_open = !w.is_closed();
    });
    // With a scan running and no main window, OK reports the error, keeps the window open and
    // creates no ini file.
    expect_main_window_error(boxes);
    EXPECT_TRUE(stayed_open);
    EXPECT_FALSE(ini_exists());
}

TEST_F(Period, EveryPeriodStoredComesBackTheSame) {
    // Values such as 333, 999 and 4097 check that milliseconds to seconds and back does not lose a
    // unit to float rounding.
    for (const char* typed : {"200", "201", "333", "999", "1001", "4097", "12345", "31999"}) {
        w_period w;
        when_open(w, [&] {
            // The modification handler is called by hand after setText, then OK stores the value.
            w.sle_period->setText(typed);
            w.sle_period_modified();
            w.cb_ok->click();
        });
        pb::Open(w);
        w_period again;
        // A fresh window loads the stored period through open_event and must show the same text
        // that was set.
        again.open_event();
        EXPECT_EQ(again.sle_period->Text(), typed);
    }
}

struct leave_case {
    const char* name;
    std::function<void(w_period&)> leave;
};

void PrintTo(const leave_case& c, std::ostream* os) {
    *os << c.name;
}

class Leaving : public Period, public ::testing::WithParamInterface<leave_case> {};

TEST_P(Leaving, WithoutOkStoresNothing) {
    const std::string before = "[SequenceView]\nScanning Period (msec)=1000\n";
    write_ini(before);
    bool closed = false;
    type_then("2000", [&](w_period& w) {
        GetParam().leave(w);
        closed = w.is_closed();
    });
    EXPECT_TRUE(closed);
    // 2000 was typed but never confirmed, so the period stays at 1 second and the file is byte for
    // byte the same.
    EXPECT_EQ(scanning_period, 1.0);
    EXPECT_EQ(ini_text(), before);
}

INSTANTIATE_TEST_SUITE_P(Ways, Leaving,
                         ::testing::Values(leave_case{"CancelButton",
                                                      [](w_period& w) { w.cb_cancel->click(); }},
                                           leave_case{"CloseBox", [](w_period& w) { w.close(); }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Period, EscDoesNotCancel) {
    // Starts true so the check fails if the action never ran.
    bool closed = true;
    type_then("2000", [&](w_period& w) {
        QTest::keyClick(w.sle_period, Qt::Key_Escape);
        closed = w.is_closed();
    });
    EXPECT_FALSE(closed);
}

TEST_F(Period, EnterTakesTheTypedPeriodAndConfirms) {
    when_open(window, [&] {
        window.activateWindow();
        window.sle_period->setFocus();
        window.sle_period->selectAll();
        QTest::keyClicks(window.sle_period, "750");
        // Return confirms because OK is the default button, as the layout test checks.
        QTest::keyClick(window.sle_period, Qt::Key_Return);
    });
    pb::Open(window);
    EXPECT_TRUE(window.is_closed());
    EXPECT_EQ(period_key(ini_text()), "750");
}

TEST(PeriodLayout, ControlsStandWhereTheirUnitsSay) {
    w_period w;
    EXPECT_EQ(w.windowTitle(), "Active node period");
    EXPECT_TRUE(w.isModal());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.geometry(), pixels(1075, 485, 1139, 489));
    expect_placed({{w.sle_period, "", pixels(695, 69, 302, 101)},
                   {w.st_period, "Scan period (msec.)", pixels(74, 65, 549, 77)},
                   {w.cb_cancel, "Cancel", pixels(723, 209, 247, 109)},
                   {w.cb_ok, "OK", pixels(266, 209, 247, 109)}});
    EXPECT_TRUE(w.cb_ok->isDefault());
    EXPECT_EQ(tab_chain(w.sle_period), (std::vector<QWidget*>{w.sle_period, w.cb_ok, w.cb_cancel}));
}

} // namespace
