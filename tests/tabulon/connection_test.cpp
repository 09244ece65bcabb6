/*
 * Checks how db_adressable opens and closes its database and reports errors, using a test network
 * and an ini file that each test rewrites. Opening reads the connection settings from the ini file
 * into the global sqlca, fills DBParm, connects, and loads six row sets. Every failure these tests
 * provoke leaves the connection closed and every row set null. Message boxes are recorded in
 * net.messages, so the tests count them to check that failures stay quiet unless the message
 * switch or the debug flag is on.
 */
#include "platform/globals.h"
#include "platform/profile.h"
#include "tabulon/db_adressable.h"
#include "test_network.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace testing_support;
using tabulon::db_adressable;

namespace {

class Connection : public ::testing::Test {
  protected:
    // Supplies the ini file path, the data source name, direct SQL access to the network, and the
    // record of shown message boxes.
    test_network net;
    db_adressable db;

    // Truncates the ini file and writes the whole text, so each test states every key it relies
    // on.
    void write_ini(const std::string& text) { std::ofstream(net.ini_path()) << text; }
    // The debug flag and the connection held in sqlca are process-wide, so both are reset here
    // before the next test.
    void TearDown() override {
        debug_active = false;
        db.closedatabase();
    }
};

TEST_F(Connection, OpensAndReadsEverySixTables) {
    // A successful open returns 1 and fills each row set with the test network's rows. With the
    // message switch at its default of off, no box appears.
    ASSERT_EQ(db.opendatabase(), 1);
    EXPECT_EQ(db.gds_system_vmx->rowcount(), 70);
    EXPECT_EQ(db.gds_equipment->rowcount(), 6);
    EXPECT_EQ(db.gds_control->rowcount(), 4);
    EXPECT_EQ(db.gds_status->rowcount(), 5);
    EXPECT_EQ(db.gds_type_status->rowcount(), 10);
    EXPECT_EQ(db.gds_equipment_control->rowcount(), 9);
    EXPECT_TRUE(net.messages.shown.empty());
}

TEST_F(Connection, MissingSectionGivesTheDefaults) {
    // Without a Database section, every setting falls back to its default. sqlca holds those
    // defaults even though the open fails, and no row set is made.
    write_ini("[Other]\nx=1\n");
    EXPECT_EQ(db.opendatabase(), -1); // this process knows no data source "kyvctrl"
    EXPECT_EQ(sqlca.DBMS, "ODBC");
    EXPECT_EQ(sqlca.UserId, "DBA");
    EXPECT_EQ(sqlca.Database, "kyvctrl");
    EXPECT_EQ(sqlca.DBParm, "ConnectString='DSN=kyvctrl;UID=DBA;PWD=" +
                                tabulon::default_database_password() + "'");
    EXPECT_EQ(db.gds_system_vmx, nullptr);
}

TEST_F(Connection, MissingFileGivesTheDefaults) {
    // Points the global ini path at a file that does not exist, and the defaults apply just as for
    // a missing section.
    inifile = net.ini_path() + ".absent";
    EXPECT_EQ(db.opendatabase(), -1);
    EXPECT_EQ(sqlca.Database, "kyvctrl");
}

TEST_F(Connection, EmptyPasswordKeyGivesAnEmptyPassword) {
    // A present but empty key overrides the default password with an empty one in both DBParm and
    // DBPass. The open fails on the unknown source, and its result is not checked.
    write_ini("[Database]\nPassword=\nDatabase=nosuchsource\n");
    db.opendatabase();
    EXPECT_EQ(sqlca.DBParm, "ConnectString='DSN=nosuchsource;UID=DBA;PWD='");
    EXPECT_EQ(sqlca.DBPass, "");
}

TEST_F(Connection, DebugBoxComesFirstAndHidesThePassword) {
    // With the debug flag on, the settings are shown before connecting, so the ini box comes first
    // and the connection error second. The ini box carries the connection string up to PWD= with
    // none of the password, then the DBMS on its own line.
    write_ini("[Database]\nPassword=s3cret;x\nDatabase=nosuchsource\nUserId=op\n");
    debug_active = true;
    db.messageactive(true);
    EXPECT_EQ(db.opendatabase(), -1);
    ASSERT_EQ(net.messages.shown.size(), 2u);
    const auto& box = net.messages.shown[0];
    EXPECT_EQ(box.title, "Ini_file");
    EXPECT_EQ(box.text.find("s3cret"), std::string::npos);
    EXPECT_EQ(box.text.rfind("ConnectString='DSN=nosuchsource;UID=op;PWD=", 0), 0u);
    EXPECT_TRUE(box.text.ends_with("'\n  ODBC"));
    EXPECT_EQ(net.messages.shown[1].title, "DataBase:  OpenDataBase");
}

TEST_F(Connection, FailedConnectionsAreQuietUnlessTheSwitchIsOn) {
    // Each source fails to connect. The same failure shows nothing with the switch off, and
    // exactly one box with it on, starting ERROR( and holding the driver's text. Messages are
    // cleared each pass because the record accumulates.
    for (const char* source : {"nosuchsource", "kyvdown"}) {
        SCOPED_TRACE(source);
        write_ini(std::string("[Database]\nDatabase=") + source + "\n");
        net.messages.shown.clear();
        db.messageactive(false);
        EXPECT_EQ(db.opendatabase(), -1);
        EXPECT_TRUE(net.messages.shown.empty());
        db.messageactive(true);
        EXPECT_EQ(db.opendatabase(), -1);
        ASSERT_EQ(net.messages.shown.size(), 1u);
        EXPECT_EQ(net.messages.shown[0].title, "DataBase:  OpenDataBase");
        EXPECT_EQ(net.messages.shown[0].text.rfind("ERROR(", 0), 0u);
        EXPECT_NE(net.messages.shown[0].text.find(sqlca.SQLErrText), std::string::npos);
        EXPECT_EQ(db.gds_system_vmx, nullptr);
    }
}

// A network that cannot be read is a failed open: the connection is closed again and no row set
// is left, whichever table the database refuses.
TEST_F(Connection, UnreadableNetworkIsAFailedOpen) {
    // Each case either names a data source or renames one table of the test network to away, so
    // reading that table fails.
    struct row {
        const char* name;
        const char* source; // the data source, or nothing for the test network
        const char* table;  // moved out of the way
    };
    const row cases[] = {
        {"missing database", "kyvnofile", nullptr},
        {"network table", nullptr, "system_vmx"},
        {"equipment codes", nullptr, "equipment"},
        {"control codes", nullptr, "control"},
        {"status codes", nullptr, "status"},
        {"status by type", nullptr, "type_status"},
        {"control by type", nullptr, "equipment_control"},
    };
    db.messageactive(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net.messages.shown.clear();
        // Every case resets the ini source, so a case using the test network does not inherit the
        // previous case's source.
        pb::SetProfileString(net.ini_path(), "Database", "Database",
                             c.source ? c.source : net.dsn());
        // The rename goes through direct SQL, bypassing db_adressable. It is undone at the end of
        // the case, so only one table is missing at a time.
        if (c.table) net.sql().exec(std::string("ALTER TABLE ") + c.table + " RENAME TO away");
        EXPECT_EQ(db.opendatabase(), -1);
        ASSERT_EQ(net.messages.shown.size(), 1u);
        EXPECT_EQ(net.messages.shown[0].title, "DataBase:  OpenDataBase");
        EXPECT_EQ(net.messages.shown[0].text.rfind("ERROR(", 0), 0u);
        EXPECT_NE(net.messages.shown[0].text.find(sqlca.SQLErrText), std::string::npos);
        if (c.table) {
            // The error text names the failing table and, after its first colon, carries the
            // driver's own message, which names the table again.
            EXPECT_NE(sqlca.SQLErrText.find(std::string("Table ") + c.table + " cannot be read"),
                      std::string::npos)
                << sqlca.SQLErrText;
            EXPECT_NE(sqlca.SQLErrText.find(c.table, sqlca.SQLErrText.find(':')), std::string::npos)
                << "the driver's text follows: " << sqlca.SQLErrText;
        }
        // Whichever table failed, the connection is closed and all six row sets are null,
        // including any read before the failure.
        EXPECT_FALSE(sqlca.connected());
        for (auto* ds : {&db.gds_system_vmx, &db.gds_equipment, &db.gds_control, &db.gds_status,
                         &db.gds_type_status, &db.gds_equipment_control})
            EXPECT_EQ(*ds, nullptr);
        if (c.table) net.sql().exec(std::string("ALTER TABLE away RENAME TO ") + c.table);
    }
    // After the loop, the ini names the test network again and every table is back, so the same
    // object opens again.
    pb::SetProfileString(net.ini_path(), "Database", "Database", net.dsn());
    EXPECT_EQ(db.opendatabase(), 1) << "the network opens again once it can be read";
}

TEST_F(Connection, WrongPasswordIsRefusedByTheServer) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded driver has no login";
    // The server's refusal must reach SQLErrText with its mention of the password.
    pb::SetProfileString(net.ini_path(), "Database", "Password", "wrong");
    EXPECT_EQ(db.opendatabase(), -1);
    EXPECT_NE(sqlca.SQLErrText.find("password"), std::string::npos) << sqlca.SQLErrText;
}

TEST_F(Connection, PasswordWithSeparatorsCannotAddAttributes) {
    // A value holding ";" or braces stays one value: the driver sees no extra attribute.
    sqlca.Database = "kyvtest";
    sqlca.UserId = "DBA";
    sqlca.DBPass = "x;Database=other;{y}";
    sqlca.DBParm = "ConnectString='DSN=kyvtest;UID=DBA;PWD=x;Database=other;{y}'";
    // Only the password is wrapped in braces, with each closing brace inside it doubled. So {y}
    // becomes {y}}, and one more brace closes the value, giving three at the end.
    EXPECT_EQ(sqlca.odbc_connection_string(), "DSN=kyvtest;UID=DBA;PWD={x;Database=other;{y}}}");
}

// An empty "Database" key names no data source: the opening is refused before anything is
// connected, naming the key, and no default data source makes a file of the connection string.
TEST_F(Connection, EmptyDataSourceIsRefusedBeforeConnecting) {
    namespace fs = std::filesystem;
    // Saves the ODBC source list, then appends a default source on the SQLite3 driver, so a
    // connection attempted without a source name would leave a file behind.
    const std::string odbc_ini = scratch_dir() + "/odbc.ini";
    const std::string sources = read_file(odbc_ini);
    std::ofstream(odbc_ini, std::ios::app) << "[Default]\nDriver=SQLite3\n";
    // An empty folder is made current, so any file created by a connection attempt would show up
    // there.
    const auto folder = fs::path(scratch_dir()) / "current";
    fs::create_directories(folder);
    const auto previous_folder = fs::current_path();
    fs::current_path(folder);
    write_ini("[Database]\nDatabase=\n");
    db.messageactive(true);
    EXPECT_EQ(db.opendatabase(), -1);
    // The folder and the source list are restored before any check, so an ASSERT below that ends
    // the test still leaves them as they were.
    fs::current_path(previous_folder);
    std::ofstream(odbc_ini) << sources;
    EXPECT_TRUE(fs::is_empty(folder)) << "no file was made in the current folder";
    EXPECT_FALSE(sqlca.connected());
    EXPECT_EQ(db.gds_system_vmx, nullptr);
    ASSERT_EQ(net.messages.shown.size(), 1u);
    EXPECT_EQ(net.messages.shown[0].title, "DataBase:  OpenDataBase");
    // The refusal names the empty key and its section.
    EXPECT_NE(net.messages.shown[0].text.find("\"Database\" of section \"Database\""),
              std::string::npos)
        << net.messages.shown[0].text;
}

// No text in the user or the password reaches the driver as another attribute: the embedded
// driver, which takes neither and honours no braces, opens the network that the data source
// names; the server refuses the password as a password.
TEST_F(Connection, UserOrPasswordCannotRedirectTheConnection) {
    namespace fs = std::filesystem;
    // This is the path that the user or password text tries to name as the database, and no file
    // of that name may appear.
    const std::string elsewhere = scratch_dir() + "/elsewhere.db";
    // The embedded driver ends a value at a ";" inside braces and keeps the closing brace.
    const auto opened_elsewhere = [&] {
        // Any file whose name starts with elsewhere counts, since the driver may keep one or two
        // closing braces in the name.
        for (const auto& entry : fs::directory_iterator(scratch_dir()))
            if (entry.path().filename().string().rfind("elsewhere", 0) == 0) return true;
        return false;
    };
    // Removes every name a case could have made, so a file left by one case cannot fail the next.
    const auto remove_elsewhere = [&] {
        for (const auto& name : {elsewhere, elsewhere + "}", elsewhere + "}}"})
            fs::remove(name);
    };
    const struct {
        const char* name;
        std::string user, password;
    } cases[] = {
        {"password", "DBA", "x;Database=" + elsewhere},
        {"password in braces", "DBA", "{x;Database=" + elsewhere + "}"},
        {"user", "DBA;Database=" + elsewhere, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pb::SetProfileString(net.ini_path(), "Database", "UserId", c.user);
        pb::SetProfileString(net.ini_path(), "Database", "Password", c.password);
        const long result = db.opendatabase();
        EXPECT_FALSE(opened_elsewhere()) << "no other database file was opened";
        // The embedded driver ignores user and password and opens the test network with its 70
        // rows, whereas the server rejects the login itself.
        if (current_backend() == backend::sqlite) {
            EXPECT_EQ(result, 1) << sqlca.SQLErrText;
            ASSERT_NE(db.gds_system_vmx, nullptr);
            EXPECT_EQ(db.gds_system_vmx->rowcount(), 70);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_NE(sqlca.SQLErrText.find("authentication failed"), std::string::npos)
                << sqlca.SQLErrText;
        }
        // Each case closes the database and removes stray files before the next case writes new
        // keys.
        db.closedatabase();
        remove_elsewhere();
    }
}

TEST_F(Connection, ErrorManagementMapsTheSqlCode) {
    struct row {
        const char* name;
        pb::long_t sqlcode;
        pb::long_t result;
        const char* prefix; // of the box shown with the switch on; none when null
    };
    // SQLCode maps to the result. A negative code gives -1 and an ERROR box, 100 gives 0 and a
    // WARNING box, and zero or any other positive code gives 1 and no box. SQLDBCode fills the
    // parentheses, and SQLErrText follows.
    const row cases[] = {
        {"error", -1, -1, "ERROR(7) "},       {"any negative code", -3, -1, "ERROR(7) "},
        {"not found", 100, 0, "WARNING(7) "}, {"success", 0, 1, nullptr},
        {"other positive", 5, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each code runs first with the switch off, where nothing is shown whatever the code, then
        // with it on.
        for (bool on : {false, true}) {
            net.messages.shown.clear();
            db.messageactive(on);
            sqlca.SQLCode = c.sqlcode;
            sqlca.SQLDBCode = 7;
            sqlca.SQLErrText = "text";
            EXPECT_EQ(db.errormanagement("Op"), c.result);
            if (on && c.prefix) {
                ASSERT_EQ(net.messages.shown.size(), 1u);
                EXPECT_EQ(net.messages.shown[0].title, "DataBase:  Op");
                EXPECT_EQ(net.messages.shown[0].text, std::string(c.prefix) + "text");
            } else {
                EXPECT_TRUE(net.messages.shown.empty());
            }
            EXPECT_EQ(sqlca.SQLCode, c.sqlcode) << "the state is read, not reset";
        }
    }
}

TEST_F(Connection, MessageSwitch) {
    // The switch starts off and each toggle flips it, while messageactive sets it outright.
    EXPECT_FALSE(db.messageactivestatus());
    db.messageactivetoggle();
    EXPECT_TRUE(db.messageactivestatus());
    db.messageactivetoggle();
    EXPECT_FALSE(db.messageactivestatus());
    db.messageactive(true);
    EXPECT_TRUE(db.messageactivestatus());
}

TEST_F(Connection, CloseWithoutOpenStillDisconnects) {
    // Closing with nothing open reports -1, and db_status keeps that same result.
    EXPECT_EQ(db.closedatabase(), -1);
    EXPECT_EQ(db.db_status, -1);
}

TEST_F(Connection, CloseDestroysTheRowSetsAndLaterUseIsAnObjectError) {
    ASSERT_EQ(db.opendatabase(), 1);
    EXPECT_EQ(db.closedatabase(), 1);
    EXPECT_EQ(db.db_status, 1);
    EXPECT_EQ(db.gds_system_vmx, nullptr);
    EXPECT_FALSE(sqlca.connected());
    tabulon::tap_data tap;
    // With the row sets destroyed, calls that read them throw pb::object_error instead of
    // returning a result.
    EXPECT_THROW(db.gettapdata(0, 0, tap), pb::object_error);
    EXPECT_THROW(db.totaltaps(), pb::object_error);
}

} // namespace
