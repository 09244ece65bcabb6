#include "enter_key_fixture.h"

#include "configuration/w_comport.h"
#include "equipment/w_addnode.h"
#include "equipment/w_config_kyv.h"
#include "platform/globals.h"
#include "platform/profile.h"
#include "tools/devicesim/device_simulator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <ostream>

using namespace std::chrono_literals;
using strings = std::vector<std::string>;

namespace {

// Keys a person presses, through the X server to the window that has the keyboard.
bool press(const char* key) {
    return QProcess::execute(QStringLiteral("xdotool"), {"key", QString::fromLatin1(key)}) == 0;
}

// Waits that end on a condition; the limit only keeps a broken build from hanging.
constexpr int limit_ms = 10000;

struct x_case {
    const char* name;
    window_kind window;
    double parm;
    long g, t;
    pb::dropdownlist* (*list)(pb::window&);
    const char* move;             // the key that moves to another item in the open list
    const char* picked;           // the item it moves to
    const char* enter = "Return"; // or the keypad's Enter, "KP_Enter"
};

void PrintTo(const x_case& c, std::ostream* os) {
    *os << c.name;
}

class EnterOnAList : public enter_key_test, public ::testing::WithParamInterface<x_case> {
  protected:
    // Opens the window as the main program does and runs the operator's actions once it is
    // shown and active on the display; closes it afterwards when they left it open.
    void run(pb::window& w, double parm, std::function<void()> actions) {
        bool ran = false;
        QTimer::singleShot(0, &w, [&] {
            ran = true;
            if (QTest::qWaitForWindowActive(&w, limit_ms))
                actions();
            else
                ADD_FAILURE() << "the window never became active";
            if (!w.is_closed()) w.Close();
        });
        pb::OpenWithParm(w, parm);
        EXPECT_TRUE(ran);
    }

    // What OK did with the item shown in the list.
    void expect_ok_result(const x_case& c, pb::window& w, const std::string& item) {
        switch (c.window) {
        case window_kind::comport:
            EXPECT_EQ(message.DoubleParm, 1);
            EXPECT_EQ(pb::ProfileString(inifile, "KYV", "COM_PORT", "?"), item);
            break;
        case window_kind::addnode:
            EXPECT_EQ(stored("sys_status", c.g, c.t), item);
            EXPECT_EQ(tree.tap_at(tree.handle_of(c.g, c.t)).status, item);
            break;
        case window_kind::config_kyv: {
            ASSERT_TRUE(selector->waitForReceived(15, 5s)) << "the whole image";
            const auto mode = as<w_config_kyv>(w).ddlb_operationmode->FindItem(item, 0);
            EXPECT_EQ(selector->received()[5][0], mode) << "the control mode register";
            break;
        }
        default:
            FAIL() << "no X case for this window";
        }
    }
};

// The list has the focus when the window opens; Enter closes the window with OK's result.
TEST_P(EnterOnAList, ClosesTheWindowAsOk) {
    const auto& c = GetParam();
    pb::window& w = make(c.window, c.g, c.t);
    pb::dropdownlist* list = c.list(w);
    std::string list_text;
    bool focused = false;
    run(w, c.parm, [&] {
        focused = list->hasFocus();
        list_text = list->Text();
        ASSERT_TRUE(press(c.enter));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.is_closed(); }, limit_ms));
    });
    EXPECT_TRUE(focused) << "the window opens with the focus on the list";
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(pressed, strings{"OK"});
    expect_ok_result(c, w, list_text);
}

// In the open list Enter picks the item and the window stays open; the next Enter is OK, with
// the item picked.
TEST_P(EnterOnAList, PicksTheItemInTheOpenListFirst) {
    const auto& c = GetParam();
    pb::window& w = make(c.window, c.g, c.t);
    pb::dropdownlist* list = c.list(w);
    std::string list_text;
    bool open_after_pick = false;
    run(w, c.parm, [&] {
        ASSERT_TRUE(list->hasFocus());
        ASSERT_TRUE(press("F4"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }, limit_ms))
            << "the list never opened";
        ASSERT_TRUE(press(c.move));
        ASSERT_TRUE(press(c.enter));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->view()->isVisible(); }, limit_ms))
            << "the list never closed";
        list_text = list->Text();
        open_after_pick = !w.is_closed();
        EXPECT_EQ(pressed, strings{});
        ASSERT_TRUE(press(c.enter));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.is_closed(); }, limit_ms));
    });
    EXPECT_EQ(list_text, c.picked);
    EXPECT_TRUE(open_after_pick) << "Enter in the open list closed the window";
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(pressed, strings{"OK"});
    expect_ok_result(c, w, c.picked);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, EnterOnAList,
    ::testing::Values(
        x_case{"SerialPortSettings", window_kind::comport, 1, 0, 0,
               [](pb::window& w) { return as<w_comport>(w).ddlb_comport; }, "Down", "COM2"},
        x_case{"ChangeStatus", window_kind::addnode, 405, 20, 1,
               [](pb::window& w) { return as<w_addnode>(w).ddlb_status; }, "Up", "ON"},
        x_case{"SelectorConfiguration", window_kind::config_kyv, 0, 0, 0,
               [](pb::window& w) { return as<w_config_kyv>(w).ddlb_operationmode; }, "Down",
               "FSK Control & Manual"},
        x_case{"SerialPortSettingsKeypadEnter", window_kind::comport, 1, 0, 0,
               [](pb::window& w) { return as<w_comport>(w).ddlb_comport; }, "Down", "COM2",
               "KP_Enter"},
        x_case{"ChangeStatusKeypadEnter", window_kind::addnode, 405, 20, 1,
               [](pb::window& w) { return as<w_addnode>(w).ddlb_status; }, "Up", "ON", "KP_Enter"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
