#include "addnode_fixture.h"

#include "platform/globals.h"

#include <QTest>

#include <algorithm>
#include <functional>

using strings = std::vector<std::string>;
using tabulon::tap_data;

namespace {

std::string h(pb::long_t handle) {
    return std::to_string(handle);
}

void ok(w_addnode& w) {
    w.cb_ok->click();
    run_posted();
}

long calls_starting(const strings& calls, const std::string& start) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& c) { return c.rfind(start, 0) == 0; });
}

class addnode_ok : public addnode_test {
  protected:
    // The selector group 40 under the module (3,1), shown in the tree but not in the database.
    void add_unconnected_group() {
        tap_data tap;
        tap.group_no = 40;
        tap.parent_group_no = 3;
        tap.parent_tap_no = 1;
        tap.equipment_type = "kyv16";
        tap.control = "FSK";
        tap.status = "OFF";
        for (pb::long_t i = 1; i <= 2; ++i) {
            tap.tap_no = i;
            tap.local_alias = tap.client_alias = "kyv16@40_" + std::to_string(i);
            tree.add(tree.handle_of(3, 1), tap);
        }
    }
};

} // namespace

TEST_F(addnode_ok, AddInputUnderItsParentsNode) {
    const auto parent = tree.handle_of(11, 2);
    w_addnode& w = open(401, 30, 1);
    type_into(*w.sle_tap, "2");
    ok(w);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(boxes(), strings{});
    const auto node = tree.handle_of(30, 2);
    EXPECT_EQ(tree.calls,
              (strings{"finditem 30,2", "finditem 11,2", "insertitem " + h(parent) + " 30,2",
                       "expand " + h(parent), "select -1"}));
    EXPECT_EQ(tree.nodes.at(node).parent, parent);
    EXPECT_TRUE(tree.tap_at(node).from_database);
    EXPECT_FALSE(tree.tap_at(node).changed);
    EXPECT_EQ(tree.tap_at(node).client_alias, "mod@30_2") << "an empty name takes the alias";
    EXPECT_EQ(stored("sys_alias1", 30, 2), "mod@30_2");
    EXPECT_EQ(stored("sys_alias2", 30, 2), "mod@30_2");
    EXPECT_EQ(stored("base_status", 30, 2), "none");
    EXPECT_EQ(stored("parent_kyv_qvr_group_no", 30, 2), "11");
}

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
             tap_data tap = tree.tap_at(tree.handle_of(40, 2));
             tap.tree_item = tree.handle_of(40, 2);
             return open(201, tap);
         },
         2},
    };
    add_unconnected_group();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto node = tree.handle_of(40, c.tap);
        const auto nodes = tree.nodes.size();
        w_addnode& w = c.open_window();
        tree.calls.clear();
        ok(w);
        EXPECT_TRUE(w.is_closed());
        const std::string key = "40," + std::to_string(c.tap);
        EXPECT_EQ(tree.calls, (strings{"finditem " + key, "finditem 3,1",
                                       "settapdata " + h(node) + " " + key, "select " + h(node)}));
        EXPECT_EQ(tree.nodes.size(), nodes) << "no node added";
        EXPECT_TRUE(tree.tap_at(node).from_database);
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

TEST_F(addnode_ok, ThePlacementRuleRefusesTheRecord) {
    struct {
        const char* name;
        double parm;
        long g, t;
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
    const std::string rows = count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w_addnode& w = open(c.parm, c.g, c.t);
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
        if (c.parm == 401) type_into(*w.sle_tap, "2");
        type_into(*w.sle_alias, "");
        type_into(*w.mle_notes, std::string(81, 'n'));
        ok(w);
        EXPECT_FALSE(w.is_closed());
        const auto shown = boxes();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], "ModifyTapData: The input is not written: the text for Notes has 81 "
                            "characters, the field holds at most 80.");
        EXPECT_EQ(w.sle_alias->Text(), "");
        EXPECT_EQ(w.tapinfo.client_alias, "");

        type_into(*w.mle_notes, "short");
        ok(w);
        EXPECT_TRUE(w.is_closed());
        EXPECT_EQ(stored("sys_alias1", w.tapinfo.group_no.value(), w.tapinfo.tap_no.value()),
                  w.tapinfo.local_alias);
    }
}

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
    connection_mode = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(read(c.g, c.t).base_status, c.status) << "the copy would pass unnoticed";
        w_addnode& w = open(c.parm, c.g, c.t);
        c.edit(w);
        ok(w);
        EXPECT_TRUE(w.is_closed());
        EXPECT_EQ(boxes(), strings{});
        EXPECT_EQ(stored("sys_status", c.new_g, c.new_t), c.status);
        EXPECT_EQ(stored("base_status", c.new_g, c.new_t), c.status);
        EXPECT_EQ(read(c.new_g, c.new_t).base_status, c.status);
        const auto node = tree.handle_of(c.new_g, c.new_t);
        ASSERT_GT(node, 0);
        EXPECT_EQ(tree.tap_at(node).base_status, c.status);
    }
}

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
        tree.nodes.erase(tree.handle_of(c.node_g, c.node_t));
        w_addnode& w = open(c.parm, c.g, c.t);
        c.edit(w);
        ok(w);
        EXPECT_FALSE(w.is_closed());
        EXPECT_EQ(boxes(), strings{c.message});
        EXPECT_EQ(stored(c.column, c.row_g, c.row_t), c.value) << "what was done stays done";
    }
    EXPECT_EQ(stored("sys_status", 20, 5), "ON") << "neighbours are left for the next try";
}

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
    EXPECT_EQ(stored("sys_status", 20, 5), "ON") << "no neighbour switched";
}

TEST_F(addnode_ok, InsertEquipmentRefusesAGroupInUse) {
    // Group 40 is only in the tree, so the placement rule lets it pass.
    add_unconnected_group();
    w_addnode& w = open(206, 3, 1);
    type_into(*w.sle_group, "40");
    tree.calls.clear();
    ok(w);
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes(),
              strings{"TEST POINT SELECTOR:  Insert Equipment: The group #40 already exist"});
    EXPECT_EQ(tree.calls, strings{"finditem 40,0"});
    EXPECT_EQ(count("sys_group_no = 40"), "0");
    EXPECT_FALSE(showunconnectedinput);
}

TEST_F(addnode_ok, InsertEquipmentCreatesOneInputPerPort) {
    struct {
        const char* name;
        bool connect;
        const char* typed_name;
    } const cases[] = {
        {"named, not connected", false, "Hall"},
        {"named, connected", true, "Hall"},
        {"unnamed, not connected", false, ""},
    };
    const auto parent = tree.handle_of(3, 1);
    long group = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showunconnectedinput = false;
        connection_mode = c.connect ? 1 : 0;
        w_addnode& w = open(206, 3, 1);
        type_into(*w.sle_group, std::to_string(++group));
        type_into(*w.sle_alias, c.typed_name);
        tree.calls.clear();
        ok(w);
        EXPECT_TRUE(w.is_closed());
        EXPECT_TRUE(showunconnectedinput);
        EXPECT_EQ(boxes(), strings{});
        EXPECT_EQ(count("sys_group_no = " + std::to_string(group)), c.connect ? "16" : "0");
        EXPECT_EQ(calls_starting(tree.calls, "insertitem " + h(parent) + " "), 16);
        EXPECT_EQ(calls_starting(tree.calls, "settapdata "), c.connect ? 16 : 0);
        EXPECT_EQ(tree.calls.back(), "select 0");
        EXPECT_EQ(tree.calls[tree.calls.size() - 2], "expand " + h(parent));
        for (pb::long_t i = 1; i <= 16; ++i) {
            SCOPED_TRACE(i);
            const auto node = tree.handle_of(group, i);
            ASSERT_GT(node, 0);
            const tap_data& tap = tree.tap_at(node);
            const std::string alias = "kyv16@" + std::to_string(group) + "_" + std::to_string(i);
            EXPECT_EQ(tree.nodes.at(node).parent, parent);
            EXPECT_EQ(tap.local_alias, alias);
            EXPECT_EQ(tap.client_alias,
                      *c.typed_name ? std::string(c.typed_name) + std::to_string(i) : alias);
            EXPECT_EQ(tap.from_database, c.connect);
            EXPECT_FALSE(tap.changed);
            EXPECT_EQ(tap.status, "OFF");
            EXPECT_EQ(tap.base_status, "OFF");
            EXPECT_EQ(tap.control, "FSK");
            EXPECT_EQ(tap.equipment_type, "kyv16");
            EXPECT_EQ(tap.parent_group_no, 3);
        }
        EXPECT_EQ(tree.handle_of(group, 17), -1);
        if (c.connect) {
            EXPECT_EQ(stored("sys_alias1", group, 16), "Hall16");
        }
    }
}

TEST_F(addnode_ok, InsertEquipmentUnderAParentWithoutANode) {
    tree.nodes.erase(tree.handle_of(3, 1));
    w_addnode& w = open(206, 3, 1);
    type_into(*w.sle_group, "50");
    ok(w);
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes(),
              strings{"TEST POINT SELECTOR:  Insert Equipment: The parent input is not valid"});
    EXPECT_EQ(calls_starting(tree.calls, "insertitem"), 0);
    EXPECT_FALSE(showunconnectedinput);
}

TEST_F(addnode_ok, ModifyEquipmentFrom32To16Ports) {
    // Inputs 17 to 24 of the 32-port selector exist only in the tree; 2 has a name of its own.
    for (pb::long_t i = 17; i <= 24; ++i)
        tree.nodes.at(tree.handle_of(20, i)).tap.from_database = false;
    tree.nodes.at(tree.handle_of(20, 2)).tap.client_alias = "Studio";
    showunconnectedinput = true;
    const auto first = tree.handle_of(20, 1);
    w_addnode& w = open(407, 20, 1);
    choose(*w.ddlb_equipment_type, "kyv16");
    tree.calls.clear();
    ok(w);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(tree.calls.front(), "hideunusedgroup " + h(first));
    EXPECT_EQ(tree.calls[tree.calls.size() - 2], "displayunusedgroup " + h(first));
    EXPECT_EQ(tree.calls.back(), "select 0");
    EXPECT_EQ(calls_starting(tree.calls, "deletetap "), 8);
    EXPECT_EQ(calls_starting(tree.calls, "updatetreeitem 0"), 0) << "each input's own handle";
    for (pb::long_t i = 1; i <= 32; ++i) {
        SCOPED_TRACE(i);
        const auto node = tree.handle_of(20, i);
        if (i >= 17 && i <= 24) {
            EXPECT_EQ(node, -1);
            continue;
        }
        ASSERT_GT(node, 0);
        const tap_data& tap = tree.tap_at(node);
        const std::string alias = "kyv16@20_" + std::to_string(i);
        EXPECT_EQ(tap.equipment_type, "kyv16");
        EXPECT_EQ(tap.control, "RS232");
        EXPECT_EQ(tap.local_alias, alias);
        EXPECT_EQ(tap.client_alias, i == 2 ? "Studio" : alias);
        EXPECT_EQ(tap.changed, !tap.from_database) << "what has a row is stored";
        EXPECT_EQ(calls_starting(tree.calls, "updatetreeitem " + h(node)), 1);
    }
    // Rows 17 to 24 are not in the tree as stored, so the rule leaves them as they are.
    EXPECT_EQ(count("equipment_type = 'kyv16' AND sys_alias3 = 'RS232' AND sys_group_no = 20"),
              "24");
    EXPECT_EQ(stored("sys_alias2", 20, 2), "kyv16@20_2");
    EXPECT_EQ(stored("sys_alias1", 20, 2), "Studio");
    EXPECT_EQ(read(20, 1).equipment_type, "kyv16") << "memory holds what is stored";
}

TEST_F(addnode_ok, ModifyEquipmentFrom16To32PortsAddsNoInput) {
    w_addnode& w = open(407, 10, 1);
    choose(*w.ddlb_equipment_type, "kyv32");
    tree.calls.clear();
    ok(w);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(calls_starting(tree.calls, "insertitem"), 0);
    EXPECT_EQ(calls_starting(tree.calls, "settapdata "), 16);
    EXPECT_EQ(calls_starting(tree.calls, "hideunusedgroup"), 0);
    EXPECT_EQ(tree.tap_at(tree.handle_of(10, 16)).equipment_type, "kyv32");
}

TEST_F(addnode_ok, CancelAfterEditsDoesNothing) {
    const std::string rows = count();
    w_addnode& w = open(401, 30, 1);
    type_into(*w.sle_tap, "2");
    type_into(*w.sle_alias, "Never");
    tree.calls.clear();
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
    QTest::keyClick(&w, Qt::Key_Escape);
    run_posted();
    EXPECT_FALSE(w.is_closed()) << "no button of the window is bound to Esc";
    w.close();
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(tree.calls, strings{});
    EXPECT_EQ(boxes(), strings{});
    EXPECT_EQ(stored("sys_alias1", 30, 1), "Test modulator");
}

TEST_F(addnode_ok, WithoutAMainWindowTheActionStopsAndIsReported) {
    w_addnode& w = open(403, 30, 1);
    type_into(*w.sle_alias, "Renamed");
    w_main_frame = nullptr;
    ok(w);
    EXPECT_FALSE(w.is_closed());
    const strings shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Application Execution Error: ", 0), 0u) << shown[0];
    EXPECT_EQ(stored("sys_alias1", 30, 1), "Renamed") << "what was done stays done";
}

namespace {

// A network without selector types: the selector lists are empty.
const std::string no_selectors =
    "INSERT INTO equipment VALUES ('root', 'Root', 'Tree root');\n"
    "INSERT INTO equipment VALUES ('mod', 'Modulator', 'Other equipment');\n"
    "INSERT INTO status VALUES ('none', 'No status', 'none');\n"
    "INSERT INTO control VALUES ('none', 'No control', 'None');\n"
    "INSERT INTO type_status VALUES ('none', 'mod');\n"
    "INSERT INTO equipment_control VALUES ('mod', 'none');\n"
    "INSERT INTO system_vmx (sys_group_no, sys_tap_no, sys_alias1, sys_alias2, sys_status, "
    "equipment_type, parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no) VALUES "
    "(0, 0, 'Network', 'root@0_0', 'none', 'root', 0, 0);\n"
    "INSERT INTO system_vmx (sys_group_no, sys_tap_no, sys_alias1, sys_alias2, sys_status, "
    "equipment_type, parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no) VALUES "
    "(5, 1, 'Modulator', 'mod@5_1', 'none', 'mod', 0, 0);\n";

class addnode_no_selectors : public addnode_test {
  protected:
    addnode_no_selectors() : addnode_test(no_selectors) {}
};

} // namespace

TEST_F(addnode_no_selectors, ModifyEquipmentOnAnInputThatIsNoSelector) {
    w_addnode& w = open(407, 5, 1);
    EXPECT_EQ(w.tapinfo.equipment_type, "");
    tree.calls.clear();
    ok(w);
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes(), strings{"TEST POINT SELECTOR:  Modify Equipment: The input is not a KYV"});
    EXPECT_EQ(tree.calls, strings{});
}

TEST_F(addnode_no_selectors, InsertEquipmentOfATypeThatIsNoSelectorInsertsNothing) {
    w_addnode& w = open(206, 5, 1);
    tree.calls.clear();
    ok(w);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(tree.calls, (strings{"finditem 1,0", "select 0"}));
    EXPECT_EQ(count(), "2");
    EXPECT_FALSE(showunconnectedinput);
}

namespace {

struct root_case {
    const char* name;
    double parm;
    const char* title;
};

void PrintTo(const root_case& c, std::ostream* os) {
    *os << c.name;
}

class addnode_on_the_root : public addnode_test, public ::testing::WithParamInterface<root_case> {
  protected:
    std::string root_row() {
        std::string row;
        for (const char* column : {"equipment_type", "sys_alias1", "sys_alias2", "sys_alias3",
                                   "sys_status", "base_status", "sys_up_date"})
            row += column + std::string("=") + stored(column, 0, 0).value_or("null") + " ";
        return row;
    }
};

} // namespace

// The root's type is in no list, so the lists turn the window's copy into another equipment;
// OK must not write that copy over the root, nor delete the root.
TEST_P(addnode_on_the_root, NeverRewritesNorDeletesTheRoot) {
    const auto& c = GetParam();
    const std::string before = root_row();
    const std::string rows = count();
    w_addnode& w = open(c.parm, 0, 0);
    tree.calls.clear();
    ok(w);
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes(),
              strings{std::string(c.title) + ": The root of the network cannot be changed"});
    EXPECT_EQ(tree.calls, strings{});
    EXPECT_EQ(root_row(), before);
    EXPECT_EQ(count(), rows);
    w.cb_cancel->click();
    EXPECT_TRUE(w.is_closed());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, addnode_on_the_root,
    ::testing::Values(root_case{"ModifyInput", 3, "GENERAL:  Modify Input"},
                      root_case{"ModifyInputOfAKind", 103, "SPECTRUM ANALYSER:  Modify Input"},
                      root_case{"DeleteInput", 4, "GENERAL:  Delete Input"},
                      root_case{"ChangeStatus", 5, "GENERAL:  Change Status"},
                      root_case{"ModifyEquipment", 207, "TEST POINT SELECTOR:  Modify Equipment"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
