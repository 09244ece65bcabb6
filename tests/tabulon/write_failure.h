#pragma once

#include "network_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace testing_support;
using tabulon::db_adressable;
using tabulon::new_input;
using tabulon::tap_data;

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

inline long as_code(bool b) {
    return b ? 1 : 0;
}

// The record of an input as read, for a write path.
inline std::function<tap_data(db_adressable&)> input(long g, long t) {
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

inline bool is_setter(const write_path& p) {
    return std::string(p.name).rfind("set", 0) == 0 && std::string(p.name) != "settap";
}

// A write on a connection that the server no longer serves: -1 (a setter still answers true)
// with the driver's text shown, and memory as before.
inline void expect_write_fails_keeping_memory(db_adressable& db, const write_path& path,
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
