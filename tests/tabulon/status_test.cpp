/*
 * Checks the status setters of db_adressable and its two walks over the input tree,
 * updateneighbourstatus and updatetotopstatus, on a small network whose base statuses all start
 * OFF. Each test reads records, calls one method, then compares the returned value, the record and
 * what the table stores. The scanning_started flag decides whether setters write the table or only
 * mark the record changed. Two tests first alter a row from outside, so a write that expects the
 * old status is refused and the walk must keep nothing.
 */
#include "network_test.h"

using tabulon::db_adressable;
using tabulon::tap_data;

namespace {

// Module (2,1) at the root holds selector group 10; its input (10,1) holds selector group 20,
// a second selector (21,1) and a modulator. (30,1) and (31,1) name each other as parent.
const std::string status_rows = input_row("0", "0", "'root'", "'none'", "0", "0") +
                                input_row("2", "1", "'qvm'", "'OFF'", "0", "0") +
                                input_row("3", "1", "'qvm'", "'OFF'", "0", "0") +
                                input_row("10", "1", "'kyv16'", "'OFF'", "2", "1") +
                                input_row("10", "2", "'kyv16'", "'ON'", "2", "1") +
                                input_row("20", "1", "'kyv16'", "'ON'", "10", "1") +
                                input_row("20", "2", "'kyv16'", "'ON'", "10", "1") +
                                input_row("20", "3", "'kyv16'", "'OFF'", "10", "1") +
                                input_row("21", "1", "'kyv32'", "'ON'", "10", "1") +
                                input_row("22", "1", "'mod'", "'ON'", "10", "1") +
                                input_row("30", "1", "'kyv16'", "'ON'", "31", "1") +
                                input_row("31", "1", "'kyv16'", "'OFF'", "30", "1") +
                                input_row("31", "2", "'kyv16'", "'ON'", "30", "1") +
                                "UPDATE system_vmx SET base_status = 'OFF';\n";

class Status : public OpenNetwork {
  protected:
    // In status_rows, the fifth and sixth values of a row name its parent: (20,1) hangs under
    // (10,1), which hangs under (2,1).
    Status() : OpenNetwork(status_rows) {}
    void TearDown() override {
        // Cleared before the base teardown so a test that started a scan does not leave it set.
        scanning_started = false;
        OpenNetwork::TearDown();
    }
    // Lists slots 1 to count of the 1-based array as "group,tap status", with "null" for an empty
    // status. For example, a record of (20,2) holding OFF gives "20,2 OFF". Slots past count are
    // not read.
    std::vector<std::string> keys(const pb::array<tap_data>& taps, pb::long_t count) {
        std::vector<std::string> out;
        for (pb::long_t i = 1; i <= count; ++i)
            out.push_back(std::to_string(*taps[i].group_no) + "," +
                          std::to_string(*taps[i].tap_no) + " " + taps[i].status.value_or("null"));
        return out;
    }
    using strings = std::vector<std::string>;
};

using setter = bool (db_adressable::*)(tap_data&);

TEST_F(Status, SettersChangeAllowedTypesOnly) {
    // The cases run in order on one table: "selector OFF" finds (10,2) ON, and "module ON" finds
    // (3,1) still OFF. Together they show that selectors take ON and OFF but not ATT, a module
    // takes ATT, the modulator is refused ON, and asking for the status already held answers
    // false.
    struct {
        const char* name;
        setter set;
        long g, t;
        bool expected;
        std::string status_after;
    } const cases[] = {
        {"selector ON", &db_adressable::set_on, 10, 1, true, "ON"},
        {"selector already ON", &db_adressable::set_on, 10, 2, false, "ON"},
        {"selector OFF", &db_adressable::set_off, 10, 2, true, "OFF"},
        {"selector ATT", &db_adressable::set_att, 20, 3, false, "OFF"},
        {"module ATT", &db_adressable::set_att, 2, 1, true, "ATT"},
        {"module already OFF", &db_adressable::set_off, 3, 1, false, "OFF"},
        {"modulator ON", &db_adressable::set_on, 22, 1, false, "ON"},
        {"module ON", &db_adressable::set_on, 3, 1, true, "ON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tap_data tap = read(c.g, c.t);
        const tap_data before = tap;
        EXPECT_EQ((db.*c.set)(tap), c.expected);
        EXPECT_EQ(tap.status, c.status_after);
        // stored reads the column from the table. On true it shows the write reached the table; on
        // false it shows nothing was written.
        EXPECT_EQ(stored("sys_status", c.g, c.t), c.status_after);
        if (c.expected) {
            // A written record comes back with changed cleared and from_database set.
            EXPECT_FALSE(tap.changed) << "written";
            EXPECT_TRUE(tap.from_database);
        } else {
            // A refused call leaves every field of the record as it was.
            EXPECT_EQ(tap, before);
        }
    }
}

// With a null status both setters answer false without touching the record or the table.
TEST_F(Status, SettersLeaveANullStatus) {
    tap_data tap = read(2, 1);
    tap.status = std::nullopt;
    const tap_data before = tap;
    EXPECT_FALSE(db.set_on(tap));
    EXPECT_FALSE(db.set_att(tap));
    EXPECT_EQ(tap, before);
    EXPECT_EQ(stored("sys_status", 2, 1), "OFF");
}

// A record not marked from_database is refused alike by the status, base status and set-back
// paths.
TEST_F(Status, SettersLeaveRecordsNotFromTheDatabase) {
    tap_data tap = read(10, 1);
    tap.from_database = false;
    const tap_data before = tap;
    EXPECT_FALSE(db.set_on(tap));
    EXPECT_FALSE(db.set_base_on(tap));
    EXPECT_EQ(db.setbackbasestatus(tap), false);
    EXPECT_EQ(tap, before);
    EXPECT_EQ(stored("sys_status", 10, 1), "OFF");
}

// While a scan runs, set_on still answers true, but only the record carries ON, marked changed;
// the table keeps OFF.
TEST_F(Status, DuringAScanTheStatusIsKeptInTheRecordOnly) {
    scanning_started = true;
    tap_data tap = read(10, 1);
    EXPECT_TRUE(db.set_on(tap));
    EXPECT_EQ(tap.status, "ON");
    EXPECT_TRUE(tap.changed);
    EXPECT_EQ(stored("sys_status", 10, 1), "OFF");
}

// set_base_on takes its record by value, as the member pointer type further down shows. So the
// caller's record stays as read while the table gets base_status ON.
TEST_F(Status, BaseStatusIsWrittenFromACopy) {
    tap_data tap = read(10, 1);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the record before the call
    const tap_data before = tap;
    EXPECT_TRUE(db.set_base_on(tap));
    EXPECT_EQ(tap, before);
    EXPECT_EQ(stored("base_status", 10, 1), "ON");

    // The caller's copy still holds base OFF, so asking for OFF answers false even though the
    // table now holds ON.
    EXPECT_FALSE(db.set_base_off(tap)) << "the caller's copy still holds OFF";
    EXPECT_FALSE(db.set_base_att(read(10, 1))) << "selectors have no ATT";
    // Module (2,1) accepts ATT as a base status, as it does as a status.
    EXPECT_TRUE(db.set_base_att(read(2, 1)));
    EXPECT_EQ(stored("base_status", 2, 1), "ATT");
}

// While scanning, base setters answer false and write nothing, so neither the table nor a fresh
// read changes. Once the scan ends, the same call goes through.
TEST_F(Status, DuringAScanTheBaseStatusIsRefusedNotLost) {
    scanning_started = true;
    struct {
        const char* name;
        bool (db_adressable::*set)(tap_data);
        long g, t;
    } const cases[] = {
        {"base ON", &db_adressable::set_base_on, 10, 1},
        {"base ATT", &db_adressable::set_base_att, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tap_data tap = read(c.g, c.t);
        EXPECT_FALSE((db.*c.set)(tap));
        EXPECT_EQ(stored("base_status", c.g, c.t), "OFF");
        EXPECT_EQ(read(c.g, c.t).base_status, "OFF");
    }
    scanning_started = false;
    EXPECT_TRUE(db.set_base_on(read(10, 1)));
    EXPECT_EQ(stored("base_status", 10, 1), "ON");
}

// setbackbasestatus writes even while scanning. (10,2) holds ON with base OFF, so it ends OFF in
// both record and table, with changed cleared.
TEST_F(Status, SetBackBaseStatusWritesAlsoDuringAScan) {
    scanning_started = true;
    tap_data tap = read(10, 2);
    EXPECT_EQ(db.setbackbasestatus(tap), true);
    EXPECT_EQ(tap.status, "OFF");
    EXPECT_FALSE(tap.changed);
    EXPECT_EQ(stored("sys_status", 10, 2), "OFF");

    // A second call finds status and base equal and answers false. A null base status or a null
    // status answers nullopt instead.
    EXPECT_EQ(db.setbackbasestatus(tap), false) << "status and base status are equal";
    tap.base_status = std::nullopt;
    EXPECT_EQ(db.setbackbasestatus(tap), std::nullopt);
    tap = read(10, 1);
    tap.status = std::nullopt;
    EXPECT_EQ(db.setbackbasestatus(tap), std::nullopt);
}

// modified starts with four marked records. This shows the walk overwrites only the slots it
// reports and keeps the array's size.
TEST_F(Status, NeighboursUnderTheSameParentAreSwitchedOff) {
    pb::array<tap_data> modified;
    tap_data marker;
    marker.client_alias = "caller's";
    for (pb::long_t i = 1; i <= 4; ++i)
        modified.set(i, marker);

    tap_data start = read(20, 1);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the record before the call
    const tap_data before = start;
    // From (20,1), the ON selectors under the same parent (10,1) are switched off: (20,2) and
    // (21,1). (20,3) is already OFF and (22,1) is a modulator, so the count is 2. The start record
    // and its row stay ON.
    EXPECT_EQ(db.updateneighbourstatus(start, modified), 2);
    EXPECT_EQ(keys(modified, 2), (strings{"20,2 OFF", "21,1 OFF"}));
    EXPECT_FALSE(modified[1].changed);
    EXPECT_TRUE(modified[1].from_database);
    EXPECT_EQ(modified[3].client_alias, "caller's");
    EXPECT_EQ(modified.upperbound(), 4);
    EXPECT_EQ(start, before);
    EXPECT_EQ(stored("sys_status", 20, 1), "ON");
    EXPECT_EQ(stored("sys_status", 20, 2), "OFF");
    EXPECT_EQ(stored("sys_status", 21, 1), "OFF");
    EXPECT_EQ(stored("sys_status", 22, 1), "ON") << "not a selector";
}

TEST_F(Status, NeighbourStepNeedsASelectorThatIsOn) {
    pb::array<tap_data> modified;
    // Zero when the start is not a selector, as module (2,1), or is OFF, as (20,3). A start whose
    // type is null still lets the step run.
    EXPECT_EQ(db.updateneighbourstatus(read(2, 1), modified), 0);
    EXPECT_EQ(db.updateneighbourstatus(read(20, 3), modified), 0);
    tap_data unknown = read(20, 1);
    unknown.equipment_type = std::nullopt;
    EXPECT_EQ(db.updateneighbourstatus(unknown, modified), 2) << "a null type does not stop it";
}

// Neighbours go OFF all together or not at all: one left ON would stay ON beside the input.
TEST_F(Status, AFailedNeighbourWriteLeavesEveryNeighbourAsItWas) {
    // Another program switches (20,2) behind the row set: the write that expects ON is refused.
    net.sql().exec("UPDATE system_vmx SET sys_status = 'ATT' WHERE sys_group_no = 20 AND "
                   "sys_tap_no = 2");
    // Because (20,2) no longer holds ON, its write fails. The walk then answers 0, reports
    // nothing, and leaves (21,1) ON in both table and memory.
    pb::array<tap_data> modified;
    EXPECT_EQ(db.updateneighbourstatus(read(20, 1), modified), 0);
    EXPECT_EQ(modified.upperbound(), 0);
    EXPECT_EQ(stored("sys_status", 20, 2), "ATT");
    EXPECT_EQ(stored("sys_status", 21, 1), "ON");
    EXPECT_EQ(read(21, 1).status, "ON") << "memory shows what the table holds";
}

// Each level first switches off the ON neighbours, then turns the parent ON and climbs. That gives
// (20,2) and (21,1) OFF, then (10,1) ON, then its neighbour (10,2) OFF, then (2,1) ON: 5 records
// in that order. Module (3,1) is never touched.
TEST_F(Status, UpTheTreeNeighboursThenTheParentAtEachLevel) {
    pb::array<tap_data> modified;
    tap_data start = read(20, 1);
    EXPECT_EQ(db.updatetotopstatus(start, modified), 5);
    EXPECT_EQ(keys(modified, 5),
              (strings{"20,2 OFF", "21,1 OFF", "10,1 ON", "10,2 OFF", "2,1 ON"}));
    EXPECT_EQ(stored("sys_status", 10, 1), "ON");
    EXPECT_EQ(stored("sys_status", 2, 1), "ON");
    EXPECT_EQ(stored("sys_status", 3, 1), "OFF") << "not on the way up";
}

// The module is made an ON kyv16 so the neighbour step can run. Its only neighbour (3,1) is OFF,
// so the answer is 0 and the root row keeps its status 'none'.
TEST_F(Status, UpTheTreeFromUnderTheRootIsTheNeighbourStepOnly) {
    pb::array<tap_data> modified;
    tap_data module = read(2, 1);
    module.equipment_type = "kyv16";
    module.status = "ON";
    EXPECT_EQ(db.updatetotopstatus(module, modified), 0);
    EXPECT_EQ(stored("sys_status", 0, 0), "none");
}

// (10,1) is set to ATT from outside, so turning the parent ON is refused one level up. The walk
// answers 0 and keeps nothing: (20,2), from the first step, still holds ON.
TEST_F(Status, UpTheTreeStoresNothingWhenAWriteFails) {
    net.sql().exec("UPDATE system_vmx SET sys_status = 'ATT' WHERE sys_group_no = 10 AND "
                   "sys_tap_no = 1");
    pb::array<tap_data> modified;
    EXPECT_EQ(db.updatetotopstatus(read(20, 1), modified), 0);
    EXPECT_EQ(modified.upperbound(), 0);
    EXPECT_EQ(stored("sys_status", 10, 1), "ATT");
    EXPECT_EQ(stored("sys_status", 20, 2), "ON");
    EXPECT_EQ(stored("sys_status", 10, 2), "ON");
    EXPECT_EQ(read(10, 2).status, "ON") << "memory shows what the table holds";
}

// (30,1) and (31,1) are each other's parent. The walk turns (31,1) ON and switches its neighbour
// (31,2) OFF, then meets (30,1) again and stops with 2 records.
TEST_F(Status, UpTheTreeEndsOnAStoredCycle) {
    pb::array<tap_data> modified;
    EXPECT_EQ(db.updatetotopstatus(read(30, 1), modified), 2);
    EXPECT_EQ(keys(modified, 2), (strings{"31,1 ON", "31,2 OFF"}));
    EXPECT_EQ(stored("sys_status", 30, 1), "ON");
}

// Parent group 99 has no row, so the climb ends at once. (20,3) is OFF, so the neighbour step
// switches nothing and the answer is 0.
TEST_F(Status, UpTheTreeEndsAtAMissingParent) {
    pb::array<tap_data> modified;
    tap_data orphan = read(20, 3);
    orphan.parent_group_no = 99;
    EXPECT_EQ(db.updatetotopstatus(orphan, modified), 0);
}

} // namespace
