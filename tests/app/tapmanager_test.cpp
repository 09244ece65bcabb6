#include "platform/profile.h"
#include "test_network.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

using namespace testing_support;

namespace {

struct run_result {
    int status;
    std::string output;
};

// Runs the program with the given arguments, after the given environment settings.
run_result run(const std::string& arguments, const std::string& environment = "") {
    std::string command = environment + " " + TAPMANAGER_PROGRAM + " " + arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    if (!p) return {-1, "popen failed"};
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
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

TEST(Tapmanager, FailedConnectionPrintsTheDatabaseErrorAndFails) {
    test_network net;
    pb::SetProfileString(net.ini_path(), "Database", "Database", "nosuchsource");
    auto r = run("--print '" + net.ini_path() + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("cannot open the network database"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Data source name not found"), std::string::npos) << r.output;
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

TEST(Tapmanager, WindowWithAFailedConnectionPrintsTheDatabaseErrorAndFails) {
    test_network net;
    pb::SetProfileString(net.ini_path(), "Database", "Database", "nosuchsource");
    auto r = run("'" + net.ini_path() + "'", "env QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("cannot open the network database"), std::string::npos) << r.output;
}

} // namespace
