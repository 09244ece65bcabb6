#include "app/equipment_menu.h"
#include "equipment/w_addnode.h"
#include "equipment/w_deletenode.h"
#include "main_frame_fixture.h"
#include "platform/profile.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The database's refusals reach the operator: the switch is on from the start, and the menu
// shows it and switches it.
TEST_F(MainFrame, DatabaseErrorsShownFromTheStartAndSwitchedInTheMenu) {
    EXPECT_TRUE(db.messageactivestatus());
    emit frame->m_settings->aboutToShow();
    EXPECT_TRUE(frame->m_messages->isCheckable());
    EXPECT_TRUE(frame->m_messages->isChecked());
    frame->m_messages->trigger();
    EXPECT_FALSE(db.messageactivestatus());
    EXPECT_FALSE(frame->m_messages->isChecked());
    db.messageactive(true);
    emit frame->m_settings->aboutToShow();
    EXPECT_TRUE(frame->m_messages->isChecked());
}

// An editing window's OK that the database refuses: what the window showed when it ran.
struct refusal {
    bool open_after_ok = false;
    std::vector<pb::message_box> boxes;
};

// Opens the editing window on the input in `mode`, lets `edit` change it, presses OK, notes what
// happened and cancels the window when it stayed open.
refusal press_ok(tapmanager::w_main_frame& frame, pb::recording_message_service& messages,
                 long_t input, long_t mode, std::function<void(w_addnode&)> edit) {
    refusal seen;
    frame.tv_selectitem(input);
    messages.shown.clear();
    QTimer::singleShot(0, [&] {
        auto* w = dynamic_cast<w_addnode*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        if (edit) edit(*w);
        w->cb_ok->click();
        seen.open_after_ok = !w->is_closed() && w->isVisible();
        seen.boxes = messages.shown;
        if (!w->is_closed()) w->cb_cancel->click();
    });
    tapmanager::open_addnode(frame, mode);
    return seen;
}

void expect_database_box(const refusal& seen, const char* operation) {
    EXPECT_TRUE(seen.open_after_ok);
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].title, std::string("DataBase:  ") + operation);
    EXPECT_EQ(seen.boxes[0].text.rfind("ERROR(", 0), 0u) << seen.boxes[0].text;
    EXPECT_GT(seen.boxes[0].text.size(), std::string("ERROR(0) ").size()) << "the database's text";
}

TEST_F(MainFrame, AddInputOnAKeyThatExistsShowsTheDatabaseErrorAndStaysOpen) {
    const auto seen = press_ok(*frame, net.messages, item(20, 5), 201, {});
    expect_database_box(seen, "ModifyTapData");
    EXPECT_EQ(rows("sys_group_no = 20 AND sys_tap_no = 5"), "1");
    EXPECT_EQ(children(item(10, 3), false).size(), 32u) << "no second node";
}

// A selector input without sub-inputs: where its deletion would remove nothing, the operator is
// told so; the edit window deletes it itself while unconnected inputs are hidden.
TEST_F(MainFrame, DeletingASelectorInputThatWouldRemoveNothingIsTold) {
    const std::string edit_window = "Nothing was deleted: while unconnected inputs are shown, a "
                                    "selector input stays, only its sub-inputs are deleted, and it "
                                    "has none";
    const std::string confirmation =
        "Nothing was deleted: a selector input stays, only its sub-inputs are deleted, and it has "
        "none";
    struct {
        const char* name;
        bool confirmation_window;
        bool show_unconnected;
        long t;                  // of group 10, a port without sub-inputs
        const std::string* told; // none: the input is deleted
    } const cases[] = {
        {"edit window, unconnected inputs shown", false, true, 4, &edit_window},
        {"edit window, unconnected inputs hidden", false, false, 5, nullptr},
        {"confirmation, unconnected inputs shown", true, true, 6, &confirmation},
        {"confirmation, unconnected inputs hidden", true, false, 7, &confirmation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long_t port = item(10, c.t);
        ASSERT_GE(port, 1);
        ASSERT_TRUE(children(port, true).empty());
        showunconnectedinput = c.show_unconnected;
        refusal seen;
        if (c.confirmation_window) {
            frame->tv_selectitem(port);
            net.messages.shown.clear();
            QTimer::singleShot(0, [&] {
                auto* w = dynamic_cast<w_deletenode*>(QApplication::activeModalWidget());
                ASSERT_NE(w, nullptr);
                w->cb_ok->click();
                seen.open_after_ok = !w->is_closed();
                seen.boxes = net.messages.shown;
                if (!w->is_closed()) w->cb_cancel->click();
            });
            tapmanager::open_deletenode(*frame);
        } else {
            seen = press_ok(*frame, net.messages, port, 4, {});
        }
        const std::string where = "sys_group_no = 10 AND sys_tap_no = " + std::to_string(c.t);
        if (c.told) {
            ASSERT_EQ(seen.boxes.size(), 1u);
            EXPECT_EQ(seen.boxes[0].text, *c.told);
            EXPECT_EQ(seen.open_after_ok, !c.confirmation_window);
            EXPECT_EQ(rows(where), "1");
            EXPECT_EQ(item(10, c.t), port);
        } else {
            EXPECT_TRUE(seen.boxes.empty());
            EXPECT_EQ(rows(where), "0");
            EXPECT_LT(item(10, c.t), 1);
        }
    }
}

// A database that takes no writes: a file opened read-only, a server database that is.
class ReadOnlyDatabase : public MainFrame {
  protected:
    void SetUp() override {
        if (current_backend() == backend::sqlite) {
            std::ofstream(scratch_dir() + "/odbc.ini", std::ios::app)
                << "[kyvreadonly]\nDriver=SQLite3\nDatabase=file:" << scratch_dir()
                << "/network.db?mode=ro\n";
            pb::SetProfileString(net.ini_path(), "Database", "Database", "kyvreadonly");
        } else {
            net.sql().exec("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET "
                           "default_transaction_read_only = on', current_database()); END $$");
        }
        MainFrame::SetUp();
    }
};

TEST_F(ReadOnlyDatabase, ModifyInputShowsTheDatabaseErrorAndStaysOpen) {
    const auto seen = press_ok(*frame, net.messages, item(20, 5), 3, [](w_addnode& w) {
        w.sle_alias->setFocus();
        w.sle_alias->selectAll();
        QTest::keyClicks(w.sle_alias, "Renamed");
        emit w.sle_alias->editingFinished(); // the operator leaves the edit
    });
    expect_database_box(seen, "ModifyTapData");
    EXPECT_EQ(rows("sys_alias1 = 'Renamed'"), "0");
    EXPECT_NE(data(item(20, 5)).client_alias, "Renamed");
}

} // namespace
