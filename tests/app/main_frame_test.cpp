/*
 * Checks the main window's tree of inputs against the network loaded by the MainFrame fixture. It
 * covers five things: the window is the main window while it lives; items follow the stored
 * parents; lookups by group and tap number; handles no node holds are ignored; and the selection
 * globals applicationcurrentitem and applicationcurrenttap follow the selected node. Handles are
 * long_t values, and a result below 1 means no node. Handle 0 names the root when inserting or
 * listing children, while selecting 0 changes nothing. RootOnly and NoRoot pass their own rows to
 * the MainFrame constructor to build a lone root and a network without a root row.
 */
#include "main_frame_fixture.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST_F(MainFrame, IsTheMainWindowWhileItLives) {
    EXPECT_EQ(&pb::main_window(), frame.get());
    frame.reset();
    // Destroying the window clears the global w_main_frame, so nothing keeps a dangling pointer to
    // it.
    EXPECT_EQ(w_main_frame, nullptr);
}

TEST_F(MainFrame, TreeFollowsTheStoredParents) {
    EXPECT_EQ(frame->tv_treeview->topLevelItemCount(), 1);
    EXPECT_EQ(item(0, 0), frame->root_item());
    EXPECT_EQ(data(frame->root_item()).client_alias, "Network");
    // The root has two direct children, (1, 1) then (1, 2). The whole subtree holds 69 inputs,
    // which with the root make the 70 rows that rows("1=1") counts in later tests.
    EXPECT_EQ(keys(children(0, false)), (std::vector<std::pair<long, long>>{{1, 1}, {1, 2}}));
    EXPECT_EQ(children(0, true).size(), 69u);
    auto under_10_3 = keys(children(item(10, 3), false));
    ASSERT_EQ(under_10_3.size(), 32u);
    EXPECT_EQ(under_10_3.front(), (std::pair<long, long>{20, 1}));
    EXPECT_EQ(under_10_3.back(), (std::pair<long, long>{20, 32}));
    // A record read through a handle carries that same handle in tree_item and is marked as loaded
    // from the database.
    auto tap = data(item(20, 5));
    EXPECT_EQ(tap.tree_item, item(20, 5));
    EXPECT_TRUE(tap.from_database);
    EXPECT_EQ(tap.status, "ON");
}

class RootOnly : public MainFrame {
  protected:
    // The network holds a single row, keyed (0, 0).
    RootOnly() : MainFrame(row(0, 0, "root", 0, 0)) {}
};

TEST_F(RootOnly, RootWithoutChildrenAnswersBelowOne) {
    pb::array<long_t> handles;
    // With nothing under the root the count is below 1, and the selection still starts on the
    // root.
    EXPECT_LT(frame->tv_getchildrentapitems(0, handles, true), 1);
    EXPECT_EQ(applicationcurrentitem, frame->root_item());
}

class NoRoot : public MainFrame {
  protected:
    // Only the input (1, 1) is stored; no row has the key (0, 0).
    NoRoot() : MainFrame(row(1, 1, "jex", 0, 0)) {}
};

TEST_F(NoRoot, TreeStillHasARootForTheInputsUnderIt) {
    EXPECT_EQ(item(0, 0), frame->root_item());
    // The window makes the root itself, so its record is not from the database.
    EXPECT_FALSE(data(frame->root_item()).from_database);
    EXPECT_EQ(keys(children(0, true)), (std::vector<std::pair<long, long>>{{1, 1}}));
}

TEST_F(MainFrame, FindItemAnswers) {
    struct find_case {
        const char* name;
        pb::nlong group, tap;
        bool found;
    };
    // A tap of 0 with a group in use finds a node of that group; group 99 has none. A null group
    // or null tap finds nothing.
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
        // Every found case has a tap value, so the dereference is safe to reach. A tap of 0 asks
        // only for the group, so only the group number is compared.
        if (*c.tap != 0) {
            EXPECT_EQ(data(h).tap_no, c.tap) << c.name;
        }
    }
}

TEST_F(MainFrame, AbsentHandlesChangeNothing) {
    // Neither -1 nor 9999 is held by any node. For such handles data() answers the fixture's
    // record whose alias is "untouched".
    const long_t absent[] = {-1, 9999};
    for (long_t h : absent) {
        EXPECT_EQ(data(h).client_alias, "untouched") << h;
        tap_data tap;
        tap.group_no = 50;
        frame->tv_settapdata(h, tap);
        // Setting data through an absent handle must not create an input of group 50.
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
    // All these calls leave the tree's 69 inputs and the 70 rows as they were.
    EXPECT_EQ(rows("1=1"), "70");
}

TEST_F(MainFrame, InsertedNodesGetNewHandlesUnderTheirParent) {
    tap_data tap;
    tap.group_no = 40;
    tap.tap_no = 1;
    tap.client_alias = "Hall1";
    // Inserting under 0 appends to the root's children, and inserting under a node appends to that
    // node's children. Both new nodes get distinct handles.
    const long_t under_root = frame->tv_insertitem(0, tap);
    tap.tap_no = 2;
    const long_t under_10_3 = frame->tv_insertitem(item(10, 3), tap);
    ASSERT_GE(under_root, 1);
    ASSERT_GE(under_10_3, 1);
    EXPECT_NE(under_root, under_10_3);
    EXPECT_EQ(item(40, 1), under_root);
    EXPECT_EQ(item(40, 2), under_10_3);
    // A tap-0 lookup finds group 40 once it has inputs.
    EXPECT_GE(item(40, 0), 1);
    EXPECT_EQ(data(under_root).tree_item, under_root);
    EXPECT_EQ(children(0, false).back(), under_root);
    EXPECT_EQ(children(item(10, 3), false).back(), under_10_3);
    // Inserting changes only the tree: no row of group 40 is written.
    EXPECT_EQ(rows("sys_group_no = 40"), "0");
    // Handles stay with their node: other nodes' handles do not move.
    EXPECT_EQ(data(item(20, 5)).tree_item, item(20, 5));
}

TEST_F(MainFrame, SetTapDataReplacesTheRecordAndItsKey) {
    const long_t h = item(20, 5);
    auto tap = data(h);
    tap.tap_no = 40;
    tap.client_alias = "Renamed";
    // The tree_item passed in is ignored, so the stored record keeps h. The key moves from (20, 5)
    // to (20, 40).
    tap.tree_item = 12345;
    frame->tv_settapdata(h, tap);
    EXPECT_LT(item(20, 5), 1);
    EXPECT_EQ(item(20, 40), h);
    auto stored = data(h);
    EXPECT_EQ(stored.client_alias, "Renamed");
    EXPECT_EQ(stored.tree_item, h);
    // Changing a record does not move the view's current item, which stays on the root named
    // "Network".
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
    // Changing the selected node's record also updates the copy held in applicationcurrenttap.
    frame->tv_settapdata(h, tap);
    EXPECT_EQ(applicationcurrenttap.status, "OFF");

    // The operator's click goes the same way.
    const long_t other = item(1, 2);
    // Setting the current item on the view, as a click does, sets the same globals. The root's
    // second child is (1, 2).
    frame->tv_treeview->setCurrentItem(frame->tv_treeview->topLevelItem(0)->child(1));
    EXPECT_EQ(applicationcurrentitem, other);

    // 0 and handles no node holds leave the selection where it was.
    for (long_t none : {0, -1, 9999}) {
        frame->tv_selectitem(none);
        EXPECT_EQ(applicationcurrentitem, other) << none;
    }
}

TEST_F(MainFrame, KyvTapGivesTheInputsOfTheSameSelector) {
    pb::array<long_t> handles;
    // For an input of group 20 the array is filled 1-based with all 32 inputs of that group, in
    // tap order.
    ASSERT_EQ(frame->tv_getkyvtap(item(20, 5), handles), 32);
    for (long_t i = 1; i <= 32; ++i)
        EXPECT_EQ(handles[i], item(20, i)) << i;
    // For other kinds of node the answer is 0 and the array is left as filled before, as the check
    // on handles[1] shows.
    EXPECT_EQ(frame->tv_getkyvtap(item(1, 1), handles), 0) << "an analyser";
    EXPECT_EQ(frame->tv_getkyvtap(item(30, 1), handles), 0) << "other equipment";
    EXPECT_EQ(handles[1], item(20, 1));
}

TEST_F(MainFrame, ChildrenListKeepsPositionsBehindTheCount) {
    // The answer of 2 fills positions 1 and 2 only, so position 3 keeps its 99. An answer of 0 for
    // the leaf (20, 5) keeps position 1 from the previous call.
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
    // The path goes root → (1, 1) → its first child → that node's third child, which is (10, 3).
    // Expanding a node also opens its parent.
    auto* node = frame->tv_treeview->topLevelItem(0)->child(0)->child(0)->child(2);
    ASSERT_EQ(node->text(1), "10");
    EXPECT_TRUE(node->isExpanded());
    EXPECT_TRUE(node->parent()->isExpanded());
}

} // namespace
