#include "platform/odbc.h"
#include "platform/transaction.h"
#include "test_network.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

using namespace testing_support;

namespace {

class Odbc : public ::testing::Test {
  protected:
    test_network net;
};

// A statement that the database refuses, as the driver reports it.
pb::odbc::diagnostic refused(pb::odbc::connection& dbc, const std::string& sql) {
    pb::odbc::statement stmt(dbc.get());
    EXPECT_TRUE(stmt);
    EXPECT_FALSE(pb::odbc::succeeded(SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS)))
        << sql;
    return pb::odbc::read_diagnostic(SQL_HANDLE_STMT, stmt.get());
}

pb::odbc::connection connected(const std::string& connection_string) {
    pb::odbc::connection dbc(pb::odbc::environment::shared());
    EXPECT_TRUE(pb::odbc::succeeded(dbc.connect(connection_string)));
    return dbc;
}

// Every record the driver gives is kept, the first one as the diagnostic's own, and the
// transaction object's state comes from that first record as it always did.
TEST_F(Odbc, TheDiagnosticKeepsEveryRecord) {
    auto dbc = connected(net.connection_string());
    ASSERT_TRUE(dbc.connected());
    const bool server = current_backend() == backend::postgresql;
    // The server sends its warnings before the error; the embedded database has one record.
    const auto d = refused(dbc, server ? "DO $$ BEGIN RAISE WARNING 'first warning'; "
                                         "RAISE WARNING 'second warning'; "
                                         "RAISE EXCEPTION 'the error'; END $$"
                                       : "SELECT * FROM no_such_table");
    ASSERT_FALSE(d.records.empty());
    EXPECT_EQ(d.state, d.records.front().state);
    EXPECT_EQ(d.native, d.records.front().native);
    EXPECT_EQ(d.text, d.records.front().text);
    for (const auto& r : d.records)
        EXPECT_EQ(r.state.size(), 5u) << r.text;

    pb::transaction t;
    t.set_error(d);
    EXPECT_EQ(t.SQLCode, -1);
    EXPECT_EQ(t.SQLDBCode, d.native);
    if (d.text.find(d.state) == std::string::npos)
        EXPECT_EQ(t.SQLErrText, "SQLSTATE = " + d.state + "\n" + d.text);
    else
        EXPECT_EQ(t.SQLErrText, d.text);
}

// A program that ends with the global transaction object still connected ends cleanly: the
// connection rolls back and disconnects while the ODBC environment is still there.
TEST_F(Odbc, AProgramEndingConnectedExitsCleanly) {
    const std::string command =
        std::string(CONNECTED_AT_EXIT) + " '" + net.connection_string() + "' 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        said.append(buffer, n);
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_EQ(said, "");
}

} // namespace
