/*
 * OK in Insert Equipment (206) and Modify Equipment (407), plus the guard on the root in every
 * editing mode. Insert adds one tree input per port of kyv16 (16) under the parent, writes rows
 * only when connection_mode is 1, and switches showunconnectedinput on. Modify rewrites every
 * input of the group, deletes surplus ports that exist only in the tree when shrinking, and adds
 * none when growing. A second fixture runs on a network without selector types, and a
 * parameterised one repeats the root check for five modes.
 */
#include "addnode_ok.h"

#include "platform/globals.h"

#include <QTest>

#include <functional>
#include <string>

// finditem 40,0 finds the tree-only group, so the insert stops with a message before writing a row
// or changing showunconnectedinput.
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
    // Pre-incremented per case, giving groups 51, 52 and 53, so no case meets the group of an
    // earlier one.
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
        // All 16 nodes are inserted whether or not rows are written; only the connected case also
        // updates each node with settapdata.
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
            // A typed name gets the port number appended, so "Hall" on port 16 gives "Hall16";
            // with no name the local alias is used.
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
    // With the parent's node gone the insert is refused and no node is inserted.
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

// Shrinking 32 to 16 deletes only ports 17 to 24, which are marked as tree-only; ports 25 to 32
// keep their nodes because they are marked as stored.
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
    // Eight deletions, one for each tree-only port from 17 to 24.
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
        // Inputs marked as stored are written and so end up unchanged; tree-only ones keep changed
        // set.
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

// Growing to 32 ports updates the 16 existing nodes and inserts none for ports 17 to 32.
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

// Runs on the no_selectors rows, so no selector type is offered.
class addnode_no_selectors : public addnode_test {
  protected:
    addnode_no_selectors() : addnode_test(no_selectors) {}
};

} // namespace

TEST_F(addnode_no_selectors, ModifyEquipmentOnAnInputThatIsNoSelector) {
    w_addnode& w = open(407, 5, 1);
    // The modulator's type is in no selector list, so the window's copy opens with an empty type
    // and OK refuses it without a tree call.
    EXPECT_EQ(w.tapinfo.equipment_type, "");
    tree.calls.clear();
    ok(w);
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes(), strings{"TEST POINT SELECTOR:  Modify Equipment: The input is not a KYV"});
    EXPECT_EQ(tree.calls, strings{});
}

// With no selector type, OK only looks up group 1 and clears the selection: nothing is inserted,
// both rows remain, and the flag stays off.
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

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const root_case& c, std::ostream* os) {
    *os << c.name;
}

class addnode_on_the_root : public addnode_test, public ::testing::WithParamInterface<root_case> {
  protected:
    // Snapshot of the root row's columns as one string, with "null" for a column that yields no
    // value, so any write over the root shows as a difference.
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
    // For each mode, OK must show the mode's message, make no tree call and leave the root row and
    // the row count as they were; Cancel still closes.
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

// Modes 3, 103, 4, 5 and 207, each named after its case so a failure names the mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, addnode_on_the_root,
    ::testing::Values(root_case{"ModifyInput", 3, "GENERAL:  Modify Input"},
                      root_case{"ModifyInputOfAKind", 103, "SPECTRUM ANALYSER:  Modify Input"},
                      root_case{"DeleteInput", 4, "GENERAL:  Delete Input"},
                      root_case{"ChangeStatus", 5, "GENERAL:  Change Status"},
                      root_case{"ModifyEquipment", 207, "TEST POINT SELECTOR:  Modify Equipment"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
