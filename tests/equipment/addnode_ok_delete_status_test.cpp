/*
 * OK in the Delete Input (404) and Change Status (405, 305) modes. Deleting leaves the work to the
 * main window, whose fake records each call, so the tests compare the exact call sequence and find
 * the row count unchanged. Changing status writes the rows and updates the tree nodes; switching a
 * selector input ON also switches its neighbour OFF and selects that neighbour last.
 */
#include "addnode_ok.h"

#include "platform/globals.h"

#include <QTest>

#include <functional>
#include <string>

// childonly appears only for a selector input while unconnected inputs are shown, and then the
// children are fetched first: (10,3) with them shown gets childonly, (10,5) with them hidden and
// the modulator (30,1) do not.
TEST_F(addnode_ok, DeleteAsksTheMainWindow) {
    struct {
        const char* name;
        long g, t;
        bool show_unconnected;
        bool childonly;
    } const cases[] = {
        {"selector input, unconnected shown", 10, 3, true, true},
        {"selector input, unconnected hidden", 10, 5, false, false},
        {"modulator, unconnected shown", 30, 1, true, false},
    };
    // Counted once before the loop; every case must leave it unchanged.
    const std::string rows = count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showunconnectedinput = c.show_unconnected;
        const auto node = tree.handle_of(c.g, c.t);
        w_addnode& w = open(404, c.g, c.t);
        tree.calls.clear();
        ok(w);
        EXPECT_TRUE(w.is_closed());
        strings calls{"deletetap " + h(node) + (c.childonly ? " childonly" : ""),
                      "deletetreeitem " + h(node), "select 0"};
        if (c.childonly) calls.insert(calls.begin(), "getchildrentapitems " + h(node));
        EXPECT_EQ(tree.calls, calls);
    }
    EXPECT_EQ(count(), rows) << "the main window deletes, not the editing window";
}

// A selector input loses only its sub-inputs while unconnected inputs are shown: where it has
// none, OK says why nothing goes instead of closing as if it had deleted.
TEST_F(addnode_ok, DeletingNothingIsTold) {
    showunconnectedinput = true;
    const auto node = tree.handle_of(10, 4);
    ASSERT_TRUE(tree.children_of(node).empty());
    w_addnode& w = open(404, 10, 4);
    tree.calls.clear();
    ok(w);
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes(), strings{"GENERAL:  Delete Input: Nothing was deleted: while unconnected "
                               "inputs are shown, a selector input stays, only its sub-inputs are "
                               "deleted, and it has none"});
    EXPECT_EQ(tree.calls, strings{"getchildrentapitems " + h(node)});
    EXPECT_NE(tree.handle_of(10, 4), -1);
}

TEST_F(addnode_ok, RefusedDeleteKeepsTheWindowOpen) {
    // Both 0 and a negative answer from the main window count as refusal: one message, the window
    // stays open, and no tree item is removed.
    for (pb::long_t answer : {0, -3}) {
        SCOPED_TRACE(answer);
        tree.delete_answer = answer;
        w_addnode& w = open(404, 30, 1);
        tree.calls.clear();
        ok(w);
        EXPECT_FALSE(w.is_closed());
        EXPECT_EQ(boxes(), strings{"GENERAL:  Delete Input: Unable to delete the INPUT"});
        EXPECT_EQ(tree.calls, strings{"deletetap " + h(tree.handle_of(30, 1))});
    }
}

TEST_F(addnode_ok, SwitchingASelectorInputOnSwitchesItsNeighbourOff) {
    const auto self = tree.handle_of(20, 1), neighbour = tree.handle_of(20, 5);
    w_addnode& w = open(405, 20, 1);
    choose(*w.ddlb_status, "ON");
    type_into(*w.mle_notes, "Checked");
    tree.calls.clear();
    ok(w);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(stored("sys_status", 20, 1), "ON");
    EXPECT_EQ(stored("sys_tech_detail", 20, 1), "Checked");
    EXPECT_EQ(stored("sys_status", 20, 5), "OFF");
    EXPECT_EQ(tree.calls,
              (strings{"finditem 20,1", "settapdata " + h(self) + " 20,1", "finditem 20,5",
                       "settapdata " + h(neighbour) + " 20,5", "select " + h(neighbour)}));
    EXPECT_EQ(tree.tap_at(self).status, "ON");
    EXPECT_EQ(tree.tap_at(neighbour).status, "OFF");
    EXPECT_EQ(boxes(), strings{});
}

// A module switched OFF must still be offered ON, and ON is written and shown.
TEST_F(addnode_ok, ChangeStatusSwitchesAQuiveraModuleOffAndOnAgain) {
    const auto node = tree.handle_of(2, 1);
    for (const std::string& status : strings{"OFF", "ON"}) {
        SCOPED_TRACE(status);
        // 305 is a Change Status mode for a module, where the status list must be enabled even
        // when it is OFF.
        w_addnode& w = open(305, 2, 1);
        ASSERT_TRUE(w.ddlb_status->isEnabled());
        choose(*w.ddlb_status, status);
        tree.calls.clear();
        ok(w);
        EXPECT_TRUE(w.is_closed());
        EXPECT_EQ(boxes(), strings{});
        EXPECT_EQ(stored("sys_status", 2, 1), status);
        EXPECT_EQ(read(2, 1).status, status);
        EXPECT_EQ(tree.calls,
                  (strings{"finditem 2,1", "settapdata " + h(node) + " 2,1", "select " + h(node)}));
        EXPECT_EQ(tree.tap_at(node).status, status);
    }
}
