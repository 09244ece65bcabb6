#include "addnode_fixture.h"
#include "row_holder.h"

#include "platform/globals.h"
#include "tabulon/globals.h"

#include <algorithm>
#include <memory>

using namespace testing_support;
using strings = std::vector<std::string>;
using tabulon::tap_data;

namespace {

// OK actions that write several rows: stored whole, or refused whole with the tree as it was.
class addnode_action : public addnode_test {
  protected:
    void TearDown() override {
        release();
        addnode_test::TearDown();
    }
    void ok(w_addnode& w) {
        w.cb_ok->click();
        run_posted();
    }
    void hold(long g, long t) {
        holder = std::make_unique<row_holder>(net.connection_string(), g, t);
    }
    void release() { holder.reset(); }
    long changes_to_the_tree() const {
        return std::count_if(tree.calls.begin(), tree.calls.end(), [](const std::string& c) {
            return c.rfind("finditem", 0) != 0 && c.rfind("gettapdata", 0) != 0 &&
                   c.rfind("getkyvtap", 0) != 0 && c.rfind("hideunusedgroup", 0) != 0 &&
                   c.rfind("displayunusedgroup", 0) != 0;
        });
    }
    std::unique_ptr<row_holder> holder;
};

} // namespace

// Switching (20,1) ON switches its neighbour (20,5) OFF: when the neighbour cannot be written,
// neither is stored and the tree shows both as they were.
TEST_F(addnode_action, ChangeStatusWithANeighbourThatCannotBeWritten) {
    w_addnode& w = open(405, 20, 1);
    choose(*w.ddlb_status, "ON");
    tree.calls.clear();
    hold(20, 5);
    ok(w);
    release();
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes(), strings{"GENERAL:  Change Status: Unable to set this Input Status"});
    EXPECT_EQ(stored("sys_status", 20, 1), "OFF");
    EXPECT_EQ(stored("sys_status", 20, 5), "ON");
    EXPECT_EQ(read(20, 1).status, "OFF") << "memory shows what the table holds";
    EXPECT_EQ(read(20, 5).status, "ON");
    EXPECT_EQ(changes_to_the_tree(), 0);
    EXPECT_EQ(tree.tap_at(tree.handle_of(20, 5)).status, "ON");

    ok(w);
    EXPECT_TRUE(w.is_closed()) << "the same OK goes through once the row is free";
    EXPECT_EQ(stored("sys_status", 20, 1), "ON");
    EXPECT_EQ(stored("sys_status", 20, 5), "OFF");
}

// "Connect All" stores every port or none, with one message, and the tree gets no node.
TEST_F(addnode_action, ConnectAllThatCannotBeStored) {
    db.messageactive(true);
    connection_mode = 1;
    w_addnode& w = open(206, 3, 1);
    type_into(*w.sle_group, "50");
    tree.calls.clear();
    hold(3, 1);
    ok(w);
    release();
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes().size(), 1u) << "one message for the sixteen ports";
    EXPECT_EQ(count("sys_group_no = 50"), "0");
    tap_data port;
    EXPECT_EQ(db.gettapdata(50, 1, port), 0);
    EXPECT_EQ(changes_to_the_tree(), 0);
    EXPECT_EQ(tree.handle_of(50, 1), -1);

    ok(w);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(count("sys_group_no = 50"), "16");
}

// The new type and control reach the rows, so that the placement rule, later OKs and the next
// start all see the selector as it was modified.
TEST_F(addnode_action, ModifyEquipmentIsStoredAndLaterActionsFollowIt) {
    w_addnode& w = open(407, 20, 1);
    choose(*w.ddlb_equipment_type, "kyv16");
    choose(*w.ddlb_control, "FSK");
    ok(w);
    ASSERT_TRUE(w.is_closed());
    EXPECT_EQ(count("sys_group_no = 20 AND equipment_type = 'kyv16' AND sys_alias3 = 'FSK'"), "32");
    EXPECT_EQ(stored("sys_alias2", 20, 7), "kyv16@20_7");
    const tap_data port = tree.tap_at(tree.handle_of(20, 1));
    EXPECT_FALSE(port.changed) << "the node holds the record as stored";
    EXPECT_EQ(port.equipment_type, "kyv16");

    applicationcurrenttap = port;
    w_addnode& status = open(405, 20, 1);
    choose(*status.ddlb_status, "ON");
    ok(status);
    EXPECT_TRUE(status.is_closed()) << "no Invalid Input";
    EXPECT_EQ(boxes(), strings{});
    EXPECT_EQ(stored("sys_status", 20, 1), "ON");

    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    EXPECT_EQ(read(20, 32).equipment_type, "kyv16") << "kept after a restart";
}

// Another program changed one port meanwhile: no port is stored, the tree keeps what is
// stored, the window stays open and the message says why.
TEST_F(addnode_action, ModifyEquipmentThatIsRefusedLeavesTheTreeAsStored) {
    net.sql().exec("UPDATE system_vmx SET sys_alias2 = 'elsewhere' WHERE sys_group_no = 20 AND "
                   "sys_tap_no = 3");
    w_addnode& w = open(407, 20, 1);
    choose(*w.ddlb_equipment_type, "kyv16");
    tree.calls.clear();
    ok(w);
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes(), strings{"ModifyTapData: Update not accepted by the database"});
    EXPECT_EQ(count("sys_group_no = 20 AND equipment_type = 'kyv32'"), "32");
    EXPECT_EQ(read(20, 1).equipment_type, "kyv32");
    EXPECT_EQ(changes_to_the_tree(), 0);
    EXPECT_EQ(tree.tap_at(tree.handle_of(20, 1)).equipment_type, "kyv32");
    EXPECT_EQ(tree.handle_of(20, 32) > 0, true) << "no port left the tree";
}

// The type list offers selectors only; an input that is none is refused with the window's own
// message, whatever the list shows.
TEST_F(addnode_action, ModifyEquipmentOnAModule) {
    w_addnode& w = open(407, 2, 1);
    tree.calls.clear();
    ok(w);
    EXPECT_FALSE(w.is_closed());
    EXPECT_EQ(boxes(), strings{"TEST POINT SELECTOR:  Modify Equipment: The input is not a KYV"});
    EXPECT_EQ(tree.calls, strings{});
    EXPECT_EQ(stored("equipment_type", 2, 1), "qvm");
}
