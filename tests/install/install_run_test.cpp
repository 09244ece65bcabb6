// The installed program on a test network, from a moved prefix, with no build folder and no
// library path.
#include "install_support.h"

#include <gtest/gtest.h>

using namespace install_testing;

namespace {

TEST(Installed, ProgramPrintsTheTree) {
    test_network net;
    const auto r = run(in_clean_environment(quoted(prefix() + BIN "/tapmanager") + " --print " +
                                            quoted(net.ini_path())));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.rfind("(0, 0) Network  root  none  none\n", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("\n69 inputs\n"), std::string::npos) << r.output;
}

TEST(Installed, CommandLineBindsTheInstalledSerialLibrary) {
    test_network net;
    const auto r = run(in_clean_environment(quoted(OPEN_COMMAND_LINE) + " " + quoted(prefix()) +
                                            " " + quoted(net.ini_path())));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, prefix() + PKGLIB "/libvaxel9.so\n");
}

} // namespace
