/*
 * Checks that Return and keypad Enter press each window's default button whichever control has the
 * focus. A focused Cancel presses itself, and the notes edit takes Enter as a line break. Enter in
 * an open drop-down list picks the item and leaves the window open. Each test queues its actions
 * with a zero-delay QTimer, then opens the window with pb::OpenWithParm. The actions run while
 * that call is under way and close the window if it is still open, so the call returns and the
 * results gathered in captured variables are checked afterwards.
 */
#include "enter_key_fixture.h"

#include "configuration/w_comport.h"
#include "configuration/w_externalsync.h"
#include "configuration/w_period.h"
#include "equipment/w_addnode.h"
#include "equipment/w_config_kyv.h"
#include "equipment/w_deletenode.h"
#include "platform/conversions.h"
#include "platform/globals.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <ostream>

using strings = std::vector<std::string>;

namespace {

// How the operator gives the control the focus.
enum class reach {
    opening, // the window opens with the focus there
    tab,     // Tab from the control that has the focus until it comes
    click,   // a click on it (a control that Tab does not reach)
};

// One row of the EnterKey table: the window, how it is opened, the control to focus, how to reach
// it and what Enter must do.
struct enter_case {
    const char* name;
    window_kind window;
    double parm; // the opening number
    long g, t;   // the selected input of the editing windows
    // Finds the control in the made window; a plain function, so rows stay aggregates.
    QWidget* (*control)(pb::window&);
    reach how;
    const char* pressed; // the button that Enter clicks; "" for none
    bool closes;
    void (*prepare)(pb::window&) = nullptr; // what the operator does first
};

void PrintTo(const enter_case& c, std::ostream* os) {
    *os << c.name;
}

class EnterKey : public enter_key_test, public ::testing::WithParamInterface<enter_case> {
  protected:
    // The focus moved to the case's control, the key pressed there: what it clicked and
    // whether the window closed.
    void press_in(Qt::Key key, Qt::KeyboardModifiers modifiers);
};

// Moves the focus as the operator would; false when the control never gets it.
bool give_focus(QWidget* control, reach how) {
    // Tab is sent to whichever widget has the focus at the time, so each press moves on from the
    // previous one.
    switch (how) {
    case reach::opening:
        break;
    case reach::tab:
        // At most 20 presses, so a control outside the Tab chain ends the loop, and the function
        // returns false.
        for (int i = 0; i < 20 && !control->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        break;
    case reach::click:
        QTest::mouseClick(control, Qt::LeftButton);
        break;
    }
    return control->hasFocus();
}

void EnterKey::press_in(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const auto& c = GetParam();
    pb::window& w = make(c.window, c.g, c.t);
    // ASSERT inside the lambda returns only from the lambda, so these flags carry what happened
    // out of it; ran shows it ran at all.
    bool ran = false, closed = false, notes = false;
    QString typed_notes;
    auto act = [&] {
        ran = true;
        w.activateWindow();
        // Key events go to the active window, so the keys are sent only once it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        if (c.prepare) c.prepare(w);
        QWidget* control = c.control(w);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(give_focus(control, c.how)) << "the control never had the focus";
        // After give_focus the focus widget is the case's control, or the widget the window opened
        // with.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        // Read right after the key, before the timer closes the window itself.
        closed = w.is_closed();
        // Only the notes edit keeps its text, which must then hold the line break Enter typed.
        if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
            notes = true;
            typed_notes = edit->toPlainText();
        }
    };
    // Zero delay runs the actions from the event loop that OpenWithParm runs. Closing afterwards
    // lets OpenWithParm return when Enter left the window open.
    QTimer::singleShot(0, &w, [&] {
        act();
        if (!w.is_closed()) w.Close();
    });
    pb::OpenWithParm(w, c.parm);
    ASSERT_TRUE(ran);
    // An empty pressed text means no button may have been clicked at all.
    EXPECT_EQ(pressed, *c.pressed ? strings{c.pressed} : strings{});
    EXPECT_EQ(closed, c.closes);
    if (notes) {
        EXPECT_TRUE(typed_notes.contains('\n')) << "the notes take Enter as a line break";
    }
}

TEST_P(EnterKey, PressesTheDefaultButtonWhateverControlHasTheFocus) {
    press_in(Qt::Key_Return, Qt::NoModifier);
}

// The Enter key of the keypad does what Return does.
TEST_P(EnterKey, KeypadEnterDoesAsReturn) {
    press_in(Qt::Key_Enter, Qt::KeypadModifier);
}

// The widget that has the focus once the window is active; the deletenode row uses it for the
// button that starts with the focus.
QWidget* opening_focus(pb::window&) {
    return QApplication::focusWidget();
}

// Group 1, which a new selector is given, belongs to an analyser in the demo network.
void type_a_free_group(pb::window& w) {
    // All the text is selected first so that typing 41 replaces the group number instead of adding
    // to it.
    auto* group = as<w_addnode>(w).sle_group;
    group->setFocus(Qt::TabFocusReason);
    group->selectAll();
    QTest::keyClicks(group, "41");
}

// NOLINTNEXTLINE(bugprone-macro-parentheses): a member name cannot stand in parentheses
#define CONTROL(type, member) [](pb::window& w) -> QWidget* { return as<type>(w).member; }

INSTANTIATE_TEST_SUITE_P(
    Windows, EnterKey,
    ::testing::Values(
        enter_case{"ComportOpensOnThePortList", window_kind::comport, 1, 0, 0,
                   CONTROL(w_comport, ddlb_comport), reach::opening, "OK", true},
        enter_case{"ComportBaudRateList", window_kind::comport, 2, 0, 0,
                   CONTROL(w_comport, ddlb_baudrate), reach::tab, "OK", true},
        enter_case{"ComportStopBitsList", window_kind::comport, 3, 0, 0,
                   CONTROL(w_comport, ddlb_stopbits), reach::tab, "OK", true},
        enter_case{"ComportTimeOutEdit", window_kind::comport, 1, 0, 0,
                   CONTROL(w_comport, sle_timeout), reach::tab, "OK", true},
        enter_case{"ComportFocusedCancelPressesItself", window_kind::comport, 1, 0, 0,
                   CONTROL(w_comport, cb_cancel), reach::tab, "Cancel", true},
        enter_case{"PeriodEdit", window_kind::period, 0, 0, 0, CONTROL(w_period, sle_period),
                   reach::opening, "OK", true},
        enter_case{"ExternalSyncDelayEdit", window_kind::externalsync, 0, 0, 0,
                   CONTROL(w_externalsync, sle_triggerdelay), reach::tab, "OK", true},
        enter_case{"ExternalSyncRadioButton", window_kind::externalsync, 0, 0, 0,
                   CONTROL(w_externalsync, rb_fallingedge), reach::click, "OK", true},
        enter_case{"AddnodeTypeList", window_kind::addnode, 207, 10, 1,
                   CONTROL(w_addnode, ddlb_equipment_type), reach::opening, "OK", true},
        enter_case{"AddnodeControlList", window_kind::addnode, 207, 10, 1,
                   CONTROL(w_addnode, ddlb_control), reach::tab, "OK", true},
        enter_case{"AddnodeStatusList", window_kind::addnode, 405, 20, 1,
                   CONTROL(w_addnode, ddlb_status), reach::opening, "OK", true},
        enter_case{"AddnodeGroupEdit", window_kind::addnode, 206, 3, 1,
                   CONTROL(w_addnode, sle_group), reach::tab, "OK", true, type_a_free_group},
        enter_case{"AddnodeConnectAllCheckBox", window_kind::addnode, 206, 3, 1,
                   CONTROL(w_addnode, cbx_connect), reach::tab, "OK", true, type_a_free_group},
        enter_case{"AddnodeNameEdit", window_kind::addnode, 403, 30, 1,
                   CONTROL(w_addnode, sle_alias), reach::tab, "OK", true},
        enter_case{"AddnodeNotesTakeALineBreak", window_kind::addnode, 403, 30, 1,
                   CONTROL(w_addnode, mle_notes), reach::tab, "", false},
        enter_case{"AddnodeFocusedCancelPressesItself", window_kind::addnode, 403, 30, 1,
                   CONTROL(w_addnode, cb_cancel), reach::tab, "Cancel", true},
        enter_case{"ConfigKyvOpensOnTheModeList", window_kind::config_kyv, 0, 0, 0,
                   CONTROL(w_config_kyv, ddlb_operationmode), reach::opening, "OK", true},
        enter_case{"ConfigKyvTapsList", window_kind::config_kyv, 0, 0, 0,
                   CONTROL(w_config_kyv, ddlb_taps), reach::tab, "OK", true},
        enter_case{"ConfigKyvGroupEdit", window_kind::config_kyv, 0, 0, 0,
                   CONTROL(w_config_kyv, sle_group), reach::tab, "OK", true},
        enter_case{"DeleteNodeOpensOnItsDefaultNo", window_kind::deletenode, 0, 30, 1,
                   opening_focus, reach::opening, "No", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

#undef CONTROL

// An open list takes Enter in its drop-down part: the item is picked and the window stays.
TEST_F(enter_key_test, EnterInAnOpenListPicksTheItemAndLeavesTheWindowOpen) {
    // The port list has the focus when the window opens with 1, so it is not focused here.
    auto& w = as<w_comport>(make(window_kind::comport, 0, 0));
    std::string picked;
    bool closed = true;
    auto act = [&] {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_TRUE(w.ddlb_comport->hasFocus());
        w.ddlb_comport->showPopup();
        // A null popup means showPopup opened nothing, and the keys below would go nowhere.
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QWidget* items = w.ddlb_comport->view();
        // The keys go to the list's view, which handles them while the popup is open.
        QTest::keyClick(items, Qt::Key_Down);
        QTest::keyClick(items, Qt::Key_Return);
        EXPECT_FALSE(popup->isVisible());
        // Read inside the actions, while the window still exists and before the timer closes it.
        picked = w.com_port;
        closed = w.is_closed();
    };
    QTimer::singleShot(0, &w, [&] {
        act();
        if (!w.is_closed()) w.Close();
    });
    pb::OpenWithParm(w, 1);
    EXPECT_EQ(picked, "COM2");
    EXPECT_FALSE(closed);
    EXPECT_EQ(pressed, strings{});
}

// One row of the EnterInAnOpenList table. list is a pointer to a member of w_comport, so one table
// covers the port list and the baud-rate list. stored reads the value the window kept.
struct open_list_case {
    const char* name;
    pb::dropdownlist* w_comport::*list;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* current; // the item the list opens at
    const char* picked;  // the next one, which Down and then the key pick
    std::string (*stored)(const w_comport&);
};

void PrintTo(const open_list_case& c, std::ostream* os) {
    *os << c.name;
}

class EnterInAnOpenList : public enter_key_test,
                          public ::testing::WithParamInterface<open_list_case> {};

// The open list shows its current item, Down moves on from it, and Enter, on the keyboard or the
// keypad, picks the item there: the list closes and the window stays open.
TEST_P(EnterInAnOpenList, DownAndEnterPickTheItemAfterTheCurrentOne) {
    const auto& c = GetParam();
    auto& w = as<w_comport>(make(window_kind::comport, 0, 0));
    pb::dropdownlist* list = w.*c.list;
    std::string opened_at, picked, stored;
    bool in_sight = false, closed = true;
    auto act = [&] {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // Focused here since only the port list has the focus at opening; the baud-rate list must
        // get it first.
        list->setFocus(Qt::TabFocusReason);
        list->showPopup();
        QAbstractItemView* items = list->view();
        ASSERT_TRUE(items->isVisible());
        opened_at = items->currentIndex().data().toString().toStdString();
        // True when the current item's rectangle lies inside the view's visible area, that is, the
        // open list scrolled to it.
        in_sight = items->viewport()->rect().contains(items->visualRect(items->currentIndex()));
        QTest::keyClick(items, Qt::Key_Down);
        QTest::keyClick(items, c.key, c.modifiers);
        EXPECT_FALSE(items->isVisible());
        picked = list->Text();
        stored = c.stored(w);
        closed = w.is_closed();
    };
    QTimer::singleShot(0, &w, [&] {
        act();
        if (!w.is_closed()) w.Close();
    });
    pb::OpenWithParm(w, 1);
    EXPECT_EQ(opened_at, c.current);
    EXPECT_TRUE(in_sight) << "the current item is out of sight in the open list";
    EXPECT_EQ(picked, c.picked);
    EXPECT_EQ(stored, c.picked);
    EXPECT_FALSE(closed);
    EXPECT_EQ(pressed, strings{});
}

// The port name the window keeps once an item is picked.
std::string stored_port(const w_comport& w) {
    return w.com_port;
}

// baud_rate is a number, so it is turned into text to be compared with the list's item.
std::string stored_rate(const w_comport& w) {
    return pb::String(w.baud_rate);
}

// Each list is tried with both Return and keypad Enter; Down from the item the list opens at picks
// the one after it.
INSTANTIATE_TEST_SUITE_P(
    Lists, EnterInAnOpenList,
    ::testing::Values(open_list_case{"PortReturn", &w_comport::ddlb_comport, Qt::Key_Return,
                                     Qt::NoModifier, "COM1", "COM2", stored_port},
                      open_list_case{"PortKeypadEnter", &w_comport::ddlb_comport, Qt::Key_Enter,
                                     Qt::KeypadModifier, "COM1", "COM2", stored_port},
                      // 19200 lies below the items that the open list has room for.
                      open_list_case{"BaudRateReturn", &w_comport::ddlb_baudrate, Qt::Key_Return,
                                     Qt::NoModifier, "19200", "38400", stored_rate},
                      open_list_case{"BaudRateKeypadEnter", &w_comport::ddlb_baudrate,
                                     Qt::Key_Enter, Qt::KeypadModifier, "19200", "38400",
                                     stored_rate}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
