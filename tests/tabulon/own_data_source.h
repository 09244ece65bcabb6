/*
 * Sets up tests that run the program on an ODBC data source written for the test alone, and lists
 * the write paths those tests drive. open_source appends a new DSN section, copied from the test
 * network's connection string, to a scratch odbc.ini. It writes an INI file that names that DSN,
 * sets the global inifile to it, and opens a second SQL session on the same database so the test
 * can read what was stored. TearDown closes the program's database before it drops that session.
 * write_cases pairs each write call with a condition that one row meets once the write is stored,
 * and with the row count expected then.
 */
#pragma once

#include "network_test.h"

#include "platform/profile.h"
#include "platform/transaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace testing_support;
using tabulon::db_adressable;
using tabulon::new_input;
using tabulon::rows_in_memory;
using tabulon::tap_data;

namespace fs = std::filesystem;

// The attributes of an ODBC connection string, in order.
inline std::vector<std::pair<std::string, std::string>> attributes(const std::string& text) {
    // Splits on ';' and keeps only parts that hold an '=', cut at the first one so a value may
    // itself contain '='. For example "Driver=SQLite3;Database=a.db;;Flag" gives (Driver, SQLite3)
    // and (Database, a.db), and the empty part and "Flag" are dropped.
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ';');)
        if (auto eq = part.find('='); eq != std::string::npos)
            out.emplace_back(part.substr(0, eq), part.substr(eq + 1));
    return out;
}

// The program on a data source of the test's own over the test's database (or, with
// `database_file`, another SQLite file), with driver attributes and INI keys of its own. The
// test's second connection reads the same database.
class OwnDataSource : public ::testing::Test {
  protected:
    void open_source(const std::string& extra_dsn_lines, const std::string& extra_ini_lines,
                     const std::string& database_file = {}) {
        // The static counter is shared by every test in the process, so sections appended to the
        // same odbc.ini never share a name: the first call makes "kyvown1", the next "kyvown2".
        const std::string dsn = "kyvown" + std::to_string(++sources);
        // Append mode keeps the sections that earlier calls wrote.
        std::ofstream odbc_ini(scratch_dir() + "/odbc.ini", std::ios::app);
        odbc_ini << "[" << dsn << "]\n";
        for (auto& [key, value] : attributes(net.connection_string())) {
            // Credentials and the timeout are left out of the DSN section; Database and Port are
            // replaced only when the caller gave a value for them.
            if (key == "UID" || key == "PWD" || key == "Timeout") continue;
            if (key == "Database" && !database_file.empty()) value = database_file;
            if (key == "Port" && !port.empty()) value = port;
            odbc_ini << key << "=" << value << "\n";
        }
        odbc_ini << extra_dsn_lines;
        odbc_ini.close();
        // The second session connects as the test network does, or with its own SQLite3 string
        // straight to the other file when database_file is given.
        connection = net.connection_string();
        if (!database_file.empty())
            connection = "Driver=SQLite3;Database=" + database_file + ";Timeout=2000";
        std::string ini = read_file(net.ini_path());
        // Points the copied INI at the new DSN by replacing the first "Database=<network dsn>". If
        // that text is absent, find returns npos and std::string::replace throws
        // std::out_of_range.
        ini.replace(ini.find("Database=" + net.dsn()), ("Database=" + net.dsn()).size(),
                    "Database=" + dsn);
        ini_path = scratch_dir() + "/" + dsn + ".ini";
        // The extra INI lines come after the copied text, so they are the last lines of the file.
        std::ofstream(ini_path) << ini << extra_ini_lines;
        inifile = ini_path;
        second = std::make_unique<sql_session>(connection);
    }
    void TearDown() override {
        db.closedatabase();
        second.reset();
    }

    table_rows table() {
        return second->rows("SELECT * FROM system_vmx ORDER BY sys_group_no, sys_tap_no");
    }
    std::string count(const std::string& where) {
        return second->value("SELECT COUNT(*) FROM system_vmx WHERE " + where).value_or("?");
    }
    // Memory holds what the table holds, row for row.
    void expect_memory_is_the_table() {
        // The checks below call gettapdata, which sets sqlca; saving and restoring it leaves the
        // SQL status of the test's own write for the assertions that follow.
        const auto saved = sqlca.saved_state();
        auto rows = table();
        auto mine = rows_in_memory(db);
        EXPECT_EQ(mine.size(), rows.size()) << "memory has as many rows as the table";
        for (const auto& row : rows) {
            // Columns are read by their position in SELECT *: 0 and 1 are the keys, 6 the client
            // alias, 10 the status, 12 couleur, 13 and 14 the parent keys. A NULL number compares
            // as -1.
            const long g = std::stol(row[0].value_or("-1")), t = std::stol(row[1].value_or("-1"));
            tap_data tap;
            ASSERT_EQ(db.gettapdata(g, t, tap), 1) << g << "," << t << " is in the table";
            EXPECT_EQ(tap.client_alias.value_or(""), row[6].value_or("")) << g << "," << t;
            EXPECT_EQ(tap.couleur.value_or(""), row[12].value_or("")) << g << "," << t;
            EXPECT_EQ(tap.status.value_or(""), row[10].value_or("")) << g << "," << t;
            EXPECT_EQ(tap.parent_group_no, std::stol(row[13].value_or("-1"))) << g << "," << t;
            EXPECT_EQ(tap.parent_tap_no, std::stol(row[14].value_or("-1"))) << g << "," << t;
        }
        // After a stored write, memory should hold no pending modified or deleted rows.
        EXPECT_EQ(db.gds_system_vmx->modifiedcount(), 0);
        EXPECT_EQ(db.gds_system_vmx->deletedcount(), 0);
        sqlca.restore(saved);
    }
    void expect_no_open_transaction() {
        // On SQLite a write from the second session only goes through when no other connection
        // holds the write lock, and it touches no row since group -5 is never used. On PostgreSQL,
        // sessions left idle inside a transaction on this database are counted instead.
        if (current_backend() == backend::sqlite)
            EXPECT_NO_THROW(second->exec("UPDATE system_vmx SET couleur = couleur WHERE "
                                         "sys_group_no = -5"));
        else
            EXPECT_EQ(second->value("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                    "current_database() AND state LIKE 'idle in transaction%'"),
                      "0");
    }

    test_network net;
    db_adressable db;
    std::string connection, ini_path;
    std::string port; // the server's port that the data source names, where not the server's own
    std::unique_ptr<sql_session> second;
    static inline int sources = 0;
};

// Every write path, each on an input of its own of the demo network, and what the table holds
// when it was stored.
struct write_case {
    const char* name;
    const char* title;
    std::function<long(db_adressable&)> write;
    const char* stored_where; // a condition met by one row once the write is stored
    const char* rows_after;   // the table's row count once it is stored
};

// Edits keep the demo network's 70 rows, the insert adds one, the delete removes one, and the move
// keeps the count. The delete's condition also requires row (0, 0), so that exactly one row meets
// it.
const write_case write_cases[] = {
    {"settap", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data t;
         db.gettapdata(20, 2, t);
         t.couleur = "settap";
         t.changed = true;
         return long(db.settap(t));
     },
     "sys_group_no = 20 AND sys_tap_no = 2 AND couleur = 'settap'", "70"},
    {"modifytapdata", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data t;
         db.extracttapdata(3, t);
         t.couleur = "modifytapdata";
         t.changed = true;
         return long(db.modifytapdata(3, t));
     },
     "couleur = 'modifytapdata'", "70"},
    {"inserttap", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data t = new_input(4, 1);
         return long(db.inserttap(t));
     },
     "sys_group_no = 4 AND sys_tap_no = 1", "71"},
    {"deletetap", "DataBase:  DeleteTap",
     [](db_adressable& db) {
         tap_data t;
         db.gettapdata(20, 7, t);
         return long(db.deletetap(t));
     },
     "NOT EXISTS (SELECT 1 FROM system_vmx WHERE sys_group_no = 20 AND sys_tap_no = 7) AND "
     "sys_group_no = 0 AND sys_tap_no = 0",
     "69"},
    {"movetap", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data from, to;
         db.gettapdata(20, 8, from);
         to = from;
         to.group_no = 21;
         to.tap_no = 9;
         to.from_database = false;
         return long(db.movetap(from, to));
     },
     "sys_group_no = 21 AND sys_tap_no = 9 AND NOT EXISTS (SELECT 1 FROM system_vmx WHERE "
     "sys_group_no = 20 AND sys_tap_no = 8)",
     "70"},
    {"set_on", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data t;
         db.gettapdata(20, 4, t);
         // The write counts as done only when set_on succeeds and also leaves the record unmarked.
         return long(db.set_on(t) && !t.changed);
     },
     "sys_group_no = 20 AND sys_tap_no = 4 AND sys_status = 'ON'", "70"},
};
