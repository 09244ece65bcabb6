/*
 * Opens the program's windows over a real database connection and a main frame with input (10, 3)
 * selected, then checks which control holds the keyboard focus once each window is shown and
 * active. SetUp and TearDown set and clear the shared globals (gestion_base, the current tap and
 * item, the pointer) around every test, so tests do not see each other's state. when_shown queues
 * the check on the window's own event loop, opens the window, and makes sure the check really ran.
 * A parameterized suite checks the first focused control for each window, and three further tests
 * check what the Down key does and that the wait window focuses nothing.
 */
#include "about/w_about.h"
#include "about/w_welcome.h"
#include "app/w_main_frame.h"
#include "communication/w_delay.h"
#include "configuration/w_comport.h"
#include "configuration/w_download.h"
#include "configuration/w_externalsync.h"
#include "configuration/w_period.h"
#include "equipment/w_addnode.h"
#include "equipment/w_config_kyv.h"
#include "equipment/w_deletenode.h"
#include "platform/globals.h"
#include "tabulon/globals.h"
#include "test_network.h"
#include "widgets/pointer.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

using tabulon::tap_data;

namespace {

// Every window of the system opened as the main program opens it, over the main window and the
// demo network, with the input (10, 3) selected.
class WindowFocus : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test needs the database, so a failed open stops the test here and prints the SQL
        // error text.
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        gestion_base = &db;
        debug_active = false;
        connection_mode = 0;
        // The frame is built only after gestion_base points at db and the flags are set, so it is
        // created with these globals already in place.
        frame = std::make_unique<tapmanager::w_main_frame>();
        frame->tv_selectitem(frame->tv_finditem(10, 3));
    }
    void TearDown() override {
        // The frame goes first, while gestion_base still points at db; the database is closed only
        // at the very end.
        frame.reset();
        gestion_base = nullptr;
        applicationcurrenttap = tap_data{};
        applicationcurrentitem = 0;
        pb::SetPointer(pb::pointer::Arrow);
        db.closedatabase();
    }

    // Opens the window with the parameter and runs the check once it shows and is active.
    void when_shown(pb::window& w, std::optional<double> parm, std::function<void()> check) {
        bool ran = false;
        // The check is queued two event-loop turns ahead, with the window as context object, so Qt
        // drops it if the window is destroyed first, and it runs only once Open has handed control
        // back to the loop.
        QTimer::singleShot(0, &w, [&] {
            QTimer::singleShot(0, &w, [&] {
                QApplication::setActiveWindow(&w);
                ran = true;
                check();
                // Closes the window after the check unless it is already hidden or closed, so it
                // does not stay open.
                if (w.isVisible() && !w.is_closed()) w.Close();
            });
        });
        if (parm)
            pb::OpenWithParm(w, *parm);
        else
            pb::Open(w);
        // Only a non-modal window needs this wait of up to 5000 ms; for a modal one the check must
        // already have run by the time Open returns, which the next line verifies.
        if (!w.isModal()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
        }
        EXPECT_TRUE(ran) << "the window never showed";
    }

    testing_support::test_network net;
    tabulon::db_adressable db;
    std::unique_ptr<tapmanager::w_main_frame> frame;
};

// The control that has the focus when the window opens: the one with the lowest Tab number that
// can take it; none where the window has no Tab stop.
struct focus_case {
    const char* name;
    std::function<std::unique_ptr<pb::window>()> make;
    std::optional<double> parm;
    // The function must read a member of the same class that make builds, because control() casts
    // the window to that class.
    std::function<QWidget*(pb::window&)> first; // null: no control of the window
};

// gtest uses this to print a case by its name in failure messages.
void PrintTo(const focus_case& c, std::ostream* os) {
    *os << c.name;
}

template <class W> std::function<std::unique_ptr<pb::window>()> make() {
    return [] { return std::make_unique<W>(); };
}

template <class W, class C> std::function<QWidget*(pb::window&)> control(C* W::*member) {
    // The static_cast assumes the window really is a W; a case that pairs make<X> with a member of
    // another class would read the wrong object.
    return [member](pb::window& w) -> QWidget* { return static_cast<W&>(w).*member; };
}

class FirstFocus : public WindowFocus, public ::testing::WithParamInterface<focus_case> {};

TEST_P(FirstFocus, IsOnTheLowestTabNumber) {
    const auto& c = GetParam();
    auto w = c.make();
    when_shown(*w, c.parm, [&] {
        QWidget* expected = c.first ? c.first(*w) : nullptr;
        QWidget* focused = QApplication::focusWidget();
        if (!expected) {
            // With no expected control, the test accepts no focus at all, focus on the window
            // itself, or a widget that takes no Tab focus.
            EXPECT_TRUE(focused == nullptr || focused == w.get() ||
                        !(focused->focusPolicy() & Qt::TabFocus))
                << focused->metaObject()->className();
            return;
        }
        ASSERT_NE(focused, nullptr);
        // A list takes the focus through its text part.
        EXPECT_TRUE(focused == expected || focused->parentWidget() == expected)
            << "focus on a " << focused->metaObject()->className() << " at " << focused->x() << ","
            << focused->y();
    });
}

// Each case's name becomes its test name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Windows, FirstFocus,
    ::testing::Values(
        focus_case{"ComportSelectorLine", make<w_comport>(), 1, control(&w_comport::ddlb_comport)},
        focus_case{"ComportControlUnitLine", make<w_comport>(), 2,
                   control(&w_comport::ddlb_comport)},
        focus_case{"ComportConfigurationPort", make<w_comport>(), 3,
                   control(&w_comport::ddlb_comport)},
        focus_case{"Period", make<w_period>(), std::nullopt, control(&w_period::sle_period)},
        focus_case{"ExternalSync", make<w_externalsync>(), std::nullopt,
                   control(&w_externalsync::cb_ok)},
        focus_case{"Download", make<w_download>(), std::nullopt, nullptr},
        focus_case{"About", make<w_about>(), std::nullopt, control(&w_about::pb_about)},
        focus_case{"Welcome", make<w_welcome>(), std::nullopt, nullptr},
        focus_case{"ConfigKyv", make<w_config_kyv>(), std::nullopt,
                   control(&w_config_kyv::ddlb_operationmode)},
        focus_case{"DeleteNode", make<w_deletenode>(), std::nullopt,
                   control(&w_deletenode::cb_cancel)},
        focus_case{"AddInput", make<w_addnode>(), 401, control(&w_addnode::ddlb_equipment_type)},
        focus_case{"InstallInput", make<w_addnode>(), 202,
                   control(&w_addnode::ddlb_equipment_type)},
        // The lists are disabled here: the first edit, display-only, has the focus.
        focus_case{"ModifyInput", make<w_addnode>(), 3, control(&w_addnode::sle_group)},
        focus_case{"DeleteInput", make<w_addnode>(), 4, control(&w_addnode::sle_group)},
        focus_case{"ChangeStatus", make<w_addnode>(), 5, control(&w_addnode::ddlb_status)},
        focus_case{"InsertEquipment", make<w_addnode>(), 206,
                   control(&w_addnode::ddlb_equipment_type)},
        focus_case{"ModifyEquipment", make<w_addnode>(), 207,
                   control(&w_addnode::ddlb_equipment_type)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// What the operator meets: Down at once changes the list that has the focus.
TEST_F(WindowFocus, DownChangesThePortAtOnce) {
    w_comport w;
    when_shown(w, 1, [&] {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // The key goes to whatever has the focus, so this also relies on the list being focused
        // when the window opens.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(w.ddlb_comport->Text(), "COM2");
        // Both the shown text and the window's com_port must change on the key press alone, with
        // no confirmation.
        EXPECT_EQ(w.com_port, "COM2");
    });
}

TEST_F(WindowFocus, DownChangesTheControlModeAtOnce) {
    w_config_kyv w;
    when_shown(w, std::nullopt, [&] {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(w.ddlb_operationmode->Text(), "FSK Control & Manual");
        EXPECT_EQ(w.fonction_type, 3);
    });
}

// The wait window has no control that takes the focus.
TEST_F(WindowFocus, DelayWindowFocusesNoControl) {
    w_delay w;
    // The delay window is opened directly, not through when_shown, and shown and activated by
    // hand.
    ASSERT_TRUE(w.open_event(5));
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_NE(QApplication::focusWidget(), w.st_delay);
    // Stops the window before the test ends.
    w.stop();
}

} // namespace
