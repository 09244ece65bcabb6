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
