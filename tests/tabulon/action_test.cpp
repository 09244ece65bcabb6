#include "killed_action.h"
#include "network_test.h"
#include "row_holder.h"

#include <functional>
#include <memory>
#include <sstream>

using namespace testing_support;
using tabulon::db_adressable;
using tabulon::tap_data;

namespace {

// The demo network, with the selector ports (20,6) and (20,7) ON beside (20,5) where a case asks
// for it, and another session on it: another operator's program.
class Actions : public OpenNetwork {
  protected:
    void TearDown() override {
        release();
        OpenNetwork::TearDown();
    }
    table_rows table() {
        return net.sql().rows("SELECT * FROM system_vmx ORDER BY sys_group_no, sys_tap_no");
    }
    std::vector<tap_data> memory() { return tabulon::rows_in_memory(db); }
    void three_ports_on() {
        net.sql().exec("UPDATE system_vmx SET sys_status = 'ON' WHERE sys_group_no = 20 AND "
                       "sys_tap_no IN (6, 7)");
        db.closedatabase();
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    }
    void hold(long g, long t) {
        holder = std::make_unique<row_holder>(net.connection_string(), g, t);
    }
    void release() { holder.reset(); }
    std::string ports_on() { return count("sys_group_no = 20 AND sys_status = 'ON'"); }

    std::unique_ptr<row_holder> holder;
};

// The rows of system_vmx of the demo network.
std::string demo_inputs() {
    std::istringstream demo(read_file(schema_dir() + "/demo.sql"));
    std::string out;
    for (std::string line; std::getline(demo, line);)
        if (line.rfind("INSERT INTO system_vmx", 0) == 0) out += line + "\n";
    return out;
}

tap_data stored_input(db_adressable& base, long g, long t) {
    tap_data tap;
    base.gettapdata(g, t, tap);
    return tap;
}

long move_10_3(db_adressable& base) {
    tap_data from = stored_input(base, 10, 3), to = from;
    to.group_no = 12;
    to.from_database = false;
    return base.movetap(from, to);
}

long switch_neighbours_off(db_adressable& base) {
    pb::array<tap_data> modified;
    return base.updateneighbourstatus(stored_input(base, 20, 5), modified);
}

long switch_up_from_20_1(db_adressable& base) {
    tap_data start = stored_input(base, 20, 1);
    start.status = "ON";
    pb::array<tap_data> modified;
    return base.updatetotopstatus(start, modified);
}

struct action_case {
    const char* name;
    bool three_on;
    long held_g, held_t; // a row that the action writes, not the first
    std::function<long(db_adressable&)> act;
    long done;           // the answer once it can be stored
    const char* stored;  // a condition that the table meets once it is stored
    const char* matches; // how many rows meet it then
};

const action_case action_cases[] = {
    {"a move with its children", false, 20, 7, move_10_3, 1, "parent_kyv_qvr_group_no = 12", "32"},
    {"the neighbours switched off", true, 20, 7, switch_neighbours_off, 2,
     "sys_group_no = 20 AND sys_status = 'ON'", "1"},
    {"status carried up the tree", true, 10, 1, switch_up_from_20_1, 5,
     "sys_group_no = 10 AND sys_status = 'ON'", "1"},
};

// A lock that makes one write of the action fail leaves all of it unwritten, with one message;
// once the lock is gone the same action is stored whole.
TEST_F(Actions, ARowThatCannotBeWrittenLeavesTheWholeActionUnwritten) {
    for (const auto& c : action_cases) {
        SCOPED_TRACE(c.name);
        if (c.three_on) three_ports_on();
        db.messageactive(true);
        net.messages.shown.clear();
        const auto table_before = table();
        const auto memory_before = memory();
        hold(c.held_g, c.held_t);
        EXPECT_LT(c.act(db), 1);
        release();
        EXPECT_EQ(net.messages.shown.size(), 1u) << "one message for the action";
        EXPECT_EQ(table(), table_before) << "nothing of it stored";
        EXPECT_EQ(memory(), memory_before) << "memory shows what the table holds";
        EXPECT_EQ(db.gds_system_vmx->modifiedcount() + db.gds_system_vmx->deletedcount(), 0);

        net.messages.shown.clear();
        EXPECT_EQ(c.act(db), c.done) << sqlca.SQLErrText;
        EXPECT_TRUE(net.messages.shown.empty());
        EXPECT_EQ(count(c.stored), c.matches);
        db.closedatabase();
        net.sql().exec("DELETE FROM system_vmx");
        net.sql().exec_script(demo_inputs());
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    }
}

// The child's half: the action on the parent's network, killed when its first wait ends.
void act_and_die(const std::function<long(db_adressable&)>& act) {
    if (!killed_action_ini()) GTEST_SKIP() << "run by KilledAction tests only";
    inifile = killed_action_ini();
    db_adressable base;
    ASSERT_EQ(base.opendatabase(), 1) << sqlca.SQLErrText;
    kill_when_a_wait_ends();
    act(base);
    _exit(0);
}

TEST(KilledAction, DISABLED_Move) {
    act_and_die(move_10_3);
}
TEST(KilledAction, DISABLED_Neighbours) {
    act_and_die(switch_neighbours_off);
}

// A program killed in the middle of an action leaves all of it or none of it in the table.
TEST_F(Actions, KilledInTheMiddleLeavesAllOrNothing) {
    db.closedatabase();
    const int moved = run_killed_action("KilledAction.DISABLED_Move", net.ini_path());
    EXPECT_TRUE(WIFSIGNALED(moved) || (WIFEXITED(moved) && WEXITSTATUS(moved) == 0)) << moved;
    const std::string state = count("sys_group_no = 12 AND sys_tap_no = 3") + " new, " +
                              count("parent_kyv_qvr_group_no = 12") + " children under it, " +
                              count("sys_group_no = 10 AND sys_tap_no = 3") + " old";
    EXPECT_TRUE(state == "1 new, 32 children under it, 0 old" ||
                state == "0 new, 0 children under it, 1 old")
        << state;

    three_ports_on();
    db.closedatabase();
    const int switched = run_killed_action("KilledAction.DISABLED_Neighbours", net.ini_path());
    EXPECT_TRUE(WIFSIGNALED(switched) || (WIFEXITED(switched) && WEXITSTATUS(switched) == 0));
    const std::string on = ports_on();
    EXPECT_TRUE(on == "1" || on == "3") << on << " ports ON under one parent";
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
}

// Another operator deleted the parent a moment ago; this program's memory still holds it, the
// table does not. The write is refused as for a parent that memory lacks.
TEST_F(Actions, AParentThatAnotherSessionDeletedIsFoundMissing) {
    struct {
        const char* name;
        long parent_g, parent_t; // deleted by the other session
        std::function<long(db_adressable&)> write;
    } const cases[] = {
        {"installing under it", 1, 2,
         [](db_adressable& base) {
             tap_data tap = tabulon::new_input(4, 1);
             return long(base.inserttap(tap));
         }},
        {"moving an input under it", 11, 1,
         [](db_adressable& base) {
             tap_data tap = stored_input(base, 20, 2);
             tap.parent_group_no = 11;
             tap.parent_tap_no = 1;
             tap.changed = true;
             return long(base.settap(tap));
         }},
        {"giving an input a new key under it", 2, 1, move_10_3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net.messages.shown.clear();
        const auto memory_before = memory();
        net.sql().exec("DELETE FROM system_vmx WHERE sys_group_no = " + std::to_string(c.parent_g) +
                       " AND sys_tap_no = " + std::to_string(c.parent_t));
        const auto table_before = table();
        EXPECT_EQ(c.write(db), db_adressable::parent_missing);
        ASSERT_EQ(net.messages.shown.size(), 1u);
        EXPECT_EQ(net.messages.shown[0].title, "ModifyTapData");
        EXPECT_NE(net.messages.shown[0].text.find("parent input (" + std::to_string(c.parent_g) +
                                                  ", " + std::to_string(c.parent_t) + ")"),
                  std::string::npos)
            << net.messages.shown[0].text;
        EXPECT_EQ(table(), table_before) << "nothing stored";
        EXPECT_EQ(memory(), memory_before);
        EXPECT_EQ(db.gds_system_vmx->modifiedcount() + db.gds_system_vmx->deletedcount(), 0);
        net.sql().exec_script(input_row(std::to_string(c.parent_g), std::to_string(c.parent_t),
                                        "'qvm'", "'ON'", "0", "0"));
    }
}

} // namespace
