/*
 * Tests the main window's scan timer, its size in window units and the menus that switch modes,
 * open lines and act on the tree's root. Each test runs on the MainFrame fixture's fresh window
 * and database. Most tests set the globals they read first and restore those they change.
 * InputMenuOnTheRoot walks an Input menu path to its action and checks that the action is enabled
 * on the root only when it takes the root as a parent.
 */
#include "app/equipment_menu.h"
#include "communication/globals.h"
#include "configuration/w_period.h"
#include "main_frame_fixture.h"
#include "platform/profile.h"
#include "widgets/window_units.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

TEST_F(MainFrame, TimerStartsOnlyWhileScanning) {
    scanning_period = 1.5;
    frame->timerstart();
    // scanning_started is still false, so timerstart leaves the timer stopped.
    EXPECT_FALSE(frame->scan_timer.isActive());
    scanning_started = true;
    frame->timerstart();
    EXPECT_TRUE(frame->scan_timer.isActive());
    // A period of 1.5 gives 1500, so scanning_period is multiplied by 1000 for the interval.
    EXPECT_EQ(frame->scan_timer.interval(), 1500);

    // The period window restarts the running scan at the new period.
    w_period w(frame.get());
    w.open_event();
    // Typing 250 gives an interval of 250, so the window's field is in the timer's own unit.
    w.sle_period->setText("250");
    w.sle_period_modified();
    w.cb_ok_clicked();
    EXPECT_EQ(frame->scan_timer.interval(), 250);
}

TEST_F(MainFrame, PositionAndSizeInWindowUnits) {
    frame->setGeometry(70, 100, 700, 500);
    // Compared with frameGeometry, which includes the window frame, rather than with geometry.
    EXPECT_EQ(frame->width_units(), pb::PixelsToUnits(frame->frameGeometry().width(), pb::axis::x));
    EXPECT_EQ(frame->height_units(),
              pb::PixelsToUnits(frame->frameGeometry().height(), pb::axis::y));
    EXPECT_EQ(frame->x_units(), pb::PixelsToUnits(frame->frameGeometry().x(), pb::axis::x));
    EXPECT_EQ(frame->y_units(), pb::PixelsToUnits(frame->frameGeometry().y(), pb::axis::y));
    // A lower bound for 700 pixels wide, independent of the exact conversion.
    EXPECT_GE(frame->width_units(), 3200);
}

TEST_F(MainFrame, MenusSwitchTheModes) {
    // Both start false so each trigger toggles from a known state. The third trigger turns fsk
    // mode off again, and serial-port mode is reset at the end.
    fsk_mode_active = false;
    serialport_mode_active = false;
    frame->m_fsk_mode->trigger();
    EXPECT_TRUE(fsk_mode_active);
    frame->m_serialport_mode->trigger();
    EXPECT_TRUE(serialport_mode_active);
    frame->m_fsk_mode->trigger();
    EXPECT_FALSE(fsk_mode_active);
    serialport_mode_active = false;
}

TEST_F(MainFrame, LineItemsGoToTheMainProgramsLines) {
    nrvx_dll nrvx;
    kyv_dll kyv;
    nrvxport = &nrvx;
    kyvport = &kyv;
    // aboutToShow refreshes the items. With both lines closed, only the open items are enabled.
    emit frame->m_lines->aboutToShow();
    EXPECT_TRUE(frame->m_open_nrvx->isEnabled());
    EXPECT_FALSE(frame->m_close_nrvx->isEnabled());
    EXPECT_TRUE(frame->m_open_kyv->isEnabled());
    EXPECT_FALSE(frame->m_close_kyv->isEnabled());

    // Without an INI file the line refuses to open and says so.
    frame->m_open_kyv->trigger();
    ASSERT_FALSE(net.messages.shown.empty());
    EXPECT_EQ(net.messages.shown.back().title, "KYV serial port");
    EXPECT_FALSE(kyv.is_opened());

    // A serial-link library that cannot be bound stops the item's event, reported.
    setenv("VAXEL9_LIBRARY", (scratch_dir() + "/no-such-library.so").c_str(), 1);
    nrvx.filename = net.ini_path();
    frame->m_open_nrvx->trigger();
    unsetenv("VAXEL9_LIBRARY");
    EXPECT_EQ(net.messages.shown.back().title, "Application Execution Error");
    EXPECT_FALSE(nrvx.is_opened());

    // With no line objects installed, all four items are disabled.
    nrvxport = nullptr;
    kyvport = nullptr;
    emit frame->m_lines->aboutToShow();
    for (auto* action :
         {frame->m_open_nrvx, frame->m_close_nrvx, frame->m_open_kyv, frame->m_close_kyv})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
}

struct root_item_case {
    const char* path; // the menu item under "Input", a submenu's item after a slash
    bool on_root;
};

void PrintTo(const root_item_case& c, std::ostream* os) {
    *os << c.path;
}

class InputMenuOnTheRoot : public MainFrame, public ::testing::WithParamInterface<root_item_case> {
  protected:
    // Each part before a slash is looked up as a submenu. For example, "Add Input/Spectrum
    // Analyser..." finds "Add Input" in m_input, then the item in its menu.
    QAction* action(const std::string& path) {
        QMenu* menu = frame->m_input;
        std::string rest = path;
        for (auto slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
            menu = find(menu, rest.substr(0, slash))->menu();
            rest = rest.substr(slash + 1);
        }
        return find(menu, rest);
    }
    QAction* find(QMenu* menu, const std::string& text) {
        for (QAction* a : menu->actions())
            if (a->text().toStdString() == text) return a;
        ADD_FAILURE() << "no menu item " << text;
        // After recording the failure, it returns the menu's own action so callers never get null.
        return menu->menuAction();
    }
};

// The root takes new inputs under it; what would rewrite or delete it is not offered there.
TEST_P(InputMenuOnTheRoot, OffersOnlyWhatTakesTheRootAsTheParent) {
    const auto& c = GetParam();
    QAction* a = action(c.path);
    // Clearing first makes the next setCurrentItem a real change, so the window reacts to the root
    // being selected.
    frame->tv_treeview->setCurrentItem(nullptr);
    frame->tv_treeview->setCurrentItem(frame->tv_treeview->topLevelItem(0));
    ASSERT_EQ(applicationcurrentitem, frame->root_item());
    EXPECT_EQ(a->isEnabled(), c.on_root);
    frame->tv_selectitem(item(10, 3));
    ASSERT_EQ(applicationcurrentitem, item(10, 3));
    EXPECT_TRUE(a->isEnabled()) << "on any other input";
    frame->tv_selectitem(frame->root_item());
    EXPECT_EQ(a->isEnabled(), c.on_root) << "back on the root";
}

INSTANTIATE_TEST_SUITE_P(
    Menus, InputMenuOnTheRoot,
    ::testing::Values(root_item_case{"Add Input/Spectrum Analyser...", true},
                      root_item_case{"Add Input/Any Equipment...", true},
                      root_item_case{"Install Input/Test Point Selector...", true},
                      root_item_case{"Install Input/Quivera Module...", true},
                      root_item_case{"Modify Input...", false},
                      root_item_case{"Delete Input...", false},
                      root_item_case{"Delete Input in the Edit Window...", false},
                      root_item_case{"Change Status...", false},
                      root_item_case{"Insert Equipment...", true},
                      root_item_case{"Modify Equipment...", false},
                      root_item_case{"Configure Selector...", true}),
    [](const auto& param_info) {
        // Test names may only hold letters, digits and underscores, so "Add Input/Spectrum
        // Analyser..." becomes "AddInputSpectrumAnalyser".
        std::string name;
        for (char ch : std::string(param_info.param.path))
            if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
        return name;
    });

} // namespace
