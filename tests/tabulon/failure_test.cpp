/*
 * Tests of what happens when a write fails because a commit is blocked or the database raises an
 * error. Each path must answer its failure code and show exactly one box, titled for the path,
 * whose text starts with "ERROR(". Afterwards no transaction may be open, and both table() and
 * memory() must match the snapshots taken before the write. Commits are blocked around exactly one
 * write and released at once. Every case ends by checking with expect_next_write_sends_only_itself
 * that a later write stores only its own change.
 */
#include "write_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs each entry of write_paths with commits blocked. Setters still answer 1 although nothing was
// stored; every other path answers -1.
TEST_F(WriteFailure, FailedCommitIsRolledBackAndTheRowSetPutBack) {
    db.messageactive(true);
    for (const auto& path : write_paths) {
        SCOPED_TRACE(path.name);
        // Cleared for each path so that the single-box check below counts only this path's
        // message.
        net.messages.shown.clear();
        const auto table_before = table();
        const auto memory_before = memory();
        tap_data tap = path.record(db);

        block_commits();
        const long r = path.write(db, tap);
        // Released straight after the one write, so that the checks and the follow-up write run
        // against a database that commits again.
        release_commits();

        EXPECT_EQ(r, is_setter(path) ? 1 : -1) << "a setter answers true all the same";
        ASSERT_EQ(net.messages.shown.size(), 1u);
        EXPECT_EQ(net.messages.shown[0].title, path.box_title);
        EXPECT_EQ(net.messages.shown[0].text.rfind("ERROR(", 0), 0u);
        EXPECT_NE(net.messages.shown[0].text.find(commit_failure_text()), std::string::npos)
            << net.messages.shown[0].text;
        // Only deletetap and set_base_on leave the record's changed flag cleared after the failed
        // commit; every other path keeps it set.
        EXPECT_EQ(tap.changed,
                  std::string(path.name) != "deletetap" && std::string(path.name) != "set_base_on")
            << "the record keeps its flags";
        // An inserted record stays marked as not from the database, because its row never reached
        // the table; records of all other paths stay marked as read from it.
        EXPECT_TRUE(tap.from_database || std::string(path.name) == "inserttap");
        EXPECT_FALSE(std::string(path.name) == "inserttap" && tap.from_database);
        expect_no_open_transaction();
        EXPECT_EQ(table(), table_before) << "the table holds what it held";
        EXPECT_EQ(memory(), memory_before) << "the row set shows what the table holds";
        // No pending modification or deletion lingers in the row set, so a later update cannot
        // resend the failed change.
        EXPECT_EQ(db.gds_system_vmx->modifiedcount(), 0);
        EXPECT_EQ(db.gds_system_vmx->deletedcount(), 0);
        expect_next_write_sends_only_itself(table_before);
        db.closedatabase(); // the next case starts from the table as it now stands
        ASSERT_EQ(db.opendatabase(), 1);
    }
}

// Moves tap 10/3 to group 12 with every commit blocked: -1 and an unchanged table and memory show
// that nothing of the move is kept.
TEST_F(WriteFailure, FailedCommitOfTheFirstStepOfAMoveChangesNothing) {
    tap_data from = read(10, 3), to = from;
    to.group_no = 12;
    // The target is a new row, and a failed move must leave it marked as such.
    to.from_database = false;
    const auto table_before = table();
    const auto memory_before = memory();
    block_commits();
    EXPECT_EQ(db.movetap(from, to), -1);
    release_commits();
    expect_no_open_transaction();
    EXPECT_FALSE(to.from_database);
    EXPECT_EQ(table(), table_before);
    EXPECT_EQ(memory(), memory_before);
    expect_next_write_sends_only_itself(table_before);
}

// The later steps of a move are refused on their own only where a commit can be refused for
// one kind of statement: the move is stored whole or not at all, and memory agrees with the
// table.
class MoveStepFailure : public WriteFailure, public ::testing::WithParamInterface<const char*> {};

// The parameter names a statement kind, which is passed to block_commits so that only commits of
// that kind are refused.
TEST_P(MoveStepFailure, StoresNothing) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "a read lock refuses every commit alike";
    tap_data from = read(10, 3), to = from;
    to.group_no = 12;
    to.from_database = false;
    const tap_data from_before = from;
    block_commits(GetParam());
    EXPECT_EQ(db.movetap(from, to), -1);
    release_commits();
    expect_no_open_transaction();
    // Counted in the table itself: no row hangs under group 12, the parent stays at 10/3, and
    // nothing appears at 12/3.
    EXPECT_EQ(count("parent_kyv_qvr_group_no = 12"), "0");
    EXPECT_EQ(count("sys_group_no = 10 AND sys_tap_no = 3"), "1");
    EXPECT_EQ(count("sys_group_no = 12 AND sys_tap_no = 3"), "0");
    EXPECT_EQ(from, from_before);
    EXPECT_FALSE(to.from_database);
    pb::array<tap_data> children;
    EXPECT_EQ(db.getchildrentap(12, 3, children), 0);
    // In memory, too, all 32 children of 10/3 are still found there and none under 12/3.
    EXPECT_EQ(db.getchildrentap(10, 3, children), 32);
    tap_data old;
    EXPECT_EQ(db.gettapdata(10, 3, old), 1);
    expect_next_write_sends_only_itself(table());
}

// Each parameter value becomes the test-name suffix, giving StoresNothing/UPDATE and
// StoresNothing/DELETE.
INSTANTIATE_TEST_SUITE_P(Move, MoveStepFailure, ::testing::Values("UPDATE", "DELETE"),
                         [](const auto& param_info) { return std::string(param_info.param); });

// Errors that the database reports while the update runs reach the caller as errors, with the
// driver's text; a refusal without an error stays "not accepted".
TEST_F(WriteFailure, DatabaseErrorsDuringTheUpdateAreReportedAsErrors) {
    const bool sqlite = current_backend() == backend::sqlite;
    // Another installation declared the status column narrower than the program knows it.
    if (sqlite) {
        // writable_schema allows the CHECK text in sqlite_master to be rewritten. Raising
        // schema_version by one, for example from 7 to 8, makes SQLite read the schema again, so
        // the limit of 5 takes effect.
        net.sql().exec("PRAGMA writable_schema = ON");
        net.sql().exec("UPDATE sqlite_master SET sql = replace(sql, 'length(sys_status) <= 10', "
                       "'length(sys_status) <= 5') WHERE name = 'system_vmx'");
        const auto version = net.sql().value("PRAGMA schema_version").value_or("0");
        net.sql().exec("PRAGMA schema_version = " + std::to_string(std::stol(version) + 1));
        net.sql().exec("PRAGMA writable_schema = OFF");
    } else {
        net.sql().exec("ALTER TABLE system_vmx ALTER COLUMN sys_status TYPE VARCHAR(5)");
    }
    // Reopening makes the program read the network afresh under the changed schema.
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    // The trigger refuses the delete of 20/7 alone, so every other row stays deletable.
    if (sqlite)
        net.sql().exec("CREATE TRIGGER keep_20_7 BEFORE DELETE ON system_vmx WHEN "
                       "old.sys_group_no = 20 AND old.sys_tap_no = 7 BEGIN "
                       "SELECT RAISE(ABORT, 'kept by the test'); END");
    else {
        net.sql().exec("CREATE FUNCTION keep_20_7() RETURNS trigger LANGUAGE plpgsql AS $$ "
                       "BEGIN IF old.sys_group_no = 20 AND old.sys_tap_no = 7 THEN RAISE "
                       "EXCEPTION 'kept by the test'; END IF; RETURN old; END $$");
        net.sql().exec("CREATE TRIGGER keep_20_7 BEFORE DELETE ON system_vmx FOR EACH ROW "
                       "EXECUTE FUNCTION keep_20_7()");
    }
    struct row {
        const char* name;
        std::function<long(db_adressable&)> write;
        const char* title;
        const char* text; // of the driver, on SQLite and on PostgreSQL
        const char* pg_text;
    };
    // Three refusals: inserting 10/2, which already exists; a 7-character status against the
    // 5-character limit; and deleting 20/7, which the trigger guards.
    const row cases[] = {
        {"unique key",
         [](db_adressable& base) {
             tap_data t = new_input(10, 2);
             return long(base.inserttap(t));
         },
         "DataBase:  ModifyTapData", "UNIQUE", "duplicate key"},
        {"check",
         [](db_adressable& base) {
             tap_data t;
             base.gettapdata(10, 2, t);
             t.status = "ABCDEFG";
             t.changed = true;
             return long(base.settap(t));
         },
         "DataBase:  ModifyTapData", "CHECK", "too long"},
        {"trigger",
         [](db_adressable& base) {
             tap_data t;
             base.gettapdata(20, 7, t);
             return long(base.deletetap(t));
         },
         "DataBase:  DeleteTap", "kept by the test", "kept by the test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs with messages off and then on. The driver's text reaches sqlca.SQLErrText
        // either way, but a box appears only when messages are active.
        for (bool shown : {false, true}) {
            db.messageactive(shown);
            net.messages.shown.clear();
            const auto table_before = table();
            const auto memory_before = memory();
            EXPECT_EQ(c.write(db), -1);
            EXPECT_NE(sqlca.SQLErrText.find(sqlite ? c.text : c.pg_text), std::string::npos)
                << sqlca.SQLErrText;
            if (shown) {
                ASSERT_EQ(net.messages.shown.size(), 1u);
                EXPECT_EQ(net.messages.shown[0].title, c.title);
                EXPECT_EQ(net.messages.shown[0].text.rfind("ERROR(", 0), 0u);
                EXPECT_NE(net.messages.shown[0].text.find(sqlite ? c.text : c.pg_text),
                          std::string::npos);
            } else {
                EXPECT_TRUE(net.messages.shown.empty());
            }
            expect_no_open_transaction();
            EXPECT_EQ(table(), table_before);
            EXPECT_EQ(memory(), memory_before);
        }
        // After both rounds, a plain write must still go through and store only its own change.
        expect_next_write_sends_only_itself(table());
    }
}

} // namespace
