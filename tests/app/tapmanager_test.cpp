#include "deep_chain.h"
#include "platform/profile.h"
#include "test_network.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

using namespace testing_support;

namespace {

struct run_result {
    int status;
    std::string output;
};

run_result run_command(const std::string& command) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    if (!p) return {-1, "popen failed"};
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs the program with the given arguments, after the given environment settings.
run_result run(const std::string& arguments, const std::string& environment = "") {
    return run_command(environment + " " + TAPMANAGER_PROGRAM + " " + arguments);
}

// Runs the window mode on a virtual X display of its own; a message box titled `box` is
// answered with Return, and "box shown" printed, once it appears.
run_result run_on_display(const std::string& ini, const std::string& box) {
    const std::string script =
        "\"$0\" \"$1\" & p=$!; "
        "w=$(timeout 30 xdotool search --sync --name \"^$2$\" | head -n 1); "
        "if [ -n \"$w\" ]; then echo box shown; xdotool windowfocus --sync $w key Return; "
        "else kill $p; fi; wait $p";
    return run_command("timeout 90 " TAPMANAGER_WITH_XVFB " sh -c '" + script + "' " +
                       TAPMANAGER_PROGRAM + " '" + ini + "' '" + box + "'");
}

// Networks that cannot be read: the program says what failed and exits non-zero.
struct unreadable {
    const char* name;
    const char* setting; // the "Database" key, or nothing for the test network
    const char* table;   // moved out of the way
    const char* said;    // in what the program prints
};

const unreadable unreadable_networks[] = {
    {"unknown data source", "nosuchsource", nullptr, "Data source name not found"},
    {"network table missing", nullptr, "system_vmx", "system_vmx"},
    {"code table missing", nullptr, "type_status", "type_status"},
    // SQLite names the empty file that its driver made in place of the missing one, PostgreSQL
    // the missing database.
    {"database missing", "kyvnofile", nullptr, "absent"},
};

void make_unreadable(test_network& net, const unreadable& c) {
    if (c.setting) pb::SetProfileString(net.ini_path(), "Database", "Database", c.setting);
    if (c.table)
        net.sql().exec(std::string("ALTER TABLE ") + c.table + " RENAME TO " + c.table + "_away");
}

TEST(Tapmanager, PrintsTheTreeIndentedByDepth) {
    test_network net;
    auto r = run("--print '" + net.ini_path() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.rfind("(0, 0) Network  root  none  none\n", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("\n  (1, 1) Head-end analyser  jex  DISP  PASSIVE\n"),
              std::string::npos);
    EXPECT_NE(r.output.find("\n    (2, 1) Head-end module  qvm  ON  FSK\n"), std::string::npos);
    EXPECT_NE(r.output.find("\n        (20, 5) kyv32@20_5  kyv32  ON  RS232\n"), std::string::npos);
    EXPECT_NE(r.output.find("\n69 inputs\n"), std::string::npos);
}

TEST(Tapmanager, StoredCycleIsPrintedOnce) {
    test_network net("INSERT INTO system_vmx (sys_group_no, sys_tap_no, parent_kyv_qvr_group_no, "
                     "parent_kyv_qvr_tap_no) VALUES (0, 0, 0, 0), (1, 1, 0, 0), (2, 1, 3, 1), "
                     "(3, 1, 2, 1);");
    auto r = run("--print '" + net.ini_path() + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("3 inputs"), std::string::npos) << r.output;
}

std::string row(long g, long t, long pg, long pt) {
    return "INSERT INTO system_vmx (sys_group_no, sys_tap_no, sys_alias1, equipment_type, "
           "parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no) VALUES (" +
           std::to_string(g) + ", " + std::to_string(t) + ", 'n" + std::to_string(g) +
           "', 'qvm', " + std::to_string(pg) + ", " + std::to_string(pt) + ");\n";
}

// Inputs whose parent is missing, and a cycle, follow the tree under a heading: the children of
// missing parents first, then one input of each cycle in row order, each with what lies under it.
TEST(Tapmanager, InputsTheRootDoesNotReachArePrintedApart) {
    test_network net(row(0, 0, 0, 0) + row(1, 1, 0, 0) + row(2, 1, 3, 1) + row(3, 1, 2, 1) +
                     row(5, 1, 9, 9) + row(6, 1, 5, 1));
    auto r = run("--print '" + net.ini_path() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "(0, 0) n0  qvm    \n"
                        "  (1, 1) n1  qvm    \n"
                        "Inputs not connected to the root:\n"
                        "  (5, 1) n5  qvm    \n"
                        "    (6, 1) n6  qvm    \n"
                        "  (2, 1) n2  qvm    \n"
                        "    (3, 1) n3  qvm    \n"
                        "5 inputs\n");
}

// A name cannot forge a line: control characters, and the backslash that escapes them, are
// printed as escapes, so that each line stands for one input.
TEST(Tapmanager, PrintedTextsShowControlCharactersEscaped) {
    test_network net(row(0, 0, 0, 0) + row(1, 1, 0, 0));
    net.sql().exec("UPDATE system_vmx SET sys_alias1 = 'a\n  (9, 9) forged  qvm    \r\tb\x1b[2J"
                   "\\n\x7f\xc2\x85"
                   "end' WHERE sys_group_no = 1");
    auto r = run("--print '" + net.ini_path() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "(0, 0) n0  qvm    \n"
                        "  (1, 1) a\\n  (9, 9) forged  qvm    \\r\\tb\\x1B[2J\\\\n\\x7F\\u0085end"
                        "  qvm    \n"
                        "1 inputs\n");
}

// What cannot be written is not reported as printed.
TEST(Tapmanager, PrintIntoAFullOutputSaysSoAndFails) {
    test_network net;
    auto r = run_command(std::string("{ ") + TAPMANAGER_PROGRAM + " --print '" + net.ini_path() +
                         "' 2>&1 >/dev/full; }");
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("tapmanager: cannot write the tree of inputs: No space left on device"),
              std::string::npos)
        << r.output;
}

// However deep the tree, the printer neither runs out of stack nor of room on a line.
TEST(Tapmanager, PrintsAChainOfAHundredThousand) {
    test_network net(chain_network(100000));
    auto r = run("--print '" + net.ini_path() + "'");
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 2000);
    EXPECT_EQ(r.output.rfind("(0, 0) Network  root    \n  (1, 1) c1  qvm  ON  FSK\n", 0), 0u);
    const std::string indent(64, ' ');
    EXPECT_NE(r.output.find("\n" + indent + "(32, 1) c32  qvm  ON  FSK\n" + indent +
                            "[33] (33, 1) c33  qvm  ON  FSK\n"),
              std::string::npos);
    EXPECT_NE(r.output.find("\n" + indent +
                            "[100000] (100000, 1) c100000  qvm  ON  FSK\n100000 inputs\n"),
              std::string::npos);
}

TEST(Tapmanager, UnreadableNetworkPrintsTheDatabaseErrorAndFails) {
    for (const auto& c : unreadable_networks) {
        SCOPED_TRACE(c.name);
        test_network net;
        make_unreadable(net, c);
        auto r = run("--print '" + net.ini_path() + "'");
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find("cannot open the network database"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("inputs"), std::string::npos) << "no tree is printed";
    }
}

// A row that a record cannot stand for alone is named instead of shown as another.
TEST(Tapmanager, RowsWithoutAKeyOfTheirOwnAreNamedAndNothingIsPrinted) {
    test_network net("DROP TABLE system_vmx;\n"
                     "CREATE TABLE system_vmx (sys_group_no NUMERIC, sys_tap_no NUMERIC, "
                     "sys_tech_detail VARCHAR(80), sys_level NUMERIC, sys_weight NUMERIC, "
                     "sys_up_date DATE, sys_alias1 VARCHAR(80), sys_alias2 VARCHAR(80), "
                     "sys_alias3 VARCHAR(80), sys_address VARCHAR(120), sys_status VARCHAR(10), "
                     "equipment_type VARCHAR(10), couleur VARCHAR(30), "
                     "parent_kyv_qvr_group_no NUMERIC, parent_kyv_qvr_tap_no NUMERIC, "
                     "base_status VARCHAR(10), user_field1 VARCHAR(120), "
                     "user_field2 VARCHAR(120), user_field3 VARCHAR(120));\n" +
                     row(0, 0, 0, 0) + row(1, 1, 0, 0) + row(5000000000, 1, 0, 0));
    auto r = run("--print '" + net.ini_path() + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("cannot open the network database"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n(5000000000, 1) \"n5000000000\": its group number is not a whole "
                            "number from -2147483648 to 2147483647"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("inputs"), std::string::npos) << "no tree is printed";
}

// A database file that is not where its data source says is named, whether the driver refused to
// make one (NoCreat) or made an empty one in its place.
TEST(Tapmanager, MissingDatabaseFileIsNamed) {
    if (current_backend() != backend::sqlite) GTEST_SKIP() << "a file of the SQLite driver";
    const struct {
        const char* source;
        const char* said;
    } cases[] = {
        {"kyvdown", "/missing/network.db of data source kyvdown is missing."},
        {"kyvnofile", "/absent.db of data source kyvnofile is empty: it was missing when the "
                      "driver opened it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        test_network net;
        pb::SetProfileString(net.ini_path(), "Database", "Database", c.source);
        auto r = run("--print '" + net.ini_path() + "'");
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find("The database file "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
}

TEST(Tapmanager, OptionMayFollowTheIniFile) {
    test_network net;
    auto r = run("'" + net.ini_path() + "' --print");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n69 inputs\n"), std::string::npos) << r.output;
}

TEST(Tapmanager, UnknownOptionOrSecondFileShowsTheUsage) {
    for (const char* arguments : {"--list", "a.ini b.ini"}) {
        auto r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_NE(r.output.find("usage: tapmanager [--print] [INI file]"), std::string::npos)
            << r.output;
    }
}

TEST(Tapmanager, WindowWithoutADisplaySaysSoAndFails) {
    test_network net;
    auto r =
        run("'" + net.ini_path() + "'", "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("no display to show the main window on"), std::string::npos)
        << r.output;
}

// An INI file named on the command line is the one meant: one that is missing or cannot be read
// is said, and the program stops instead of running on the defaults.
TEST(Tapmanager, NamedIniFileThatCannotBeReadIsSaidAndStops) {
    test_network net;
    const struct {
        const char* name;
        std::string path;
        const char* said;
    } cases[] = {
        {"missing", net.ini_path() + ".moved", "does not exist"},
        {"a folder", std::filesystem::path(net.ini_path()).parent_path().string(),
         "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = "The INI file " + c.path + " " + c.said + ".";
        auto printed = run("--print '" + c.path + "'");
        EXPECT_EQ(printed.status, 1) << printed.output;
        EXPECT_NE(printed.output.find(said), std::string::npos) << printed.output;
        EXPECT_EQ(printed.output.find("network database"), std::string::npos) << printed.output;
        auto shown = run_on_display(c.path, "Tap manager");
        EXPECT_EQ(shown.status, 1) << shown.output;
        EXPECT_NE(shown.output.find("box shown"), std::string::npos) << shown.output;
        EXPECT_NE(shown.output.find(said), std::string::npos) << shown.output;
    }
}

TEST(Tapmanager, WindowWithAnUnreadableNetworkShowsTheErrorAndFails) {
    for (const auto& c : unreadable_networks) {
        SCOPED_TRACE(c.name);
        test_network net;
        make_unreadable(net, c);
        auto r = run_on_display(net.ini_path(), "Tap manager");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("box shown"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("cannot open the network database"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
}

} // namespace
