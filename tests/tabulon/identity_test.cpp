#include "network_test.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

using namespace testing_support;

namespace {

// system_vmx as another tool's older schema declares it: no key, no checks of its own.
const std::string older_schema =
    "DROP TABLE system_vmx;\n"
    "CREATE TABLE system_vmx (sys_group_no NUMERIC, sys_tap_no NUMERIC, "
    "sys_tech_detail VARCHAR(80), sys_level NUMERIC, sys_weight NUMERIC, sys_up_date DATE, "
    "sys_alias1 VARCHAR(80), sys_alias2 VARCHAR(80), sys_alias3 VARCHAR(80), "
    "sys_address VARCHAR(120), sys_status VARCHAR(10), equipment_type VARCHAR(10), "
    "couleur VARCHAR(30), parent_kyv_qvr_group_no NUMERIC, parent_kyv_qvr_tap_no NUMERIC, "
    "base_status VARCHAR(10), user_field1 VARCHAR(2000), user_field2 VARCHAR(120), "
    "user_field3 VARCHAR(120));\n";

std::string input(const std::string& g, const std::string& t, const std::string& name,
                  const std::string& pg = "0", const std::string& pt = "0") {
    return input_row(g, t, "'qvm'", "'ON'", pg, pt, "'" + name + "'");
}

bool sqlite() {
    return current_backend() == backend::sqlite;
}

// Rows written behind the program's back: on the embedded database by its own shell, as
// another tool would, on the server through a connection of the test's own.
void write_behind(test_network& net, const std::string& sql) {
    if (!sqlite()) {
        net.sql().exec_script(sql);
        return;
    }
    const auto cs = net.connection_string();
    const auto from = cs.find("Database=") + 9;
    const auto file = cs.substr(from, cs.find(';', from) - from);
    const std::string script = scratch_dir() + "/behind.sql";
    {
        std::ofstream out(script);
        out << sql;
    }
    ASSERT_EQ(std::system(("sqlite3 '" + file + "' < '" + script + "'").c_str()), 0) << sql;
}

struct unheld_case {
    const char* name;
    bool sqlite_only; // the server keeps null out of every column a key is made of
    std::string rows;
    std::vector<std::string> named; // lines of the refusal
};

const std::string beyond = "is not a whole number from -2147483648 to 2147483647";

const unheld_case unheld_cases[] = {
    {"look-alike keys",
     true,
     input("NULL", "NULL", "null one") + input("NULL", "NULL", "null two") +
         input("5000000000", "1", "huge") + input("5000000001", "1", "huger") +
         input("-1", "-1", "minus one") + input("42", "1.5", "fraction") + input("42", "2", "two"),
     {"(NULL, NULL) \"null one\": its group number has no value",
      "(NULL, NULL) \"null two\": its group number has no value",
      "(5000000000, 1) \"huge\": its group number " + beyond,
      "(5000000001, 1) \"huger\": its group number " + beyond,
      "(42, 1.5) \"fraction\": its tap number " + beyond}},
    {"huge and fraction keys",
     false,
     input("5000000000", "1", "huge") + input("42", "1.5", "fraction") + input("42", "2", "two") +
         input("-4294967296", "7", "below"),
     {"(5000000000, 1) \"huge\": its group number " + beyond,
      "(42, 1.5) \"fraction\": its tap number " + beyond,
      "(-4294967296, 7) \"below\": its group number " + beyond}},
    {"parent keys",
     false,
     input("8", "1", "far parent", "5000000000", "1") + input("8", "2", "half parent", "1", "0.5"),
     {"(8, 1) \"far parent\": its parent's group number " + beyond,
      "(8, 2) \"half parent\": its parent's tap number " + beyond}},
    {"one key twice",
     false,
     input("7", "1", "first") + input("7", "1", "second"),
     {"(7, 1) \"second\": another row has the same key: (7, 1) \"first\""}},
    // The long text is read again whole; read again by its key, it would be read as the other
    // row that reads alike.
    {"null key with a text longer than the fetch buffer",
     true,
     input("NULL", "NULL", "short") + input("NULL", "NULL", "long") +
         "UPDATE system_vmx SET user_field1 = '" + std::string(1500, 'x') +
         "' WHERE sys_alias1 = 'long';\n",
     {"(NULL, NULL) \"short\": its group number has no value",
      "(NULL, NULL) \"long\": its group number has no value"}},
};

void PrintTo(const unheld_case& c, std::ostream* os) {
    *os << c.name;
}

class Identity : public ::testing::TestWithParam<unheld_case> {};

// A network whose rows a record cannot stand for one by one is not opened, and the refusal names
// each such row, so that nothing is shown, searched or written in place of another row.
TEST_P(Identity, RowsWithoutAKeyOfTheirOwnAreNamedAndTheNetworkIsNotOpened) {
    const auto& c = GetParam();
    if (c.sqlite_only && !sqlite()) GTEST_SKIP() << "the server keeps null keys out";
    test_network net(older_schema + input("0", "0", "root") + input("1", "1", "plain"));
    write_behind(net, c.rows);
    tabulon::db_adressable db;
    db.messageactive(true);
    EXPECT_EQ(db.opendatabase(), -1);
    EXPECT_EQ(db.gds_system_vmx, nullptr) << "nothing is held in memory";
    EXPECT_FALSE(sqlca.connected());
    for (const auto& line : c.named)
        EXPECT_NE(sqlca.SQLErrText.find("\n" + line), std::string::npos) << line << "\nin\n"
                                                                         << sqlca.SQLErrText;
    EXPECT_EQ(std::count(sqlca.SQLErrText.begin(), sqlca.SQLErrText.end(), '\n'),
              static_cast<long>(c.named.size()))
        << "no other row is named:\n"
        << sqlca.SQLErrText;
    ASSERT_EQ(net.messages.shown.size(), 1u);
    EXPECT_EQ(net.messages.shown[0].title, "DataBase:  OpenDataBase");
    db.closedatabase();
}

INSTANTIATE_TEST_SUITE_P(OlderSchema, Identity, ::testing::ValuesIn(unheld_cases),
                         [](const auto& param_info) {
                             std::string name;
                             for (char ch : std::string(param_info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

// The shipped schema keeps such keys out of a network that the program creates; the server
// stores a fraction as the whole number nearest to it.
TEST(ShippedSchema, RefusesKeysThatARecordCannotHold) {
    struct refused {
        const char* name;
        std::string row;
        bool rounded_by_server = false;
    };
    const refused cases[] = {
        {"null group", input("NULL", "1", "n")},
        {"null tap", input("1", "NULL", "n")},
        {"beyond 32 bits", input("2147483648", "1", "n")},
        {"below 32 bits", input("1", "-2147483649", "n")},
        {"fraction", input("1", "1.5", "n"), true},
        {"text", input("'one'", "1", "n")},
        {"parent beyond 32 bits", input("1", "1", "n", "5000000000", "0")},
        {"parent fraction", input("1", "1", "n", "0", "0.5"), true},
    };
    test_network net(input("0", "0", "root"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (sqlite() || !c.rounded_by_server) {
            EXPECT_THROW(net.sql().exec(c.row), std::runtime_error);
            continue;
        }
        net.sql().exec(c.row);
        EXPECT_EQ(net.sql().value("SELECT COUNT(*) FROM system_vmx WHERE sys_tap_no = 2 OR "
                                  "parent_kyv_qvr_tap_no = 1"),
                  "1");
        net.sql().exec("DELETE FROM system_vmx WHERE sys_group_no = 1");
    }
    net.sql().exec(input("-2147483648", "2147483647", "edges", "2147483647", "-2147483648"));
    net.sql().exec(input("'5'", "2.0", "written as text and as 2.0"));
    tabulon::db_adressable db;
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    EXPECT_EQ(db.totaltaps(), 2);
    tabulon::tap_data tap;
    EXPECT_EQ(db.gettapdata(5, 2, tap), 1);
    db.closedatabase();
}

} // namespace
