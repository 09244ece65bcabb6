#include "app/equipment_menu.h"
#include "app/w_main_frame.h"
#include "communication/globals.h"
#include "configuration/w_period.h"
#include "equipment/w_addnode.h"
#include "equipment/w_deletenode.h"
#include "killed_action.h"
#include "platform/globals.h"
#include "platform/profile.h"
#include "row_holder.h"
#include "tabulon/globals.h"
#include "test_network.h"
#include "widgets/window_units.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace testing_support;
using pb::long_t;
using tabulon::tap_data;

namespace {

// The main window over a fresh network of the test's own (the demo network when none given).
class MainFrame : public ::testing::Test {
  protected:
    explicit MainFrame(const std::optional<std::string>& data = std::nullopt) : net(data) {}

    void SetUp() override {
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        gestion_base = &db;
        applicationcurrenttap = tap_data{};
        applicationcurrentitem = 0;
        scanning_started = false;
        frame = std::make_unique<tapmanager::w_main_frame>();
    }
    void TearDown() override {
        frame.reset();
        gestion_base = nullptr;
        scanning_started = false;
        db.closedatabase();
    }

    long_t item(long g, long t) { return frame->tv_finditem(g, t); }
    tap_data data(long_t handle) {
        tap_data tap;
        tap.client_alias = "untouched";
        frame->tv_gettapdata(handle, tap);
        return tap;
    }
    std::vector<long_t> children(long_t handle, bool all) {
        pb::array<long_t> handles;
        long_t n = frame->tv_getchildrentapitems(handle, handles, all);
        std::vector<long_t> out;
        for (long_t i = 1; i <= n; ++i)
            out.push_back(handles[i]);
        return out;
    }
    std::vector<std::pair<long, long>> keys(const std::vector<long_t>& handles) {
        std::vector<std::pair<long, long>> out;
        for (long_t h : handles) {
            auto tap = data(h);
            out.emplace_back(tap.group_no.value_or(-1), tap.tap_no.value_or(-1));
        }
        return out;
    }
    std::string rows(const std::string& where) {
        return net.sql().value("SELECT COUNT(*) FROM system_vmx WHERE " + where).value_or("?");
    }
    long_t selected() {
        auto* item = frame->tv_treeview->currentItem();
        return item ? static_cast<long_t>(item->data(0, Qt::UserRole).toLongLong()) : 0;
    }

    test_network net;
    tabulon::db_adressable db;
    std::unique_ptr<tapmanager::w_main_frame> frame;
};

std::string row(long g, long t, const std::string& type, long pg, long pt) {
    return "INSERT INTO system_vmx (sys_group_no, sys_tap_no, sys_alias1, equipment_type, "
           "parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no) VALUES (" +
           std::to_string(g) + ", " + std::to_string(t) + ", 'n" + std::to_string(g) + "_" +
           std::to_string(t) + "', '" + type + "', " + std::to_string(pg) + ", " +
           std::to_string(pt) + ");\n";
}

TEST_F(MainFrame, IsTheMainWindowWhileItLives) {
    EXPECT_EQ(&pb::main_window(), frame.get());
    frame.reset();
    EXPECT_EQ(w_main_frame, nullptr);
}

TEST_F(MainFrame, TreeFollowsTheStoredParents) {
    EXPECT_EQ(frame->tv_treeview->topLevelItemCount(), 1);
    EXPECT_EQ(item(0, 0), frame->root_item());
    EXPECT_EQ(data(frame->root_item()).client_alias, "Network");
    EXPECT_EQ(keys(children(0, false)), (std::vector<std::pair<long, long>>{{1, 1}, {1, 2}}));
    EXPECT_EQ(children(0, true).size(), 69u);
    auto under_10_3 = keys(children(item(10, 3), false));
    ASSERT_EQ(under_10_3.size(), 32u);
    EXPECT_EQ(under_10_3.front(), (std::pair<long, long>{20, 1}));
    EXPECT_EQ(under_10_3.back(), (std::pair<long, long>{20, 32}));
    auto tap = data(item(20, 5));
    EXPECT_EQ(tap.tree_item, item(20, 5));
    EXPECT_TRUE(tap.from_database);
    EXPECT_EQ(tap.status, "ON");
}

class BrokenParents : public MainFrame {
  protected:
    BrokenParents()
        : MainFrame(row(0, 0, "root", 1, 1) + row(1, 1, "jex", 0, 0) + row(2, 1, "qvm", 3, 1) +
                    row(3, 1, "qvm", 2, 1) + row(4, 1, "qvm", 4, 1) + row(5, 1, "qvm", 9, 9) +
                    row(6, 1, "qvm", 5, 1) + row(7, 1, "qvm", 1, 1)) {}
};

// The keys under an item of the tree view, as shown, in order.
std::vector<std::pair<long, long>> shown_keys(QTreeWidgetItem* item) {
    std::vector<std::pair<long, long>> out;
    out.reserve(item->childCount());
    for (int i = 0; i < item->childCount(); ++i)
        out.emplace_back(item->child(i)->text(1).toLong(), item->child(i)->text(2).toLong());
    return out;
}

// A cycle, an input that is its own parent and inputs whose parent is missing are not reachable
// from the root, and the root stored under one of its own inputs is still the root: building
// ends, nothing shows twice, and the inputs that the root does not reach are shown apart, the
// children of missing parents first, then one of each cycle in row order.
TEST_F(BrokenParents, InputsTheRootDoesNotReachAreShownApartOnce) {
    EXPECT_EQ(keys(children(0, true)), (std::vector<std::pair<long, long>>{{1, 1}, {7, 1}}));
    ASSERT_EQ(frame->tv_treeview->topLevelItemCount(), 2);
    QTreeWidgetItem* apart = frame->tv_treeview->topLevelItem(1);
    EXPECT_EQ(apart, frame->unconnected_item());
    EXPECT_EQ(apart->text(0), "Inputs not connected to the root");
    EXPECT_FALSE(apart->isHidden());
    EXPECT_EQ(shown_keys(apart), (std::vector<std::pair<long, long>>{{5, 1}, {2, 1}, {4, 1}}));
    EXPECT_EQ(keys(children(item(5, 1), true)), (std::vector<std::pair<long, long>>{{6, 1}}));
    EXPECT_EQ(keys(children(item(2, 1), true)), (std::vector<std::pair<long, long>>{{3, 1}}));
    for (auto [g, t] : std::vector<std::pair<long, long>>{{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}) {
        const long_t h = item(g, t);
        ASSERT_GE(h, 1) << g << "," << t;
        EXPECT_EQ(data(h).group_no, g);
        EXPECT_TRUE(data(h).from_database);
    }
}

// The node of its own is no input: nothing takes it for one, and nothing of the input menu is
// offered on it.
TEST_F(BrokenParents, NodeApartIsNoInput) {
    QTreeWidgetItem* apart = frame->unconnected_item();
    ASSERT_NE(apart, nullptr);
    frame->tv_treeview->setCurrentItem(apart);
    EXPECT_EQ(applicationcurrentitem, -1);
    EXPECT_EQ(applicationcurrenttap, tap_data{});
    EXPECT_FALSE(frame->m_input->menuAction()->isEnabled());
    const auto h = static_cast<long_t>(apart->data(0, Qt::UserRole).toLongLong());
    EXPECT_EQ(data(h).client_alias, "untouched");
    pb::array<long_t> handles;
    EXPECT_LT(frame->tv_getchildrentapitems(h, handles, true), 1);
    EXPECT_LT(frame->tv_deletetap(h, false), 1);
    EXPECT_EQ(rows("1=1"), "8");
    for (const long_t null_key :
         {frame->tv_finditem(std::nullopt, std::nullopt), frame->tv_finditem(-1, -1)})
        EXPECT_LT(null_key, 1);

    frame->tv_selectitem(item(6, 1));
    EXPECT_EQ(selected(), item(6, 1));
    EXPECT_EQ(applicationcurrenttap.group_no, 6);
    EXPECT_TRUE(frame->m_input->menuAction()->isEnabled());
}

// Inputs apart are deleted like any other, with the inputs under them; the node goes with the
// last of them.
TEST_F(BrokenParents, InputsApartCanBeDeleted) {
    frame->tv_selectitem(item(6, 1));
    EXPECT_EQ(frame->tv_deletetap(item(5, 1), false), 1);
    EXPECT_EQ(rows("sys_group_no IN (5, 6)"), "0");
    EXPECT_LT(item(6, 1), 1);
    EXPECT_EQ(frame->tv_treeview->currentItem(), frame->unconnected_item());
    EXPECT_EQ(frame->tv_deletetap(item(2, 1), false), 1);
    EXPECT_EQ(rows("sys_group_no IN (2, 3)"), "0");
    EXPECT_EQ(frame->tv_deletetap(item(4, 1), false), 1);
    EXPECT_EQ(rows("1=1"), "3");
    EXPECT_TRUE(frame->unconnected_item()->isHidden());
    EXPECT_EQ(selected(), frame->root_item());
    EXPECT_EQ(keys(children(0, true)), (std::vector<std::pair<long, long>>{{1, 1}, {7, 1}}));
}

// The menu item shows the switch and switches it; inserting a selector switches it on.
TEST_F(BrokenParents, MenuSwitchesTheInputsApart) {
    EXPECT_TRUE(showunconnectedinput) << "on from the start";
    frame->m_settings->aboutToShow();
    EXPECT_TRUE(frame->m_unconnected->isChecked());
    frame->tv_treeview->setCurrentItem(frame->unconnected_item()->child(0));
    frame->m_unconnected->trigger();
    EXPECT_FALSE(showunconnectedinput);
    EXPECT_FALSE(frame->m_unconnected->isChecked());
    EXPECT_TRUE(frame->unconnected_item()->isHidden());
    EXPECT_EQ(selected(), frame->root_item()) << "the selection leaves what is hidden";
    EXPECT_GE(item(5, 1), 1) << "hidden, still found";
    frame->tv_selectitem(item(6, 1));
    EXPECT_EQ(selected(), item(6, 1));
    EXPECT_TRUE(showunconnectedinput) << "an input is selected where it is seen";
    EXPECT_FALSE(frame->unconnected_item()->isHidden());
    frame->m_unconnected->trigger();
    EXPECT_TRUE(frame->unconnected_item()->isHidden());
    showunconnectedinput = true;
    frame->show_unconnected();
    EXPECT_FALSE(frame->unconnected_item()->isHidden());
    frame->m_settings->aboutToShow();
    EXPECT_TRUE(frame->m_unconnected->isChecked());
}

class RootOnly : public MainFrame {
  protected:
    RootOnly() : MainFrame(row(0, 0, "root", 0, 0)) {}
};

TEST_F(RootOnly, RootWithoutChildrenAnswersBelowOne) {
    pb::array<long_t> handles;
    EXPECT_LT(frame->tv_getchildrentapitems(0, handles, true), 1);
    EXPECT_EQ(applicationcurrentitem, frame->root_item());
}

class NoRoot : public MainFrame {
  protected:
    NoRoot() : MainFrame(row(1, 1, "jex", 0, 0)) {}
};

TEST_F(NoRoot, TreeStillHasARootForTheInputsUnderIt) {
    EXPECT_EQ(item(0, 0), frame->root_item());
    EXPECT_FALSE(data(frame->root_item()).from_database);
    EXPECT_EQ(keys(children(0, true)), (std::vector<std::pair<long, long>>{{1, 1}}));
}

TEST_F(MainFrame, FindItemAnswers) {
    struct find_case {
        const char* name;
        pb::nlong group, tap;
        bool found;
    };
    const find_case cases[] = {
        {"input", 20L, 5L, true},
        {"root", 0L, 0L, true},
        {"absent input", 20L, 33L, false},
        {"group in use, tap 0", 10L, 0L, true},
        {"group not in use, tap 0", 99L, 0L, false},
        {"null group", std::nullopt, 1L, false},
        {"null tap", 20L, std::nullopt, false},
    };
    for (const auto& c : cases) {
        long_t h = frame->tv_finditem(c.group, c.tap);
        if (!c.found) {
            EXPECT_LT(h, 1) << c.name;
            continue;
        }
        ASSERT_GE(h, 1) << c.name;
        EXPECT_EQ(data(h).group_no, c.group) << c.name;
        if (*c.tap != 0) {
            EXPECT_EQ(data(h).tap_no, c.tap) << c.name;
        }
    }
}

TEST_F(MainFrame, AbsentHandlesChangeNothing) {
    const long_t absent[] = {-1, 9999};
    for (long_t h : absent) {
        EXPECT_EQ(data(h).client_alias, "untouched") << h;
        tap_data tap;
        tap.group_no = 50;
        frame->tv_settapdata(h, tap);
        EXPECT_LT(item(50, 0), 1) << h;
        EXPECT_LT(frame->tv_insertitem(h, tap), 1) << h;
        EXPECT_LT(item(50, 0), 1) << h;
        EXPECT_LT(frame->tv_deletetap(h, false), 1) << h;
        pb::array<long_t> handles;
        EXPECT_LT(frame->tv_getchildrentapitems(h, handles, true), 1) << h;
        EXPECT_EQ(frame->tv_getkyvtap(h, handles), 0) << h;
        frame->tv_expanditem(h);
        frame->tv_selectitem(h);
    }
    EXPECT_EQ(data(0).client_alias, "untouched");
    EXPECT_EQ(children(0, true).size(), 69u);
    EXPECT_EQ(rows("1=1"), "70");
}

TEST_F(MainFrame, InsertedNodesGetNewHandlesUnderTheirParent) {
    tap_data tap;
    tap.group_no = 40;
    tap.tap_no = 1;
    tap.client_alias = "Hall1";
    const long_t under_root = frame->tv_insertitem(0, tap);
    tap.tap_no = 2;
    const long_t under_10_3 = frame->tv_insertitem(item(10, 3), tap);
    ASSERT_GE(under_root, 1);
    ASSERT_GE(under_10_3, 1);
    EXPECT_NE(under_root, under_10_3);
    EXPECT_EQ(item(40, 1), under_root);
    EXPECT_EQ(item(40, 2), under_10_3);
    EXPECT_GE(item(40, 0), 1);
    EXPECT_EQ(data(under_root).tree_item, under_root);
    EXPECT_EQ(children(0, false).back(), under_root);
    EXPECT_EQ(children(item(10, 3), false).back(), under_10_3);
    EXPECT_EQ(rows("sys_group_no = 40"), "0");
    // Handles stay with their node: other nodes' handles do not move.
    EXPECT_EQ(data(item(20, 5)).tree_item, item(20, 5));
}

TEST_F(MainFrame, SetTapDataReplacesTheRecordAndItsKey) {
    const long_t h = item(20, 5);
    auto tap = data(h);
    tap.tap_no = 40;
    tap.client_alias = "Renamed";
    tap.tree_item = 12345;
    frame->tv_settapdata(h, tap);
    EXPECT_LT(item(20, 5), 1);
    EXPECT_EQ(item(20, 40), h);
    auto stored = data(h);
    EXPECT_EQ(stored.client_alias, "Renamed");
    EXPECT_EQ(stored.tree_item, h);
    EXPECT_EQ(frame->tv_treeview->currentItem()->text(0), "Network");
}

TEST_F(MainFrame, SelectionKeepsTheGlobalsOnTheSelectedInput) {
    EXPECT_EQ(applicationcurrentitem, frame->root_item());
    EXPECT_EQ(applicationcurrenttap.equipment_type, "root");

    const long_t h = item(20, 5);
    frame->tv_selectitem(h);
    EXPECT_EQ(selected(), h);
    EXPECT_EQ(applicationcurrentitem, h);
    EXPECT_EQ(applicationcurrenttap, data(h));

    auto tap = data(h);
    tap.status = "OFF";
    frame->tv_settapdata(h, tap);
    EXPECT_EQ(applicationcurrenttap.status, "OFF");

    // The operator's click goes the same way.
    const long_t other = item(1, 2);
    frame->tv_treeview->setCurrentItem(frame->tv_treeview->topLevelItem(0)->child(1));
    EXPECT_EQ(applicationcurrentitem, other);

    for (long_t none : {0, -1, 9999}) {
        frame->tv_selectitem(none);
        EXPECT_EQ(applicationcurrentitem, other) << none;
    }
}

struct delete_case {
    const char* name;
    bool childonly;
};

void PrintTo(const delete_case& c, std::ostream* os) {
    *os << c.name;
}

class DeleteTap : public MainFrame, public ::testing::WithParamInterface<delete_case> {};

TEST_P(DeleteTap, RemovesTheSubInputsFromDatabaseAndTree) {
    const bool childonly = GetParam().childonly;
    frame->tv_selectitem(item(20, 5));
    const long_t h = item(10, 3);
    EXPECT_EQ(frame->tv_deletetap(h, childonly), 1);
    EXPECT_EQ(rows("sys_group_no = 20"), "0");
    EXPECT_EQ(rows("sys_group_no = 10 AND sys_tap_no = 3"), childonly ? "1" : "0");
    EXPECT_EQ(rows("1=1"), childonly ? "38" : "37");
    EXPECT_LT(item(20, 0), 1);
    EXPECT_EQ(item(10, 3) >= 1, childonly);
    EXPECT_EQ(children(0, true).size(), childonly ? 37u : 36u);
    // The selection moves up to the nearest input that is left.
    const long_t left = childonly ? h : item(2, 1);
    EXPECT_EQ(selected(), left);
    EXPECT_EQ(applicationcurrentitem, left);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteTap,
                         ::testing::Values(delete_case{"InputAndSubInputs", false},
                                           delete_case{"SubInputsOnly", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MainFrame, DeleteTapLeavesTheRootAndTreeOnlyInputsRows) {
    EXPECT_LT(frame->tv_deletetap(frame->root_item(), false), 1);
    EXPECT_EQ(rows("1=1"), "70");
    EXPECT_EQ(item(0, 0), frame->root_item());

    // A node that the tree alone holds, with the key of a stored input elsewhere.
    tap_data tap = data(item(20, 5));
    tap.from_database = false;
    const long_t only_in_tree = frame->tv_insertitem(item(1, 2), tap);
    EXPECT_EQ(frame->tv_deletetap(only_in_tree, false), 1);
    EXPECT_EQ(rows("sys_group_no = 20 AND sys_tap_no = 5"), "1");
    EXPECT_GE(item(20, 5), 1);
}

// A subtree goes as one transaction: one row that cannot be deleted keeps all of them, in the
// table, in memory and in the tree, with one message.
TEST_F(MainFrame, ARefusedRowKeepsTheWholeSubtree) {
    // Another program changed one sub-input: its delete is refused.
    net.sql().exec("UPDATE system_vmx SET sys_alias1 = 'changed' WHERE sys_group_no = 20 AND "
                   "sys_tap_no = 1");
    net.messages.shown.clear();
    const long_t h = item(10, 3);
    EXPECT_LT(frame->tv_deletetap(h, false), 1);
    EXPECT_EQ(rows("sys_group_no = 10 AND sys_tap_no = 3"), "1");
    EXPECT_EQ(rows("sys_group_no = 20"), "32");
    EXPECT_EQ(item(10, 3), h);
    EXPECT_EQ(children(h, true).size(), 32u);
    tap_data port;
    EXPECT_EQ(db.gettapdata(20, 32, port), 1) << "memory shows what the table holds";
    EXPECT_EQ(db.gds_system_vmx->deletedcount(), 0);
    ASSERT_EQ(net.messages.shown.size(), 1u);
    EXPECT_EQ(net.messages.shown.back().text, "Update not accepted by the database");
}

// Another connection holds a row of the subtree: nothing is deleted, with one message.
TEST_F(MainFrame, ALockOnOneRowKeepsTheWholeSubtree) {
    auto holder = std::make_unique<row_holder>(net.connection_string(), 20, 17);
    db.messageactive(true);
    net.messages.shown.clear();
    const long_t h = item(10, 3);
    EXPECT_LT(frame->tv_deletetap(h, false), 1);
    holder.reset();
    EXPECT_EQ(net.messages.shown.size(), 1u);
    EXPECT_EQ(rows("sys_group_no = 20 OR (sys_group_no = 10 AND sys_tap_no = 3)"), "33");
    EXPECT_EQ(item(10, 3), h);
    EXPECT_EQ(children(h, true).size(), 32u);
    tap_data port;
    EXPECT_EQ(db.gettapdata(20, 1, port), 1) << "memory shows what the table holds";
    EXPECT_EQ(db.gds_system_vmx->deletedcount(), 0);

    EXPECT_EQ(frame->tv_deletetap(h, false), 1) << sqlca.SQLErrText;
    EXPECT_EQ(rows("sys_group_no = 20 OR (sys_group_no = 10 AND sys_tap_no = 3)"), "0");
    EXPECT_LT(item(20, 1), 1);
}

// The pointer turns into the hourglass once for the whole deletion, not once per row.
TEST_F(MainFrame, OneWaitForTheWholeSubtree) {
    int begun = 0, ended = 0;
    pb::set_database_wait_hook([&](bool waiting) { ++(waiting ? begun : ended); });
    EXPECT_EQ(frame->tv_deletetap(item(10, 3), false), 1) << sqlca.SQLErrText;
    pb::set_database_wait_hook({});
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(rows("sys_group_no = 20"), "0");
}

// The child's half: the window on the parent's network deletes (10,3) with its 32 ports and
// dies when its first wait for the database ends. No network of its own, whose data sources
// would hide the parent's.
TEST(MainFrameChild, DISABLED_DeleteAndDie) {
    if (!killed_action_ini()) GTEST_SKIP() << "run by a killed-action test only";
    inifile = killed_action_ini();
    tabulon::db_adressable base;
    ASSERT_EQ(base.opendatabase(), 1) << sqlca.SQLErrText;
    gestion_base = &base;
    tapmanager::w_main_frame frame;
    kill_when_a_wait_ends();
    frame.tv_deletetap(frame.tv_finditem(10, 3), false);
    _exit(0);
}

TEST_F(MainFrame, AProcessKilledWhileDeletingLeavesAllOrNothing) {
    db.closedatabase();
    const int ended = run_killed_action("MainFrameChild.DISABLED_DeleteAndDie", net.ini_path());
    EXPECT_TRUE(WIFSIGNALED(ended) || (WIFEXITED(ended) && WEXITSTATUS(ended) == 0)) << ended;
    const auto left = rows("sys_group_no = 20 OR (sys_group_no = 10 AND sys_tap_no = 3)");
    EXPECT_TRUE(left == "0" || left == "33") << left << " of 33 rows left";
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
}

TEST_F(MainFrame, KyvTapGivesTheInputsOfTheSameSelector) {
    pb::array<long_t> handles;
    ASSERT_EQ(frame->tv_getkyvtap(item(20, 5), handles), 32);
    for (long_t i = 1; i <= 32; ++i)
        EXPECT_EQ(handles[i], item(20, i)) << i;
    EXPECT_EQ(frame->tv_getkyvtap(item(1, 1), handles), 0) << "an analyser";
    EXPECT_EQ(frame->tv_getkyvtap(item(30, 1), handles), 0) << "other equipment";
    EXPECT_EQ(handles[1], item(20, 1));
}

TEST_F(MainFrame, ChildrenListKeepsPositionsBehindTheCount) {
    pb::array<long_t> handles{99, 99, 99};
    EXPECT_EQ(frame->tv_getchildrentapitems(0, handles, false), 2);
    EXPECT_EQ(handles[3], 99);
    EXPECT_EQ(frame->tv_getchildrentapitems(item(20, 5), handles, true), 0);
    EXPECT_EQ(handles[1], item(1, 1));
    EXPECT_EQ(keys(children(item(11, 2), true)), (std::vector<std::pair<long, long>>{{30, 1}}));
}

TEST_F(MainFrame, ExpandItemShowsTheNode) {
    const long_t h = item(10, 3);
    frame->tv_expanditem(h);
    auto* node = frame->tv_treeview->topLevelItem(0)->child(0)->child(0)->child(2);
    ASSERT_EQ(node->text(1), "10");
    EXPECT_TRUE(node->isExpanded());
    EXPECT_TRUE(node->parent()->isExpanded());
}

TEST_F(MainFrame, TimerStartsOnlyWhileScanning) {
    scanning_period = 1.5;
    frame->timerstart();
    EXPECT_FALSE(frame->scan_timer.isActive());
    scanning_started = true;
    frame->timerstart();
    EXPECT_TRUE(frame->scan_timer.isActive());
    EXPECT_EQ(frame->scan_timer.interval(), 1500);

    // The period window restarts the running scan at the new period.
    w_period w(frame.get());
    w.open_event();
    w.sle_period->setText("250");
    w.sle_period_modified();
    w.cb_ok_clicked();
    EXPECT_EQ(frame->scan_timer.interval(), 250);
}

TEST_F(MainFrame, PositionAndSizeInWindowUnits) {
    frame->setGeometry(70, 100, 700, 500);
    EXPECT_EQ(frame->width_units(), pb::PixelsToUnits(frame->frameGeometry().width(), pb::axis::x));
    EXPECT_EQ(frame->height_units(),
              pb::PixelsToUnits(frame->frameGeometry().height(), pb::axis::y));
    EXPECT_EQ(frame->x_units(), pb::PixelsToUnits(frame->frameGeometry().x(), pb::axis::x));
    EXPECT_EQ(frame->y_units(), pb::PixelsToUnits(frame->frameGeometry().y(), pb::axis::y));
    EXPECT_GE(frame->width_units(), 3200);
}

TEST_F(MainFrame, MenusSwitchTheModes) {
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
        return menu->menuAction();
    }
};

// The root takes new inputs under it; what would rewrite or delete it is not offered there.
TEST_P(InputMenuOnTheRoot, OffersOnlyWhatTakesTheRootAsTheParent) {
    const auto& c = GetParam();
    QAction* a = action(c.path);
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
        std::string name;
        for (char ch : std::string(param_info.param.path))
            if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
        return name;
    });

// What the window shows and answers, against the rows of the database and against itself: every
// stored input once under its stored parent, every item made with its record's texts and, once
// its children are made, all of them in order; an item whose children are not made yet is closed
// and offers to open while it has any.
class TreeAgainstTheDatabase : public MainFrame {
  protected:
    using key = std::pair<long, long>;
    struct stored {
        key parent;
        std::string alias, status;
        bool operator==(const stored&) const = default;
    };

    std::map<key, stored> database_rows() {
        std::map<key, stored> out;
        for (const auto& r : net.sql().rows("SELECT sys_group_no, sys_tap_no, "
                                            "parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no, "
                                            "sys_alias1, sys_status FROM system_vmx")) {
            auto number = [](const std::optional<std::string>& v) { return std::stol(*v); };
            const key k{number(r[0]), number(r[1])};
            if (k != key{0, 0})
                out[k] = {{number(r[2]), number(r[3])}, r[4].value_or(""), r[5].value_or("")};
        }
        return out;
    }
    std::map<key, stored> tree_rows() {
        std::map<key, stored> out;
        for (long_t h : children(0, true)) {
            const auto tap = data(h);
            const auto above = data(parent_of(h));
            out[{*tap.group_no, *tap.tap_no}] = {{*above.group_no, *above.tap_no},
                                                 tap.client_alias.value_or(""),
                                                 tap.status.value_or("")};
        }
        return out;
    }
    long_t parent_of(long_t h) {
        std::vector<long_t> pending{0};
        while (!pending.empty()) {
            const long_t at = pending.back();
            pending.pop_back();
            for (long_t c : children(at, false)) {
                if (c == h) return at == 0 ? frame->root_item() : at;
                pending.push_back(c);
            }
        }
        return -1;
    }
    QTreeWidgetItem* item_of(long_t h) {
        std::vector<QTreeWidgetItem*> pending{frame->tv_treeview->topLevelItem(0)};
        while (!pending.empty()) {
            auto* at = pending.back();
            pending.pop_back();
            if (at->data(0, Qt::UserRole).toLongLong() == h) return at;
            for (int i = 0; i < at->childCount(); ++i)
                pending.push_back(at->child(i));
        }
        return nullptr;
    }
    void expect_view_matches_tree() {
        ASSERT_EQ(frame->tv_treeview->topLevelItemCount(), 1);
        std::vector<QTreeWidgetItem*> pending{frame->tv_treeview->topLevelItem(0)};
        while (!pending.empty()) {
            auto* item = pending.back();
            pending.pop_back();
            const auto h = static_cast<long_t>(item->data(0, Qt::UserRole).toLongLong());
            const auto tap = data(h);
            ASSERT_NE(tap.client_alias, "untouched") << "an item of a removed node " << h;
            EXPECT_EQ(item->text(0).toStdString(), tap.client_alias.value_or("")) << h;
            EXPECT_EQ(item->text(1).toStdString(), std::to_string(*tap.group_no)) << h;
            EXPECT_EQ(item->text(2).toStdString(), std::to_string(*tap.tap_no)) << h;
            EXPECT_EQ(item->text(4).toStdString(), tap.status.value_or("")) << h;
            const auto below = children(h == frame->root_item() ? 0 : h, false);
            std::vector<long_t> shown;
            for (int i = 0; i < item->childCount(); ++i) {
                shown.push_back(
                    static_cast<long_t>(item->child(i)->data(0, Qt::UserRole).toLongLong()));
                pending.push_back(item->child(i));
            }
            if (shown.empty() && !below.empty()) {
                EXPECT_FALSE(item->isExpanded()) << h;
                EXPECT_EQ(item->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator) << h;
            } else {
                EXPECT_EQ(shown, below) << h;
            }
        }
    }
    void expand_all() {
        for (long_t h : children(0, true))
            frame->tv_expanditem(h);
    }
    tap_data new_input(long g, long t, long pg, long pt) {
        tap_data tap;
        tap.group_no = g;
        tap.tap_no = t;
        tap.parent_group_no = pg;
        tap.parent_tap_no = pt;
        tap.client_alias = "New";
        tap.equipment_type = "qvm";
        tap.status = "ON";
        tap.changed = true;
        return tap;
    }
};

class TreeOperations;

struct tree_case {
    const char* name;
    std::function<void(TreeOperations&)> act;
};

void PrintTo(const tree_case& c, std::ostream* os) {
    *os << c.name;
}

class TreeOperations : public TreeAgainstTheDatabase,
                       public ::testing::WithParamInterface<tree_case> {
  public:
    using TreeAgainstTheDatabase::children;
    using TreeAgainstTheDatabase::data;
    using TreeAgainstTheDatabase::db;
    using TreeAgainstTheDatabase::frame;
    using TreeAgainstTheDatabase::item;
    using TreeAgainstTheDatabase::item_of;
    using TreeAgainstTheDatabase::new_input;
    using TreeAgainstTheDatabase::selected;
};

// Each operation as an editing window makes it, on inputs that the window has not shown: the
// tree answers as the database holds, at once and after everything is opened.
TEST_P(TreeOperations, KeepTheTreeAsTheDatabaseHoldsIt) {
    ASSERT_EQ(tree_rows(), database_rows());
    GetParam().act(*this);
    EXPECT_EQ(tree_rows(), database_rows());
    expect_view_matches_tree();
    expand_all();
    EXPECT_EQ(tree_rows(), database_rows());
    expect_view_matches_tree();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeOperations,
    ::testing::Values(
        tree_case{"InsertUnderANodeNeverShown",
                  [](TreeOperations& fixture) {
                      const long_t parent = fixture.item(20, 5);
                      ASSERT_EQ(fixture.item_of(parent), nullptr);
                      auto tap = fixture.new_input(40, 1, 20, 5);
                      ASSERT_EQ(fixture.db.inserttap(tap), 1);
                      const long_t h = fixture.frame->tv_insertitem(parent, tap);
                      ASSERT_GE(h, 1);
                      EXPECT_EQ(fixture.item(40, 1), h);
                      EXPECT_EQ(fixture.children(parent, false), std::vector<long_t>{h});
                      EXPECT_EQ(fixture.item_of(h), nullptr);
                      fixture.frame->tv_selectitem(h);
                      ASSERT_NE(fixture.item_of(h), nullptr);
                      EXPECT_EQ(fixture.item_of(h)->text(0), "New");
                      EXPECT_EQ(fixture.selected(), h);
                  }},
        tree_case{"SetDataOfAHiddenInput",
                  [](TreeOperations& fixture) {
                      const long_t h = fixture.item(20, 7);
                      ASSERT_EQ(fixture.item_of(h), nullptr);
                      auto tap = fixture.data(h);
                      tap.client_alias = "Renamed";
                      tap.status = "ON";
                      tap.changed = true;
                      ASSERT_EQ(fixture.db.settap(tap), 1);
                      fixture.frame->tv_settapdata(h, tap);
                      EXPECT_EQ(fixture.data(h).client_alias, "Renamed");
                      EXPECT_EQ(fixture.frame->switched.size(), 1u);
                      fixture.frame->tv_expanditem(fixture.item(10, 3));
                      ASSERT_NE(fixture.item_of(h), nullptr);
                      EXPECT_EQ(fixture.item_of(h)->text(0), "Renamed");
                      EXPECT_EQ(fixture.item_of(h)->text(4), "ON");
                  }},
        tree_case{"DeleteASubtreePartlyShown",
                  [](TreeOperations& fixture) {
                      // The path to one selector port is shown, its neighbours are not.
                      fixture.frame->tv_selectitem(fixture.item(20, 5));
                      ASSERT_NE(fixture.item_of(fixture.item(10, 3)), nullptr);
                      ASSERT_EQ(fixture.item_of(fixture.item(20, 5))->childCount(), 0);
                      const long_t module = fixture.item(2, 1);
                      EXPECT_EQ(fixture.frame->tv_deletetap(module, false), 1);
                      EXPECT_LT(fixture.item(2, 1), 1);
                      EXPECT_LT(fixture.item(10, 0), 1);
                      EXPECT_LT(fixture.item(20, 0), 1);
                      EXPECT_EQ(fixture.selected(), fixture.item(1, 1));
                      EXPECT_EQ(applicationcurrentitem, fixture.item(1, 1));
                      EXPECT_TRUE(fixture.children(fixture.item(1, 1), true).empty());
                  }},
        tree_case{"FindAnInputNeverShown",
                  [](TreeOperations& fixture) {
                      const long_t h = fixture.item(20, 17);
                      ASSERT_GE(h, 1);
                      EXPECT_EQ(fixture.item_of(h), nullptr);
                      tap_data stored;
                      ASSERT_EQ(fixture.db.gettapdata(20, 17, stored), 1);
                      stored.tree_item = h;
                      EXPECT_EQ(fixture.data(h), stored);
                      pb::array<long_t> port;
                      EXPECT_EQ(fixture.frame->tv_getkyvtap(h, port), 32);
                      EXPECT_EQ(port[17], h);
                      EXPECT_EQ(fixture.item_of(h), nullptr) << "answering shows nothing";
                  }},
        tree_case{"ExpandAfterChanges",
                  [](TreeOperations& fixture) {
                      const long_t port = fixture.item(20, 9);
                      auto tap = fixture.new_input(41, 1, 20, 9);
                      ASSERT_EQ(fixture.db.inserttap(tap), 1);
                      const long_t added = fixture.frame->tv_insertitem(port, tap);
                      auto renamed = fixture.data(port);
                      renamed.client_alias = "Port nine";
                      renamed.changed = true;
                      ASSERT_EQ(fixture.db.settap(renamed), 1);
                      fixture.frame->tv_settapdata(port, renamed);
                      EXPECT_EQ(fixture.frame->tv_deletetap(fixture.item(20, 10), false), 1);
                      ASSERT_EQ(fixture.item_of(port), nullptr);
                      fixture.frame->tv_expanditem(port);
                      ASSERT_NE(fixture.item_of(port), nullptr);
                      EXPECT_TRUE(fixture.item_of(port)->isExpanded());
                      EXPECT_EQ(fixture.item_of(port)->text(0), "Port nine");
                      ASSERT_EQ(fixture.item_of(port)->childCount(), 1);
                      EXPECT_EQ(fixture.item_of(port)->child(0)->data(0, Qt::UserRole).toLongLong(),
                                added);
                      EXPECT_EQ(fixture.item_of(fixture.item(10, 3))->childCount(), 31);
                  }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The handles that the editing windows hold, under random inserts, changes, deletions, openings
// and selections: each keeps naming its node, a removed one names nothing, and the tree and
// its view answer as a plain model of it does.
TEST_F(TreeAgainstTheDatabase, HandlesKeepTheirMeaningUnderRandomOperations) {
    struct model_node {
        long_t parent;
        std::vector<long_t> children;
        tap_data tap;
    };
    std::map<long_t, model_node> model;
    const long_t root = frame->root_item();
    model[root] = {0, {}, data(root)};
    for (long_t h : children(0, true)) {
        model[h].tap = data(h);
        for (long_t c : children(h, false))
            model[c].parent = h;
    }
    for (long_t h : children(0, false))
        model[h].parent = root;
    for (auto& [h, n] : model)
        n.children = children(h == root ? 0 : h, false);
    long_t highest = model.rbegin()->first;

    auto below = [&](long_t h) {
        std::vector<long_t> out, pending{h};
        while (!pending.empty()) {
            const long_t at = pending.back();
            pending.pop_back();
            const auto& c = model[at].children;
            for (auto it = c.rbegin(); it != c.rend(); ++it)
                pending.push_back(*it);
            if (at != h) out.push_back(at);
        }
        return out;
    };
    auto forget = [&](long_t h) {
        for (long_t c : below(h))
            model.erase(c);
        std::erase(model[model[h].parent].children, h);
        model.erase(h);
    };

    std::mt19937 rng(current_backend() == backend::sqlite ? 11 : 12);
    auto any = [&]() -> long_t {
        if (rng() % 8 == 0) return static_cast<long_t>(rng() % (highest + 3)) - 1;
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        return it->first;
    };
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const long_t h = any();
        const bool live = model.count(h) > 0;
        switch (rng() % 6) {
        case 0: {
            auto tap = new_input(50 + long(rng() % 3), 1 + long(rng() % 4), 0, 0);
            const long_t added = frame->tv_insertitem(h, tap);
            const long_t parent = h == 0 ? root : h;
            if (!model.count(parent)) {
                EXPECT_LT(added, 1);
                break;
            }
            ASSERT_GT(added, highest);
            highest = added;
            tap.tree_item = added;
            model[added] = {parent, {}, tap};
            model[parent].children.push_back(added);
            break;
        }
        case 1: {
            if (!live) break;
            auto tap = model[h].tap;
            tap.client_alias = "changed " + std::to_string(step);
            if (rng() % 3 == 0) tap.tap_no = 1 + long(rng() % 4);
            frame->tv_settapdata(h, tap);
            tap.tree_item = h;
            model[h].tap = tap;
            break;
        }
        case 2: {
            // Inputs that only the tree holds, so that the rows stay as they are.
            if (!live || h == root || model[h].tap.from_database) break;
            bool stored_below = false;
            for (long_t c : below(h))
                stored_below = stored_below || model[c].tap.from_database;
            if (stored_below) break;
            EXPECT_EQ(frame->tv_deletetap(h, false), 1);
            forget(h);
            break;
        }
        case 3:
            frame->tv_expanditem(h);
            break;
        default: {
            const long_t before = applicationcurrentitem;
            frame->tv_selectitem(h);
            EXPECT_EQ(applicationcurrentitem, live ? h : before);
            if (live) {
                EXPECT_EQ(selected(), h);
            }
        }
        }

        for (long_t at = -1; at <= highest + 1; ++at) {
            const auto it = model.find(at);
            const auto got = data(at);
            if (it == model.end()) {
                ASSERT_EQ(got.client_alias, "untouched") << at;
                continue;
            }
            ASSERT_EQ(got, it->second.tap) << at;
            ASSERT_EQ(children(at == root ? 0 : at, false), it->second.children) << at;
            ASSERT_EQ(children(at == root ? 0 : at, true), below(at)) << at;
            const long_t found = item(*got.group_no, *got.tap_no);
            long_t first = 0;
            for (const auto& [m, n] : model)
                if (n.tap.group_no == got.group_no && n.tap.tap_no == got.tap_no) {
                    first = m;
                    break;
                }
            ASSERT_EQ(found, first) << at;
        }
        expect_view_matches_tree();
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(rows("1=1"), "70");
}

} // namespace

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
