#include "killed_action.h"
#include "main_frame_fixture.h"
#include "row_holder.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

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

} // namespace
