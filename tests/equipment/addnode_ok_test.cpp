/*
 * Drives the OK button of the w_addnode window through the addnode_ok fixture and checks three
 * results of each outcome: the message boxes shown, the calls the fake tree logs as strings, and
 * the rows stored in the database. Each test opens the window with a parameter and a selected
 * input, edits controls with type_into or choose, then calls ok and compares the logged calls in
 * their order. Refused cases expect the window to stay open, exact message texts and an unchanged
 * row count; accepted cases expect it closed. Tests that clear tree.calls after opening compare
 * only what OK itself did.
 */
#include "addnode_ok.h"

#include "platform/globals.h"

#include <QTest>

#include <functional>
#include <string>

// Adds input 30,2 beside the selected 30,1. The expected sequence looks up the new key, then the
// parent 11,2, inserts under the parent's handle, expands the parent and selects -1.
TEST_F(addnode_ok, AddInputUnderItsParentsNode) {
    // Taken before OK so the insert and expand entries can be matched against the parent's handle
    // text from h.
    const auto parent = tree.handle_of(11, 2);
    w_addnode& w = open(401, 30, 1);
    type_into(*w.sle_tap, "2");
    ok(w);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(boxes(), strings{});
    // The new node exists only after OK inserted it, so its handle is looked up here.
    const auto node = tree.handle_of(30, 2);
    EXPECT_EQ(tree.calls,
              (strings{"finditem 30,2", "finditem 11,2", "insertitem " + h(parent) + " 30,2",
                       "expand " + h(parent), "select -1"}));
    EXPECT_EQ(tree.nodes.at(node).parent, parent);
    EXPECT_TRUE(tree.tap_at(node).from_database);
    EXPECT_FALSE(tree.tap_at(node).changed);
    EXPECT_EQ(tree.tap_at(node).client_alias, "mod@30_2") << "an empty name takes the alias";
    // With the name left empty, both alias columns get the local alias.
    EXPECT_EQ(stored("sys_alias1", 30, 2), "mod@30_2");
    EXPECT_EQ(stored("sys_alias2", 30, 2), "mod@30_2");
    EXPECT_EQ(stored("base_status", 30, 2), "none");
    // The parent group column holds 11, the group of the node the input was inserted under.
    EXPECT_EQ(stored("parent_kyv_qvr_group_no", 30, 2), "11");
}

// When the tree already holds a node for the key OK writes, OK rewrites that node with settapdata
// and selects it instead of inserting, so the node count stays the same.
TEST_F(addnode_ok, AnInputTheTreeHoldsHasItsNodeRewritten) {
    struct {
        const char* name;
        std::function<w_addnode&()> open_window;
        long tap;
    } const cases[] = {
        {"install under the module",
         [&]() -> w_addnode& {
             w_addnode& w = open(202, 3, 1);
             type_into(*w.sle_group, "40");
             return w;
         },
         1},
        {"add beside the unconnected input",
         [&]() -> w_addnode& {
             // Copies the tree's own record and points its tree_item at that node, so the window
             // opens on the input the tree already shows.
             tap_data tap = tree.tap_at(tree.handle_of(40, 2));
             tap.tree_item = tree.handle_of(40, 2);
             return open(201, tap);
         },
         2},
    };
    // Creates the group 40 nodes that both cases expect the tree to hold before OK.
    add_unconnected_group();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto node = tree.handle_of(40, c.tap);
        // Node count before OK, compared after it to prove no insert happened.
        const auto nodes = tree.nodes.size();
        w_addnode& w = c.open_window();
        // Cleared after opening so that only OK's calls are compared.
        tree.calls.clear();
        ok(w);
        EXPECT_TRUE(w.is_closed());
        // Key in the group,tap form the tree logs; for tap 2 it is "40,2".
        const std::string key = "40," + std::to_string(c.tap);
        // Both cases look up the new key and then 3,1 before rewriting the node and selecting it.
        EXPECT_EQ(tree.calls, (strings{"finditem " + key, "finditem 3,1",
                                       "settapdata " + h(node) + " " + key, "select " + h(node)}));
        EXPECT_EQ(tree.nodes.size(), nodes) << "no node added";
        EXPECT_TRUE(tree.tap_at(node).from_database);
        // Exactly one row for the key, so the write did not add a duplicate.
        EXPECT_EQ(count("sys_group_no = 40 AND sys_tap_no = " + std::to_string(c.tap)), "1");
    }
}

TEST_F(addnode_ok, AnInputAtTheRootLevelGoesUnderTheRoot) {
    w_addnode& w = open(401, 1, 2);
    type_into(*w.sle_tap, "3");
    ok(w);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(tree.calls, (strings{"finditem 1,3", "insertitem 0 1,3", "select -1"}));
    EXPECT_EQ(stored("equipment_type", 1, 3), "jex");
}

// Each case breaks a placement rule. OK must show one message titled for the mode, keep the window
// open, make no tree call and add no row.
TEST_F(addnode_ok, ThePlacementRuleRefusesTheRecord) {
    struct {
        const char* name;
        double parm;
        long g, t;
        // A pointer to member, so each case names which edit of the window receives the typed
        // text.
        pb::singlelineedit* w_addnode::*edit;
        const char* typed;
        const char* message;
    } const cases[] = {
        {"selector input beyond its ports", 401, 10, 3, &w_addnode::sle_tap, "17",
         "GENERAL:  Add Input: Invalid Input"},
        {"selector input 0", 401, 10, 3, &w_addnode::sle_tap, "0",
         "GENERAL:  Add Input: Invalid Input"},
        {"modulator in a selector's group", 401, 30, 1, &w_addnode::sle_group, "10",
         "GENERAL:  Add Input: Invalid Input"},
        {"selector at the root level", 201, 1, 1, &w_addnode::sle_tap, "5",
         "TEST POINT SELECTOR:  Add Input: Invalid Input"},
        {"selector joining a group of another parent", 206, 3, 1, &w_addnode::sle_group, "10",
         "TEST POINT SELECTOR:  Insert Equipment: Invalid Input"},
    };
    // Row count before any case; every case is compared against it, so no refused case may write.
    const std::string rows = count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w_addnode& w = open(c.parm, c.g, c.t);
        // Applies the member pointer to this window to reach the chosen edit.
        type_into(*(w.*c.edit), c.typed);
        tree.calls.clear();
        ok(w);
        EXPECT_FALSE(w.is_closed());
        EXPECT_EQ(boxes(), strings{c.message});
        EXPECT_EQ(tree.calls, strings{});
        EXPECT_EQ(count(), rows);
    }
}

// A refused OK names the field as the window does, and leaves an empty name empty: the local
// alias stands in for it only in what a successful OK writes.
TEST_F(addnode_ok, ARefusedOkLeavesAnEmptyNameAsTyped) {
    const struct {
        const char* name;
        double parm;
    } cases[] = {{"add input", 401}, {"modify input", 403}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w_addnode& w = open(c.parm, 30, 1);
        // Only the add mode needs a new tap number; modify keeps the selected 30,1.
        if (c.parm == 401) type_into(*w.sle_tap, "2");
        type_into(*w.sle_alias, "");
        // 81 characters, one over the 80 the message states, so OK refuses to write the input.
        type_into(*w.mle_notes, std::string(81, 'n'));
        ok(w);
        EXPECT_FALSE(w.is_closed());
        const auto shown = boxes();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], "ModifyTapData: The input is not written: the text for Notes has 81 "
                            "characters, the field holds at most 80.");
        // Neither the field nor the record takes the local alias while OK is refused.
        EXPECT_EQ(w.sle_alias->Text(), "");
        EXPECT_EQ(w.tapinfo.client_alias, "");

        // A short note lets the second OK succeed, and that write stores the local alias.
        type_into(*w.mle_notes, "short");
        ok(w);
        EXPECT_TRUE(w.is_closed());
        // value() expects group and tap to be set by now; the row is read at the record's own key.
        EXPECT_EQ(stored("sys_alias1", w.tapinfo.group_no.value(), w.tapinfo.tap_no.value()),
                  w.tapinfo.local_alias);
    }
}

// The base status of an inserted input is the status it is inserted with, never the base status
// of the selected input that the window copied.
TEST_F(addnode_ok, AnInsertedInputTakesItsBaseStatusFromItsStatus) {
    struct {
        const char* name;
        double parm;
        long g, t; // the selected input
        std::function<void(w_addnode&)> edit;
        long new_g, new_t;
        std::string status;
    } const cases[] = {
        {"add a selector input switched ON beside one that returns to OFF", 401, 10, 1,
         [](w_addnode& w) {
             type_into(*w.sle_group, "12");
             choose(*w.ddlb_status, "ON");
         },
         12, 1, "ON"},
        {"install an input OFF under a module that returns to ON", 202, 3, 1,
         [](w_addnode& w) {
             type_into(*w.sle_group, "40");
             choose(*w.ddlb_status, "OFF");
         },
         40, 1, "OFF"},
        {"insert a connected selector under a module that returns to ON", 206, 3, 1,
         [](w_addnode& w) { type_into(*w.sle_group, "41"); }, 41, 16, "OFF"},
    };
    // Set once before the loop and kept for every case.
    connection_mode = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the test itself: if the selected input already had the expected base status,
        // copying it would pass every check below.
        ASSERT_NE(read(c.g, c.t).base_status, c.status) << "the copy would pass unnoticed";
        w_addnode& w = open(c.parm, c.g, c.t);
        c.edit(w);
        ok(w);
        EXPECT_TRUE(w.is_closed());
        EXPECT_EQ(boxes(), strings{});
        // The row's status and base status, the base status read back, and the node's base status
        // must all match the status inserted with.
        EXPECT_EQ(stored("sys_status", c.new_g, c.new_t), c.status);
        EXPECT_EQ(stored("base_status", c.new_g, c.new_t), c.status);
        EXPECT_EQ(read(c.new_g, c.new_t).base_status, c.status);
        const auto node = tree.handle_of(c.new_g, c.new_t);
        // The node must exist before tap_at reads it.
        ASSERT_GT(node, 0);
        EXPECT_EQ(tree.tap_at(node).base_status, c.status);
    }
}

// Modify keeps the node: OK rewrites its data, refreshes the item and selects it, with no insert.
TEST_F(addnode_ok, ModifyWritesTheRowAndRewritesTheNode) {
    const auto node = tree.handle_of(30, 1);
    w_addnode& w = open(403, 30, 1);
    type_into(*w.sle_alias, "Renamed");
    type_into(*w.mle_address, "Rack 5");
    tree.calls.clear();
    ok(w);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(stored("sys_alias1", 30, 1), "Renamed");
    EXPECT_EQ(stored("sys_address", 30, 1), "Rack 5");
    EXPECT_EQ(tree.calls, (strings{"finditem 30,1", "settapdata " + h(node) + " 30,1",
                                   "updatetreeitem " + h(node), "select " + h(node)}));
    EXPECT_EQ(tree.tap_at(node).client_alias, "Renamed");
}

// Each case erases a node the mode needs. OK still writes the row, then shows the mode's message
// and keeps the window open.
TEST_F(addnode_ok, AnInputWithoutANodeIsWrittenButReported) {
    struct {
        const char* name;
        long node_g, node_t; // the node the tree lacks
        double parm;
        long g, t;
        std::function<void(w_addnode&)> edit;
        const char* message;
        const char* column;
        long row_g, row_t;
        const char* value;
    } const cases[] = {
        {"install under a parent without a node", 30, 1, 402, 30, 1, [](w_addnode&) {},
         "GENERAL:  Install Input: The parent Input is not in the Tree View", "sys_alias2", 0, 1,
         "mod@0_1"},
        {"modify", 30, 1, 403, 30, 1, [](w_addnode& w) { type_into(*w.sle_alias, "Renamed"); },
         "GENERAL:  Modify Input: The input does not exist", "sys_alias1", 30, 1, "Renamed"},
        {"change status", 20, 1, 405, 20, 1, [](w_addnode& w) { choose(*w.ddlb_status, "ON"); },
         "GENERAL:  Change Status: This Input does not exist", "sys_status", 20, 1, "ON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Erased before opening, so the window starts without the node.
        tree.nodes.erase(tree.handle_of(c.node_g, c.node_t));
        w_addnode& w = open(c.parm, c.g, c.t);
        c.edit(w);
        ok(w);
        EXPECT_FALSE(w.is_closed());
        EXPECT_EQ(boxes(), strings{c.message});
        // For install the new input is 0,1, as the install mode prepares it, hence the alias
        // mod@0_1.
        EXPECT_EQ(stored(c.column, c.row_g, c.row_t), c.value) << "what was done stays done";
    }
    // Checked after every case: the change of status on 20,1 leaves 20,5 ON.
    EXPECT_EQ(stored("sys_status", 20, 5), "ON") << "neighbours are left for the next try";
}

// A change to the row by another program between opening and OK makes the database refuse the
// update; the window stays open and that other change remains.
TEST_F(addnode_ok, AWriteThatTheDatabaseRefusesKeepsTheWindowOpen) {
    struct {
        const char* name;
        double parm;
        long g, t;
        std::function<void(w_addnode&)> edit;
        const char* elsewhere; // another program's change to the row meanwhile
        strings messages;
        const char* column;
        const char* value;
    } const cases[] = {
        {"modify",
         403,
         30,
         1,
         [](w_addnode& w) { type_into(*w.sle_alias, "Renamed"); },
         "sys_alias1 = 'Elsewhere'",
         {"ModifyTapData: Update not accepted by the database"},
         "sys_alias1",
         "Elsewhere"},
        {"change status",
         405,
         20,
         1,
         [](w_addnode& w) { choose(*w.ddlb_status, "ON"); },
         "sys_status = 'ATT'",
         {"ModifyTapData: Update not accepted by the database",
          "GENERAL:  Change Status: Unable to set this Input Status"},
         "sys_status",
         "ATT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w_addnode& w = open(c.parm, c.g, c.t);
        c.edit(w);
        // Changes the row behind the window before OK, through the fixture's own connection.
        net.sql().exec(std::string("UPDATE system_vmx SET ") + c.elsewhere +
                       " WHERE sys_group_no = " + std::to_string(c.g) +
                       " AND sys_tap_no = " + std::to_string(c.t));
        tree.calls.clear();
        ok(w);
        EXPECT_FALSE(w.is_closed());
        EXPECT_EQ(boxes(), c.messages);
        // Looked up at most, the tree keeps what it showed.
        EXPECT_EQ(calls_starting(tree.calls, "finditem "), static_cast<long>(tree.calls.size()));
        EXPECT_EQ(stored(c.column, c.g, c.t), c.value);
    }
    // The refused change of status on 20,1 must switch nothing on 20,5.
    EXPECT_EQ(stored("sys_status", 20, 5), "ON") << "no neighbour switched";
}

TEST_F(addnode_ok, CancelAfterEditsDoesNothing) {
    const std::string rows = count();
    w_addnode& w = open(401, 30, 1);
    type_into(*w.sle_tap, "2");
    type_into(*w.sle_alias, "Never");
    tree.calls.clear();
    // Cancel is clicked after edits that OK would have stored; nothing may reach the tree, a box
    // or the table.
    w.cb_cancel->click();
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(tree.calls, strings{});
    EXPECT_EQ(boxes(), strings{});
    EXPECT_EQ(count(), rows);
}

TEST_F(addnode_ok, EscapeIsNoCancelButTheCloseBoxCloses) {
    w_addnode& w = open(403, 30, 1);
    type_into(*w.sle_alias, "Never");
    tree.calls.clear();
    // run_posted lets what the key press posted run before the check.
    QTest::keyClick(&w, Qt::Key_Escape);
    run_posted();
    EXPECT_FALSE(w.is_closed()) << "no button of the window is bound to Esc";
    // The close box is what closes the window; the alias must still be the stored one.
    w.close();
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(tree.calls, strings{});
    EXPECT_EQ(boxes(), strings{});
    EXPECT_EQ(stored("sys_alias1", 30, 1), "Test modulator");
}

TEST_F(addnode_ok, WithoutAMainWindowTheActionStopsAndIsReported) {
    w_addnode& w = open(403, 30, 1);
    type_into(*w.sle_alias, "Renamed");
    // Cleared after opening, so only OK runs without the main window.
    w_main_frame = nullptr;
    ok(w);
    EXPECT_FALSE(w.is_closed());
    const strings shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 tests that the message starts with the prefix.
    EXPECT_EQ(shown[0].rfind("Application Execution Error: ", 0), 0u) << shown[0];
    EXPECT_EQ(stored("sys_alias1", 30, 1), "Renamed") << "what was done stays done";
}
