#include "network_test.h"

#include <fcntl.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace testing_support;
using tabulon::db_adressable;
using tabulon::new_input;
using tabulon::tap_data;

namespace {

// Writes that fail after the row set changed, on the demo network: whatever the failure, the
// table and the row set afterwards hold what they held before, no transaction is left open and
// the next write sends only itself.
class WriteFailure : public OpenNetwork {
  protected:
    void TearDown() override {
        release_commits();
        OpenNetwork::TearDown();
    }

    table_rows table() {
        return net.sql().rows("SELECT * FROM system_vmx ORDER BY sys_group_no, sys_tap_no");
    }
    std::vector<tap_data> memory() { return rows_in_memory(db); }

    // Makes every COMMIT of the program fail until released: on SQLite a second connection
    // holds a read transaction, on PostgreSQL a deferred trigger refuses the operations named.
    void block_commits(const std::string& operations = "INSERT UPDATE DELETE") {
        if (current_backend() == backend::sqlite) {
            reader = std::make_unique<sql_session>(net.connection_string());
            reader->exec("BEGIN");
            reader->exec("SELECT COUNT(*) FROM system_vmx");
            return;
        }
        net.sql().exec("CREATE TABLE IF NOT EXISTS commit_blocked (op VARCHAR(10))");
        net.sql().exec(
            "CREATE OR REPLACE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql "
            "AS $$ BEGIN IF EXISTS (SELECT 1 FROM commit_blocked WHERE op = TG_OP) "
            "THEN RAISE EXCEPTION 'commit refused by the test'; END IF; RETURN NULL; "
            "END $$");
        net.sql().exec("DROP TRIGGER IF EXISTS refuse_commit ON system_vmx");
        net.sql().exec("CREATE CONSTRAINT TRIGGER refuse_commit AFTER INSERT OR UPDATE OR DELETE "
                       "ON system_vmx DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE "
                       "FUNCTION refuse_commit()");
        for (std::size_t at = 0; at < operations.size();) {
            auto end = operations.find(' ', at);
            if (end == std::string::npos) end = operations.size();
            net.sql().exec("INSERT INTO commit_blocked VALUES ('" +
                           operations.substr(at, end - at) + "')");
            at = end + 1;
        }
    }
    void release_commits() {
        if (reader) {
            reader->exec("COMMIT");
            reader.reset();
        }
        if (current_backend() == backend::postgresql) {
            net.sql().exec("DROP TRIGGER IF EXISTS refuse_commit ON system_vmx");
            net.sql().exec("DROP TABLE IF EXISTS commit_blocked");
        }
    }
    std::string commit_failure_text() const {
        return current_backend() == backend::sqlite ? "locked" : "commit refused by the test";
    }

    // No transaction of the program is open: another program can write at once.
    void expect_no_open_transaction() {
        if (current_backend() == backend::sqlite) {
            EXPECT_NO_THROW(net.sql().exec("UPDATE system_vmx SET couleur = couleur WHERE "
                                           "sys_group_no = -5"));
        } else {
            EXPECT_EQ(net.sql().value("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                      "current_database() AND state LIKE 'idle in transaction%'"),
                      "0");
        }
    }

    // The next write of another row reaches the table alone.
    void expect_next_write_sends_only_itself(const table_rows& before) {
        net.messages.shown.clear();
        const std::string colour = "next write " + std::to_string(++next_writes);
        tap_data other = read(20, 30);
        other.couleur = colour;
        other.changed = true;
        EXPECT_EQ(db.settap(other), 1) << sqlca.SQLErrText;
        auto after = table();
        ASSERT_EQ(after.size(), before.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < after.size(); ++i)
            differing += after[i] != before[i];
        EXPECT_EQ(differing, 1u) << "only the row of the next write changed";
        EXPECT_EQ(stored("couleur", 20, 30), colour);
    }

    std::unique_ptr<sql_session> reader;
    int next_writes = 0;
};

// One write path: it writes an input of the demo network and answers the write's result code,
// a status setter's true counting as 1.
struct write_path {
    const char* name;
    const char* box_title;
    std::function<long(db_adressable&, tap_data&)> write;
    // The input as the caller holds it before the write.
    std::function<tap_data(db_adressable&)> record;
};

long as_code(bool b) {
    return b ? 1 : 0;
}

// The record of an input as read, for a write path.
std::function<tap_data(db_adressable&)> input(long g, long t) {
    return [g, t](db_adressable& db) {
        tap_data tap;
        db.gettapdata(g, t, tap);
        return tap;
    };
}

const write_path write_paths[] = {
    {"settap", "DataBase:  ModifyTapData",
     [](db_adressable& db, tap_data& t) {
         t.status = "ON";
         t.client_alias = "changed";
         t.changed = true;
         return long(db.settap(t));
     },
     input(10, 2)},
    {"modifytapdata", "DataBase:  ModifyTapData",
     [](db_adressable& db, tap_data& t) {
         t.level = 77;
         t.changed = true;
         return long(db.modifytapdata(3, t));
     },
     [](db_adressable& base) {
         tap_data t;
         base.extracttapdata(3, t);
         return t;
     }},
    {"inserttap", "DataBase:  ModifyTapData",
     [](db_adressable& db, tap_data& t) { return long(db.inserttap(t)); },
     [](db_adressable&) { return new_input(4, 1); }},
    {"deletetap", "DataBase:  DeleteTap",
     [](db_adressable& db, tap_data& t) { return long(db.deletetap(t)); }, input(20, 7)},
    {"set_on", "DataBase:  ModifyTapData",
     [](db_adressable& db, tap_data& t) { return as_code(db.set_on(t)); }, input(10, 2)},
    {"set_base_on", "DataBase:  ModifyTapData",
     [](db_adressable& db, tap_data& t) { return as_code(db.set_base_on(t)); }, input(10, 2)},
    {"setbackbasestatus", "DataBase:  ModifyTapData",
     [](db_adressable& db, tap_data& t) {
         t.base_status = "ON"; // differs from the status; not itself written
         return as_code(pb::is_true(db.setbackbasestatus(t)));
     },
     input(10, 2)},
};

bool is_setter(const write_path& p) {
    return std::string(p.name).rfind("set", 0) == 0 && std::string(p.name) != "settap";
}

// A write on a connection that the server no longer serves: -1 (a setter still answers true)
// with the driver's text shown, and memory as before.
void expect_write_fails_keeping_memory(db_adressable& db, const write_path& path,
                                       const pb::recording_message_service& messages) {
    const auto before = rows_in_memory(db);
    const auto shown = messages.shown.size();
    tap_data tap = path.record(db);
    EXPECT_EQ(path.write(db, tap), is_setter(path) ? 1 : -1);
    ASSERT_EQ(messages.shown.size(), shown + 1);
    const auto& box = messages.shown.back();
    EXPECT_EQ(box.title, path.box_title);
    EXPECT_EQ(box.text.rfind("ERROR(", 0), 0u) << box.text;
    EXPECT_GT(box.text.size(), std::string("ERROR(0) ").size());
    EXPECT_EQ(rows_in_memory(db), before);
    EXPECT_EQ(db.gds_system_vmx->modifiedcount(), 0);
    EXPECT_EQ(db.gds_system_vmx->deletedcount(), 0);
}

TEST_F(WriteFailure, FailedCommitIsRolledBackAndTheRowSetPutBack) {
    db.messageactive(true);
    for (const auto& path : write_paths) {
        SCOPED_TRACE(path.name);
        net.messages.shown.clear();
        const auto table_before = table();
        const auto memory_before = memory();
        tap_data tap = path.record(db);

        block_commits();
        const long r = path.write(db, tap);
        release_commits();

        EXPECT_EQ(r, is_setter(path) ? 1 : -1) << "a setter answers true all the same";
        ASSERT_EQ(net.messages.shown.size(), 1u);
        EXPECT_EQ(net.messages.shown[0].title, path.box_title);
        EXPECT_EQ(net.messages.shown[0].text.rfind("ERROR(", 0), 0u);
        EXPECT_NE(net.messages.shown[0].text.find(commit_failure_text()), std::string::npos)
            << net.messages.shown[0].text;
        EXPECT_EQ(tap.changed,
                  std::string(path.name) != "deletetap" && std::string(path.name) != "set_base_on")
            << "the record keeps its flags";
        EXPECT_TRUE(tap.from_database || std::string(path.name) == "inserttap");
        EXPECT_FALSE(std::string(path.name) == "inserttap" && tap.from_database);
        expect_no_open_transaction();
        EXPECT_EQ(table(), table_before) << "the table holds what it held";
        EXPECT_EQ(memory(), memory_before) << "the row set shows what the table holds";
        EXPECT_EQ(db.gds_system_vmx->modifiedcount(), 0);
        EXPECT_EQ(db.gds_system_vmx->deletedcount(), 0);
        expect_next_write_sends_only_itself(table_before);
        db.closedatabase(); // the next case starts from the table as it now stands
        ASSERT_EQ(db.opendatabase(), 1);
    }
}

TEST_F(WriteFailure, FailedCommitOfTheFirstStepOfAMoveChangesNothing) {
    tap_data from = read(10, 3), to = from;
    to.group_no = 12;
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
    EXPECT_EQ(count("parent_kyv_qvr_group_no = 12"), "0");
    EXPECT_EQ(count("sys_group_no = 10 AND sys_tap_no = 3"), "1");
    EXPECT_EQ(count("sys_group_no = 12 AND sys_tap_no = 3"), "0");
    EXPECT_EQ(from, from_before);
    EXPECT_FALSE(to.from_database);
    pb::array<tap_data> children;
    EXPECT_EQ(db.getchildrentap(12, 3, children), 0);
    EXPECT_EQ(db.getchildrentap(10, 3, children), 32);
    tap_data old;
    EXPECT_EQ(db.gettapdata(10, 3, old), 1);
    expect_next_write_sends_only_itself(table());
}

INSTANTIATE_TEST_SUITE_P(Move, MoveStepFailure, ::testing::Values("UPDATE", "DELETE"),
                         [](const auto& param_info) { return std::string(param_info.param); });

// Errors that the database reports while the update runs reach the caller as errors, with the
// driver's text; a refusal without an error stays "not accepted".
TEST_F(WriteFailure, DatabaseErrorsDuringTheUpdateAreReportedAsErrors) {
    const bool sqlite = current_backend() == backend::sqlite;
    // Another installation declared the status column narrower than the program knows it.
    if (sqlite) {
        net.sql().exec("PRAGMA writable_schema = ON");
        net.sql().exec("UPDATE sqlite_master SET sql = replace(sql, 'length(sys_status) <= 10', "
                       "'length(sys_status) <= 5') WHERE name = 'system_vmx'");
        const auto version = net.sql().value("PRAGMA schema_version").value_or("0");
        net.sql().exec("PRAGMA schema_version = " + std::to_string(std::stol(version) + 1));
        net.sql().exec("PRAGMA writable_schema = OFF");
    } else {
        net.sql().exec("ALTER TABLE system_vmx ALTER COLUMN sys_status TYPE VARCHAR(5)");
    }
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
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
        expect_next_write_sends_only_itself(table());
    }
}

// Values that other programs stored and that the row set holds only approximately: the rows
// stay writable, and a write leaves such a value as it stands unless it changes it.
TEST_F(WriteFailure, RowsWrittenByOtherProgramsStayWritable) {
    const bool sqlite = current_backend() == backend::sqlite;
    struct row {
        const char* name;
        const char* column;
        const char* value;          // as stored by the other program
        const char* pg_schema;      // how another tool declared the column on PostgreSQL
        const char* stored;         // as the table then holds it, read as text
        bool embedded_only = false; // a value of another type than its column's
    };
    const row cases[] = {
        {"fraction", "sys_level", "12.7", "NUMERIC(12,1)", "12.7"},
        {"date with a time of day", "sys_up_date", "'2024-05-01 10:30:00'", "TIMESTAMP",
         "2024-05-01 10:30:00"},
        {"number beyond the long range", "sys_level", "5000000000", nullptr, "5000000000"},
        {"BLOB in a date column", "sys_up_date", "X'0102414243'", nullptr, "X'0102414243'", true},
        {"BLOB in a text column", "couleur", "X'00FF'", nullptr, "X'00FF'", true},
        {"text in a number column", "sys_weight", "'heavy'", nullptr, "heavy", true},
        {"text in a date column", "sys_up_date", "'infinity'", nullptr, "infinity", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.embedded_only && !sqlite) continue;
        if (!sqlite && c.pg_schema)
            net.sql().exec(std::string("ALTER TABLE system_vmx ALTER COLUMN ") + c.column +
                           " TYPE " + c.pg_schema);
        net.sql().exec(std::string("UPDATE system_vmx SET ") + c.column + " = " + c.value +
                       " WHERE sys_group_no = 20");
        db.closedatabase();
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        const auto stored_text = stored(c.column, 20, 3);
        ASSERT_TRUE(stored_text);
        EXPECT_NE(stored_text->find(c.stored), std::string::npos) << *stored_text;

        tap_data tap = read(20, 3);
        const bool was_on = tap.status == "ON";
        EXPECT_TRUE(was_on ? db.set_off(tap) : db.set_on(tap));
        EXPECT_FALSE(tap.changed) << sqlca.SQLErrText;
        EXPECT_EQ(stored("sys_status", 20, 3), was_on ? "OFF" : "ON");
        EXPECT_EQ(stored(c.column, 20, 3), stored_text) << "a status change leaves it";

        tap = read(20, 4);
        tap.client_alias = "renamed";
        tap.changed = true;
        EXPECT_EQ(db.settap(tap), 1) << sqlca.SQLErrText;
        EXPECT_EQ(stored(c.column, 20, 4), stored_text);

        tap = read(20, 5);
        tap.level = 8;
        tap.last_update =
            pb::date{std::chrono::year{2025}, std::chrono::month{1}, std::chrono::day{2}};
        tap.changed = true;
        EXPECT_EQ(db.settap(tap), 1) << "the row is found by what the table holds";
        EXPECT_EQ(pb::Real(stored("sys_level", 20, 5)), 8.0f);
        EXPECT_EQ(stored("sys_up_date", 20, 5).value_or("").substr(0, 10), "2025-01-02");

        tap = read(20, 6);
        EXPECT_EQ(db.deletetap(tap), 1) << sqlca.SQLErrText;
        EXPECT_EQ(count("sys_group_no = 20 AND sys_tap_no = 6"), "0");
        net.sql().exec(input_row("20", "6", "'kyv32'", "'ON'", "10", "3"));
    }
}

// Such a value is compared as the table holds it: when another program changes it after it was
// read, the delete is refused like any other change.
TEST_F(WriteFailure, ChangedValueOfAnotherTypeIsStillSeen) {
    if (current_backend() != backend::sqlite) GTEST_SKIP() << "the server keeps types apart";
    net.sql().exec("UPDATE system_vmx SET sys_up_date = X'0102' WHERE sys_group_no = 20");
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    net.sql().exec("UPDATE system_vmx SET sys_up_date = X'0103' WHERE sys_group_no = 20");
    tap_data tap = read(20, 7);
    EXPECT_EQ(db.deletetap(tap), -2);
    EXPECT_EQ(count("sys_group_no = 20 AND sys_tap_no = 7"), "1");
}

// A text longer than its column, stored by another program where the schema does not check
// lengths, is read whole: the network opens, and the text is never written back shortened.
TEST_F(WriteFailure, TextLongerThanItsColumnIsReadWholeAndKept) {
    if (current_backend() == backend::sqlite)
        net.sql().exec("PRAGMA ignore_check_constraints = ON");
    else
        net.sql().exec("ALTER TABLE system_vmx ALTER COLUMN user_field1 TYPE TEXT");
    const std::string long_text = std::string(3000, 'x') + "end";
    net.sql().exec("UPDATE system_vmx SET user_field1 = '" + long_text +
                   "' WHERE sys_group_no = 20 AND sys_tap_no = 3");
    db.closedatabase();
    db.messageactive(true);
    net.messages.shown.clear();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    EXPECT_TRUE(net.messages.shown.empty());
    EXPECT_EQ(db.totaltaps(), 69);
    tap_data tap = read(20, 3);
    EXPECT_EQ(tap.user_field1, long_text);

    tap.couleur = "blue";
    tap.changed = true;
    EXPECT_EQ(db.settap(tap), 1) << sqlca.SQLErrText;
    EXPECT_TRUE(db.set_on(tap));
    EXPECT_FALSE(tap.changed) << sqlca.SQLErrText;
    EXPECT_EQ(stored("couleur", 20, 3), "blue");
    EXPECT_EQ(stored("user_field1", 20, 3), long_text) << "never written back shortened";
    EXPECT_EQ(read(20, 3).user_field1, long_text);
}

// The server ends the program's connection between the opening and a write: that write
// answers -1 with the driver's text and leaves memory and table as they were, and the session
// connects afresh, so that the next write goes through.
TEST_F(WriteFailure, ServerGoneAwayGivesAnErrorAndKeepsMemory) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded database has no server";
    db.messageactive(true);
    for (const auto& path : write_paths) {
        SCOPED_TRACE(path.name);
        net.sql().exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                       "current_database() AND pid <> pg_backend_pid()");
        const auto table_before = table();
        expect_write_fails_keeping_memory(db, path, net.messages);
        EXPECT_EQ(table(), table_before);
        expect_next_write_sends_only_itself(table_before);
    }
}

// A PostgreSQL server of this test alone, on loopback unless told otherwise, that the test can
// stop and start again.
class private_server {
  public:
    // `inside` runs the server's programs elsewhere (another network namespace), where it
    // listens on `address`.
    explicit private_server(std::string inside = {}, std::string address = "127.0.0.1")
        : inside_(std::move(inside)), address_(std::move(address)) {
        dir_ = scratch_dir() + "/private-pg";
        run("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'" +
            (getuid() == 0 ? " && chown postgres: '" + dir_ + "'" : std::string()));
        bin_ = "$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)";
        as_ = inside_ + (getuid() == 0 ? "runuser -u postgres -- " : "");
        ok_ = run(as_ + bin_ + "/initdb -D '" + dir_ +
                  "/db' -U postgres --auth=trust -E UTF8 "
                  "--no-sync >/dev/null") &&
              run("echo 'host all all samenet trust' >> '" + dir_ + "/db/pg_hba.conf'") &&
              start_on_a_free_port() &&
              run(as_ + bin_ + "/psql -q -h '" + dir_ + "' -p " + std::to_string(port_) +
                  " -U postgres -d postgres -c 'CREATE ROLE \"DBA\" LOGIN' -c "
                  "'CREATE DATABASE kyvprivate OWNER \"DBA\"' >/dev/null");
    }
    ~private_server() {
        stop();
        run("rm -rf '" + dir_ + "'");
    }
    bool ok() const { return ok_; }
    int port() const { return port_; }
    const std::string& address() const { return address_; }
    bool start() {
        return run(as_ + bin_ + "/pg_ctl -D '" + dir_ + "/db' -l '" + dir_ + "/log' -w -o \"-c " +
                   "listen_addresses=" + address_ + " -p " + std::to_string(port_) + " -k " + dir_ +
                   " -c fsync=off\" start >/dev/null 2>&1");
    }
    bool stop() {
        return run(as_ + bin_ + "/pg_ctl -D '" + dir_ + "/db' -m fast -w stop >/dev/null 2>&1");
    }

  private:
    // The first port from one of this process's own that the server can bind: another program
    // may have taken it, and then the server says so in its log.
    bool start_on_a_free_port() {
        const int first = 56000 + getpid() % 4000;
        for (port_ = first; port_ < first + 100; ++port_) {
            if (start()) return true;
            if (!run("grep -q 'Address already in use' '" + dir_ + "/log'")) return false;
            run("rm -f '" + dir_ + "/log'");
        }
        return false;
    }
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
    std::string inside_, address_, dir_, bin_, as_;
    int port_ = 0;
    bool ok_ = false;
};

// The demo network on a private server, named by a data source and an INI file of its own.
struct private_network {
    explicit private_network(const std::string& inside = {},
                             const std::string& address = "127.0.0.1")
        : server(inside, address) {
        if (!server.ok()) return;
        const std::string dsn = "kyvprivate" + std::to_string(++sources);
        connection = "Driver=PostgreSQL Unicode;Servername=" + address +
                     ";Port=" + std::to_string(server.port()) +
                     ";Database=kyvprivate;UID=DBA;PWD=x;CommLog=0";
        {
            sql_session load(connection);
            load.exec_script(read_file(schema_dir() + "/postgresql.sql"));
            load.exec_script(read_file(schema_dir() + "/demo.sql"));
        }
        std::ofstream(scratch_dir() + "/odbc.ini", std::ios::app)
            << "[" << dsn << "]\nDriver=PostgreSQL Unicode\nServername=" << address
            << "\nPort=" << server.port() << "\nDatabase=kyvprivate\nCommLog=0\n";
        const std::string ini = scratch_dir() + "/" + dsn + ".ini";
        std::ofstream(ini) << "[Database]\nUserId=DBA\nPassword=x\nDatabase=" << dsn << "\n";
        inifile = ini;
        previous = pb::set_message_service(&messages);
        ok = true;
    }
    ~private_network() {
        if (ok) pb::set_message_service(previous);
        inifile.clear();
    }
    private_network(const private_network&) = delete;
    private_network& operator=(const private_network&) = delete;

    private_server server;
    std::string connection;
    pb::recording_message_service messages;
    pb::message_service* previous = nullptr;
    bool ok = false;
    static inline int sources = 0;
};

// The server stops between the opening and a write, and is started again later: until it is
// back, every write answers -1, says that the database cannot be reached and what to do, and
// leaves memory as it was; the first write after the restart connects afresh and goes through.
TEST(ServerStopped, WritesFailCleanlyAndTheNetworkOpensAgainAfterARestart) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded database has no server";
    private_network net;
    ASSERT_TRUE(net.ok) << "a private PostgreSQL server could not be started";
    db_adressable db;
    db.messageactive(true);
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    ASSERT_TRUE(net.server.stop());
    for (int attempt = 1; attempt <= 2; ++attempt)
        for (const auto& path : write_paths) {
            SCOPED_TRACE(std::string(path.name) + " attempt " + std::to_string(attempt));
            expect_write_fails_keeping_memory(db, path, net.messages);
            const auto& text = net.messages.shown.back().text;
            EXPECT_NE(text.find("The database cannot be reached; nothing was written"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("the next write connects again"), std::string::npos) << text;
        }
    ASSERT_TRUE(net.server.start());
    tap_data tap;
    ASSERT_EQ(db.gettapdata(10, 2, tap), 1);
    tap.client_alias = "after the restart";
    tap.changed = true;
    EXPECT_EQ(db.settap(tap), 1) << sqlca.SQLErrText;
    EXPECT_EQ(db.gettapdata(10, 2, tap), 1);
    EXPECT_EQ(tap.client_alias, "after the restart");
    {
        sql_session check(net.connection);
        EXPECT_EQ(check.value("SELECT sys_alias1 FROM system_vmx WHERE sys_group_no = 10 AND "
                              "sys_tap_no = 2"),
                  "after the restart");
        EXPECT_EQ(check.value("SELECT COUNT(*) FROM system_vmx"), "70")
            << "nothing of the failed writes reached the table";
    }
    db.closedatabase();
}

// This process on a network of its own, joined to a second one where the test can run a server
// and then silence it: the server's packets are dropped, as on a cut network or with a frozen
// host, and the client's wait for them is the one that a real fault would give.
class own_network {
  public:
    own_network() : peer_("tapmanager-peer-" + std::to_string(getpid())) {
        host_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (host_ < 0 || ::unshare(CLONE_NEWNET) != 0) return;
        ok_ = run("ip link set lo up") && run("ip netns add " + peer_) &&
              run("ip link add name tmclient type veth peer name tmserver netns " + peer_) &&
              run("ip addr add 10.77.0.1/30 dev tmclient") && run("ip link set tmclient up") &&
              run(inside() + "ip addr add " + server_address() + "/30 dev tmserver") &&
              run(inside() + "ip link set tmserver up") && run(inside() + "ip link set lo up");
    }
    ~own_network() {
        run("ip netns del " + peer_);
        if (host_ < 0) return;
        ::setns(host_, CLONE_NEWNET);
        ::close(host_);
    }
    own_network(const own_network&) = delete;
    own_network& operator=(const own_network&) = delete;

    bool ok() const { return ok_; }
    // The command prefix that runs a program in the server's network.
    std::string inside() const { return "ip netns exec " + peer_ + " "; }
    static std::string server_address() { return "10.77.0.2"; }
    bool silence(bool on) {
        return run(inside() + (on ? "tc qdisc add dev tmserver root pfifo limit 0"
                                  : "tc qdisc del dev tmserver root"));
    }

  private:
    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string peer_;
    int host_ = -1;
    bool ok_ = false;
};

// The seconds that the README promises as the longest wait on a server that stopped answering,
// with the default lock bound.
constexpr auto promised_wait = std::chrono::seconds(45);

// A server that stops answering: every write and an opening end within the promised bound,
// answer -1 and say that the database cannot be reached; memory stays as it was. Once the
// server answers again, the next write connects afresh.
TEST(SilentServer, EveryWaitEndsWithinTheBound) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded database has no server to wait for";
    if (getuid() != 0) GTEST_SKIP() << "a network of the test's own needs root";
    own_network network;
    if (!network.ok()) GTEST_SKIP() << "no network of the test's own can be made here";
    private_network net(network.inside(), own_network::server_address());
    ASSERT_TRUE(net.ok) << "a private PostgreSQL server could not be started";
    db_adressable db;
    db.messageactive(true);
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    ASSERT_TRUE(network.silence(true));
    auto timed = [](const std::function<void()>& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::steady_clock::now() - start;
    };
    for (const auto* path : {&write_paths[0], &write_paths[3], &write_paths[4]}) {
        SCOPED_TRACE(path->name);
        // The first write meets the silent connection, the next ones a silent connection attempt.
        EXPECT_LT(timed([&] { expect_write_fails_keeping_memory(db, *path, net.messages); }),
                  promised_wait * 2)
            << "a wide margin over the promised bound";
        EXPECT_NE(net.messages.shown.back().text.find("The database cannot be reached"),
                  std::string::npos)
            << net.messages.shown.back().text;
    }
    EXPECT_LT(timed([&] { db.closedatabase(); }), promised_wait * 2);
    long opened = 0;
    EXPECT_LT(timed([&] { opened = db.opendatabase(); }), promised_wait * 2);
    EXPECT_EQ(opened, -1);
    ASSERT_TRUE(network.silence(false));
    // The link needs a moment to find the server's address again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (db.opendatabase() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(sqlca.connected()) << sqlca.SQLErrText;
    tap_data tap;
    ASSERT_EQ(db.gettapdata(10, 2, tap), 1);
    tap.client_alias = "answering again";
    tap.changed = true;
    EXPECT_EQ(db.settap(tap), 1) << sqlca.SQLErrText;
    db.closedatabase();
}

} // namespace
