// The installed files, where packagers expect them.
#include "install_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace install_testing;

namespace {

TEST(Installed, LayoutFollowsTheGnuDirectories) {
    for (const char* file : {BIN "/tapmanager", BIN "/setup", BIN "/devicesim", LIB "/libvaxel9.so",
                             LIB "/libplatform.so", LIB "/libwidgets.so", LIB "/libtabulon.so",
                             LIB "/libframe.so", LIB "/libcommunication.so",
                             LIB "/libconfiguration.so", LIB "/libabout.so", LIB "/libequipment.so",
                             DATA "/tapmanager.ini", DATA "/schema/sqlite.sql",
                             DATA "/schema/postgresql.sql", DATA "/schema/demo.sql",
                             DATA "/democd/velmo.lng", DATA "/democd/hollent.bmp"})
        EXPECT_TRUE(std::filesystem::exists(prefix() + file)) << file;
    EXPECT_FALSE(std::filesystem::exists(prefix() + BIN "/libvaxel9.so"));
    EXPECT_FALSE(std::filesystem::exists(prefix() + BIN "/velmo.lng"));
}

TEST(Installed, RunPathsNameNoBuildFolder) {
    const auto r = run("readelf -d " + quoted(prefix() + BIN) + "/* " + quoted(prefix() + LIB) +
                       "/*.so | grep -E 'RPATH|RUNPATH'");
    EXPECT_NE(r.output.find("[$ORIGIN/" LIB_FROM_BIN "]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(BUILD_DIR), std::string::npos) << r.output;
}

// The file that the dynamic loader's listing binds for the library, in its shortest form.
std::string bound_file(const std::string& listing, const std::string& library) {
    const std::string from = "\t" + library + " => ";
    const auto at = listing.find(from);
    if (at == std::string::npos) return "(not bound)";
    const auto start = at + from.size();
    const auto end = listing.find(" (", start);
    return std::filesystem::path(listing.substr(start, end - start)).lexically_normal().string();
}

TEST(Installed, ProgramBindsTheInstalledLibraries) {
    const auto r = run(in_clean_environment("LD_TRACE_LOADED_OBJECTS=1 " +
                                            quoted(prefix() + BIN "/tapmanager")));
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* library : {"platform", "widgets", "tabulon", "frame", "communication",
                                "configuration", "about", "equipment"}) {
        const std::string name = std::string("lib") + library + ".so";
        EXPECT_EQ(bound_file(r.output, name), prefix() + LIB "/" + name) << r.output;
    }
    EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
}

} // namespace
