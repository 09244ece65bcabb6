/*
 * Tests the tap table's reads and writes against the demo network that OpenNetwork opens: key
 * lookup, children lists, counting, and the write calls settap, modifytapdata, inserttap,
 * deletetap and movetap. Each test takes records through read() or new_input(), changes fields and
 * the changed and from_database flags, then checks four things: the return code, the flags
 * afterwards, the table through stored() and count(), and the row set in memory. The codes seen
 * here are 1 for a stored write, 0 when nothing is written or no row matches, -1 for a row number
 * or flag that is refused before writing, and -2 when the database refuses the update and one
 * message is shown. Changes made straight to the table through net.sql() are seen by the row set
 * only after closedatabase() and opendatabase().
 */
#include "network_test.h"

using tabulon::new_input;
using tabulon::tap_data;

namespace {

// The demo network: analyser (1,1) > module (2,1) > selector 10 (16 inputs), whose input (10,3)
// holds selector 20 (32 inputs); 70 rows with the root.
class Writing : public OpenNetwork {
  protected:
    // The text of the single message shown when the database refuses an update.
    const std::string not_accepted = "Update not accepted by the database";
};

// An unknown group (99) and an absent group (nullopt) both return 0 and leave the record exactly
// as passed, the alias marker included. A found key returns 1 and fills the record; here input 5
// of selector 20, whose parent is input (10,3).
TEST_F(Writing, KeySearch) {
    tap_data tap;
    tap.client_alias = "untouched";
    const tap_data before = tap;
    EXPECT_EQ(db.gettapdata(99, 1, tap), 0);
    EXPECT_EQ(db.gettapdata(std::nullopt, 1, tap), 0);
    EXPECT_EQ(tap, before);
    EXPECT_EQ(db.gettapdata(20, 5, tap), 1);
    EXPECT_EQ(tap.status, "ON");
    EXPECT_EQ(tap.parent_group_no, 10);
    EXPECT_EQ(tap.parent_tap_no, 3);
}

// Children are numbered from index 1 in row order. The root (0,0) has the two analysers, and
// (10,3) has selector 20's 32 inputs with tap_no 1 to 32.
TEST_F(Writing, ChildrenComeInRowOrderWithoutTheRoot) {
    pb::array<tap_data> children;
    EXPECT_EQ(db.getchildrentap(0, 0, children), 2);
    EXPECT_EQ(children[1].client_alias, "Head-end analyser");
    EXPECT_EQ(children[2].client_alias, "Hub analyser");

    EXPECT_EQ(db.getchildrentap(10, 3, children), 32);
    for (long i = 1; i <= 32; ++i)
        EXPECT_EQ(children[i].tap_no, i);
}

// With no children the call returns 0 and leaves the caller's array as it was, bounds and contents
// alike. A later call with two children leaves the upper bound at 2.
TEST_F(Writing, ParentWithoutChildrenLeavesTheArray) {
    pb::array<tap_data> children;
    tap_data marker;
    marker.client_alias = "caller's";
    children.set(1, marker);
    children.set(2, marker);
    EXPECT_EQ(db.getchildrentap(20, 1, children), 0);
    EXPECT_EQ(children.upperbound(), 2);
    EXPECT_EQ(children[1].client_alias, "caller's");
    EXPECT_EQ(db.getchildrentap(0, 0, children), 2);
    EXPECT_EQ(children.upperbound(), 2);
}

// The 70 demo rows minus the root give 69.
TEST_F(Writing, TotalTapsLeavesTheRootOut) {
    EXPECT_EQ(db.totaltaps(), 69);
}

// Opens with a setup script that adds no rows, so the table starts empty.
class Counting : public OpenNetwork {
  protected:
    Counting() : OpenNetwork(std::string("SELECT 1;\n")) {}
};

// An empty table counts 0. A table holding only the root, reread after reopening, still counts 0
// because the root is never counted.
TEST_F(Counting, EmptyTableAndRootOnly) {
    EXPECT_EQ(db.totaltaps(), 0);
    net.sql().exec(input_row("0", "0", "'root'", "'none'", "0", "0"));
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1);
    EXPECT_EQ(db.totaltaps(), 0);
}

// With changed false, modifytapdata returns 0 even for row 999, past the 70 rows. The flag is
// tested before the row number, and the table keeps OFF.
TEST_F(Writing, UnchangedRecordWritesNothing) {
    tap_data tap = read(10, 2);
    tap.status = "ON";
    tap.changed = false;
    EXPECT_EQ(db.modifytapdata(999, tap), 0) << "checked before the row number";
    EXPECT_EQ(db.settap(tap), 0);
    EXPECT_EQ(stored("sys_status", 10, 2), "OFF");
}

// Row numbers run from 1 to 70, so 0 and 71 are both refused with -1.
TEST_F(Writing, RowOutsideTheRowSet) {
    tap_data tap = read(10, 2);
    tap.changed = true;
    EXPECT_EQ(db.modifytapdata(0, tap), -1);
    EXPECT_EQ(db.modifytapdata(71, tap), -1);
}

// A stored write returns 1, clears changed and sets from_database. Status and client alias reach
// sys_status and sys_alias1, user_field2 reaches its own column, base_status stays OFF, and the
// row set shows the new status.
TEST_F(Writing, WriteSendsChangedFieldsAndCommits) {
    tap_data tap = read(10, 2);
    tap.status = "ON";
    tap.client_alias = "Amplifier out";
    tap.user_field2 = "second";
    tap.changed = true;
    EXPECT_EQ(db.settap(tap), 1);
    EXPECT_FALSE(tap.changed);
    EXPECT_TRUE(tap.from_database);
    EXPECT_EQ(stored("sys_status", 10, 2), "ON");
    EXPECT_EQ(stored("sys_alias1", 10, 2), "Amplifier out");
    EXPECT_EQ(stored("user_field2", 10, 2), "second");
    EXPECT_EQ(stored("base_status", 10, 2), "OFF") << "user fields do not reach base_status";
    EXPECT_EQ(read(10, 2).status, "ON");
}

// Level, weight and date are sent on every write of a changed record. A null level or date
// therefore stores NULL, and weight 9 stores 9.
TEST_F(Writing, LevelWeightAndDateAreWrittenEveryTimeNullsIncluded) {
    tap_data tap = read(10, 2);
    tap.level = std::nullopt;
    tap.weight = 9;
    tap.last_update = std::nullopt;
    tap.changed = true;
    EXPECT_EQ(db.settap(tap), 1);
    EXPECT_EQ(stored("sys_level", 10, 2), std::nullopt);
    EXPECT_EQ(pb::Long(stored("sys_weight", 10, 2)), 9);
    EXPECT_EQ(stored("sys_up_date", 10, 2), std::nullopt);
}

TEST_F(Writing, NullFieldsAndEmptyOverNullAreNotWritten) {
    tap_data tap = read(10, 2); // sys_tech_detail is '' in the demo; make it null first
    // The row set is reopened so that read() sees the NULL detail, which the record holds as "".
    net.sql().exec("UPDATE system_vmx SET sys_tech_detail = NULL, sys_address = 'kept' "
                   "WHERE sys_group_no = 10 AND sys_tap_no = 2");
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1);
    tap = read(10, 2);
    EXPECT_EQ(tap.tech_detail, "");
    tap.address = std::nullopt;
    tap.changed = true;
    // Writing "" back leaves the column NULL, and a nullopt address leaves the stored 'kept'.
    EXPECT_EQ(db.settap(tap), 1);
    EXPECT_EQ(stored("sys_tech_detail", 10, 2), std::nullopt) << "empty over null";
    EXPECT_EQ(stored("sys_address", 10, 2), "kept") << "a null field is never written";
}

// Tap 77 has no row, so settap returns 0 and no row is created.
TEST_F(Writing, SetTapOfAnUnknownKey) {
    tap_data tap = read(10, 2);
    tap.tap_no = 77;
    tap.changed = true;
    EXPECT_EQ(db.settap(tap), 0);
    EXPECT_EQ(count("sys_tap_no = 77"), "0");
}

// A stored insert returns 1 and sets the flags as settap does, raising the count to 70. Only
// values that differ from empty are sent, so tech_detail stays NULL.
TEST_F(Writing, InsertAddsOneRow) {
    tap_data tap = new_input(4, 1);
    EXPECT_EQ(db.inserttap(tap), 1);
    EXPECT_TRUE(tap.from_database);
    EXPECT_FALSE(tap.changed);
    EXPECT_EQ(db.totaltaps(), 70);
    EXPECT_EQ(stored("sys_status", 4, 1), "ON");
    EXPECT_EQ(stored("sys_tech_detail", 4, 1), std::nullopt) << "only what differs from empty";
    EXPECT_EQ(read(4, 1).parent_tap_no, 2);
}

// An unchanged new record returns 0. The row set and the table both keep 70 rows, and the row set
// has no pending modification.
TEST_F(Writing, InsertOfAnUnchangedRecordAddsNothing) {
    tap_data tap = new_input(4, 1);
    tap.changed = false;
    EXPECT_EQ(db.inserttap(tap), 0);
    EXPECT_EQ(db.gds_system_vmx->rowcount(), 70);
    EXPECT_EQ(db.gds_system_vmx->modifiedcount(), 0);
    EXPECT_EQ(count(), "70");
}

// The key (10,2) exists. The insert returns less than 1, and the row set, the table and the stored
// row are unchanged. The refused row is dropped from the row set, so the next insert stores 1 row.
TEST_F(Writing, InsertOfAnExistingKeyIsRefusedAndLeavesTheRows) {
    tap_data tap = new_input(10, 2);
    EXPECT_LT(db.inserttap(tap), 1);
    EXPECT_EQ(db.gds_system_vmx->rowcount(), 70);
    EXPECT_EQ(count(), "70");
    EXPECT_EQ(read(10, 2).equipment_type, "kyv16");
    tap_data next = new_input(4, 1);
    EXPECT_EQ(db.inserttap(next), 1) << "the refused row is not sent again";
}

// A stored delete returns 1 and clears both flags. The count drops to 68, group 20 keeps 31 rows,
// and the key is no longer found.
TEST_F(Writing, DeleteRemovesTheRow) {
    tap_data tap = read(20, 32);
    EXPECT_EQ(db.deletetap(tap), 1);
    EXPECT_FALSE(tap.changed);
    EXPECT_FALSE(tap.from_database);
    EXPECT_EQ(db.totaltaps(), 68);
    EXPECT_EQ(count("sys_group_no = 20"), "31");
    tap_data gone;
    EXPECT_EQ(db.gettapdata(20, 32, gone), 0);
}

// With no row to delete the call returns 0, keeps from_database and shows no message, unlike a
// refusal.
TEST_F(Writing, DeleteOfAnUnknownKey) {
    tap_data tap = new_input(4, 9);
    tap.from_database = true;
    EXPECT_EQ(db.deletetap(tap), 0);
    EXPECT_TRUE(tap.from_database);
    EXPECT_TRUE(net.messages.shown.empty());
}

// Another program changes the table behind the row set: the write is refused, not
// overwritten, the row set shows the rows as read, and later writes still go through.
TEST_F(Writing, RowChangedMeanwhileIsRefusedAndLaterWritesSucceed) {
    // The database is not reopened, so the row set still holds OFF while the table holds ATT.
    net.sql().exec("UPDATE system_vmx SET sys_status = 'ATT' WHERE sys_group_no = 10 AND "
                   "sys_tap_no = 2");
    tap_data tap = read(10, 2);
    tap.status = "ON";
    tap.changed = true;
    // The write is refused with -2 and one message titled ModifyTapData.
    EXPECT_EQ(db.settap(tap), -2);
    ASSERT_EQ(net.messages.shown.size(), 1u);
    EXPECT_EQ(net.messages.shown[0].title, "ModifyTapData");
    EXPECT_EQ(net.messages.shown[0].text, not_accepted);
    // The record keeps changed true, while the row set goes back to OFF with no pending
    // modification, and the table keeps ATT.
    EXPECT_TRUE(tap.changed);
    EXPECT_EQ(stored("sys_status", 10, 2), "ATT");
    EXPECT_EQ(read(10, 2).status, "OFF") << "memory no longer shows the refused value";
    EXPECT_EQ(db.gds_system_vmx->modifiedcount(), 0);

    // A write to another row succeeds after the refusal.
    tap_data other = read(10, 4);
    other.status = "ON";
    other.changed = true;
    EXPECT_EQ(db.settap(other), 1);
    EXPECT_EQ(stored("sys_status", 10, 4), "ON");
    EXPECT_EQ(stored("sys_status", 10, 2), "ATT");
}

// The row is renamed behind the row set. The delete is refused with -2 and a DeleteTap message,
// and the row stays in memory: the count stays 69 and no deletion is pending. Deleting another row
// then succeeds.
TEST_F(Writing, RowDeletedMeanwhileIsRefusedAndStaysInMemory) {
    net.sql().exec("UPDATE system_vmx SET sys_alias1 = 'renamed' WHERE sys_group_no = 20 AND "
                   "sys_tap_no = 7");
    tap_data tap = read(20, 7);
    EXPECT_EQ(db.deletetap(tap), -2);
    ASSERT_EQ(net.messages.shown.size(), 1u);
    EXPECT_EQ(net.messages.shown[0].title, "DeleteTap");
    EXPECT_TRUE(tap.from_database);
    EXPECT_EQ(db.totaltaps(), 69);
    EXPECT_EQ(read(20, 7).tap_no, 7);
    EXPECT_EQ(db.gds_system_vmx->deletedcount(), 0);
    tap_data other = read(20, 8);
    EXPECT_EQ(db.deletetap(other), 1);
}

TEST_F(Writing, TooLongTextIsRefusedByTheDatabase) {
    tap_data tap = read(10, 2);
    // The value is one character over the column width. The result is below 1, and both the table
    // and the row set keep OFF; a ten-character value is then stored.
    tap.status = "ABCDEFGHIJK"; // 11 characters in a column of 10
    tap.changed = true;
    EXPECT_LT(db.settap(tap), 1);
    EXPECT_EQ(stored("sys_status", 10, 2), "OFF");
    EXPECT_EQ(read(10, 2).status, "OFF");
    tap.status = "ABCDEFGHIJ";
    EXPECT_EQ(db.settap(tap), 1) << "ten characters fit";
}

// With both records from the database movetap returns -2, and with neither from the database it
// returns -1. Both records stay unchanged in each case.
TEST_F(Writing, MoveRefusesWrongFlags) {
    tap_data from = read(20, 1), to = from;
    to.group_no = 21;
    to.from_database = true;
    const tap_data from_before = from, to_before = to;
    EXPECT_EQ(db.movetap(from, to), -2);
    EXPECT_EQ(from, from_before);
    EXPECT_EQ(to, to_before);
    from.from_database = false;
    to.from_database = false;
    const tap_data f2 = from, t2 = to;
    EXPECT_EQ(db.movetap(from, to), -1);
    EXPECT_EQ(from, f2);
    EXPECT_EQ(to, t2);
}

TEST_F(Writing, MoveGivesANewKeyAndReparentsTheChildren) {
    // The address is set on `from` after `to` was copied, yet `to` ends with it, so the move
    // carries over `from`'s values. The automatic name built from equipment type and key follows
    // the new key, `from` is cleared, the old row goes and all 32 children point at (12,3).
    tap_data from = read(10, 3), to = from;
    from.address = "Cabinet 3";
    to.group_no = 12;
    to.tap_no = 3;
    to.from_database = false;
    EXPECT_EQ(db.movetap(from, to), 1);
    EXPECT_EQ(to.local_alias, "kyv16@12_3");
    EXPECT_EQ(to.client_alias, "kyv16@12_3") << "an automatic name follows the key";
    EXPECT_EQ(to.address, "Cabinet 3");
    EXPECT_TRUE(to.from_database);
    EXPECT_FALSE(from.from_database);
    EXPECT_EQ(from.address, "");
    EXPECT_EQ(count("sys_group_no = 10 AND sys_tap_no = 3"), "0");
    EXPECT_EQ(count("parent_kyv_qvr_group_no = 12 AND parent_kyv_qvr_tap_no = 3"), "32");
    pb::array<tap_data> children;
    EXPECT_EQ(db.getchildrentap(12, 3, children), 32);
}

// The children follow the whole new key, whichever half of it changes.
struct new_key {
    const char* name;
    long group_no, tap_no;
};

// Lets the test framework print a case by its name.
void PrintTo(const new_key& k, std::ostream* os) {
    *os << k.name;
}

class MoveToNewKey : public Writing, public ::testing::WithParamInterface<new_key> {};

// Moves (10,3) to the case's key and checks that every child, in the table and in the row set,
// carries both halves of that key.
TEST_P(MoveToNewKey, ReparentsTheChildrenUnderBothHalves) {
    const auto& c = GetParam();
    tap_data from = read(10, 3), to = from;
    to.group_no = c.group_no;
    to.tap_no = c.tap_no;
    to.from_database = false;
    ASSERT_EQ(db.movetap(from, to), 1) << sqlca.SQLErrText;
    const std::string under_new_key = "parent_kyv_qvr_group_no = " + std::to_string(c.group_no) +
                                      " AND parent_kyv_qvr_tap_no = " + std::to_string(c.tap_no);
    EXPECT_EQ(count(under_new_key), "32");
    EXPECT_EQ(count("parent_kyv_qvr_group_no = 10 AND parent_kyv_qvr_tap_no = 3"), "0");
    pb::array<tap_data> children;
    ASSERT_EQ(db.getchildrentap(c.group_no, c.tap_no, children), 32);
    for (long i = 1; i <= 32; ++i) {
        EXPECT_EQ(children[i].parent_group_no, c.group_no);
        EXPECT_EQ(children[i].parent_tap_no, c.tap_no);
    }
}

// The third argument names each instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(Move, MoveToNewKey,
                         ::testing::Values(new_key{"NewGroupSameTapNumber", 12, 3},
                                           new_key{"SameGroupNewTapNumber", 10, 40},
                                           new_key{"NewGroupAndTapNumber", 12, 5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A name typed in by hand, here the module's, is kept under the new key (6,1).
TEST_F(Writing, MoveKeepsAGivenName) {
    tap_data from = read(2, 1), to = from;
    to.group_no = 6;
    to.from_database = false;
    EXPECT_EQ(db.movetap(from, to), 1);
    EXPECT_EQ(to.client_alias, "Head-end module");
    EXPECT_EQ(stored("sys_alias1", 6, 1), "Head-end module");
}

// The new row is copied from the old one in the database: values that a record holds only
// approximately, or not at all, reach it as stored.
TEST_F(Writing, MoveCarriesEveryValueAsStored) {
    // Off SQLite the columns are changed to a fraction and a timestamp; SQLite takes the values as
    // given and also gets a blob in couleur. The database is reopened so the row set reads them.
    const bool sqlite = testing_support::current_backend() == testing_support::backend::sqlite;
    if (!sqlite)
        net.sql().exec("ALTER TABLE system_vmx ALTER COLUMN sys_weight TYPE NUMERIC(12,1), "
                       "ALTER COLUMN sys_up_date TYPE TIMESTAMP");
    net.sql().exec(std::string("UPDATE system_vmx SET sys_level = 5000000000, sys_weight = 2.5, "
                               "sys_up_date = '2024-05-01 10:30:00'") +
                   (sqlite ? ", couleur = X'00FF'" : "") +
                   " WHERE sys_group_no = 10 AND sys_tap_no = 3");
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    const auto row_before = net.sql().rows(
        "SELECT sys_level, sys_weight, sys_up_date, couleur, sys_tech_detail, sys_status "
        "FROM system_vmx WHERE sys_group_no = 10 AND sys_tap_no = 3");
    tap_data from = read(10, 3), to = from;
    to.group_no = 12;
    to.status = "ON";
    to.from_database = false;
    ASSERT_EQ(db.movetap(from, to), 1) << sqlca.SQLErrText;
    auto row_after = net.sql().rows(
        "SELECT sys_level, sys_weight, sys_up_date, couleur, sys_tech_detail, sys_status "
        "FROM system_vmx WHERE sys_group_no = 12 AND sys_tap_no = 3");
    ASSERT_EQ(row_after.size(), 1u);
    EXPECT_EQ(row_after[0][5], "ON") << "what the caller changed is written";
    // Status is the only column the caller changed, so after setting it back the whole row must
    // match the row before the move.
    row_after[0][5] = row_before[0][5];
    EXPECT_EQ(row_after, row_before);
    EXPECT_EQ(count("sys_group_no = 10 AND sys_tap_no = 3"), "0");
    EXPECT_EQ(count("parent_kyv_qvr_group_no = 12 AND parent_kyv_qvr_tap_no = 3"), "32");
    EXPECT_EQ(read(12, 3), to) << "memory holds the row as the table does";
    tap_data moved = read(12, 3);
    EXPECT_EQ(db.deletetap(moved), 1) << "the row is found by what the table holds";
    EXPECT_EQ(count("sys_group_no = 12 AND sys_tap_no = 3"), "0");
}

// The copy is made only from the row as it was read.
TEST_F(Writing, MoveOfARowChangedMeanwhileWritesNothing) {
    // `from` is read before the weight changes in the table, so the copy no longer matches the row
    // as read.
    tap_data from = read(10, 3), to = from;
    net.sql().exec("UPDATE system_vmx SET sys_weight = 9 WHERE sys_group_no = 10 AND "
                   "sys_tap_no = 3");
    to.group_no = 12;
    to.from_database = false;
    // The move returns -2 and leaves everything in place: no row in group 12, the children still
    // under (10,3), the old row kept and no new row in memory.
    EXPECT_EQ(db.movetap(from, to), -2);
    ASSERT_EQ(net.messages.shown.size(), 1u);
    EXPECT_EQ(net.messages.shown[0].text, "Update not accepted by the database");
    EXPECT_EQ(count("sys_group_no = 12"), "0");
    EXPECT_EQ(count("parent_kyv_qvr_group_no = 10 AND parent_kyv_qvr_tap_no = 3"), "32");
    EXPECT_EQ(count("sys_group_no = 10 AND sys_tap_no = 3"), "1");
    tap_data none;
    EXPECT_EQ(db.gettapdata(12, 3, none), 0) << "memory holds no new row either";
}

// The new row, the children and the old row go together: a child that cannot follow keeps
// the whole move from being stored.
TEST_F(Writing, MoveThatWouldLeaveAChildBehindStoresNothing) {
    // Another program re-parents one child after the row set read it.
    net.sql().exec("UPDATE system_vmx SET parent_kyv_qvr_group_no = 99 WHERE sys_group_no = 20 "
                   "AND sys_tap_no = 9");
    // Child (20,9) was re-parented in the table after being read. The move stores nothing: `from`
    // is unchanged, `to` stays not from the database, and the row set still lists 32 children
    // under (10,3).
    tap_data from = read(10, 3), to = from;
    to.group_no = 12;
    to.from_database = false;
    const tap_data from_before = from;
    EXPECT_EQ(db.movetap(from, to), -2);
    EXPECT_EQ(count("parent_kyv_qvr_group_no = 12"), "0");
    EXPECT_EQ(count("sys_group_no = 12 AND sys_tap_no = 3"), "0");
    EXPECT_EQ(count("sys_group_no = 10 AND sys_tap_no = 3"), "1");
    EXPECT_EQ(from, from_before);
    EXPECT_FALSE(to.from_database);
    tap_data gone;
    EXPECT_EQ(db.gettapdata(12, 3, gone), 0) << "memory shows what the table holds";
    pb::array<tap_data> children;
    EXPECT_EQ(db.getchildrentap(10, 3, children), 32);
}

} // namespace
