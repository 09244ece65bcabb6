// The installed files, where packagers expect them, and the project's libraries in a folder of
// their own.
#include "install_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using namespace install_testing;

namespace {

// Plain names such as "setup" would clash with other packages' programs in the public folder.
constexpr const char* kPrograms[] = {"tapmanager", "tapmanager-setup", "tapmanager-devicesim"};
constexpr const char* kLibraries[] = {
    "platform", "widgets",   "tabulon", "main_window_interface", "communication", "configuration",
    "about",    "equipment", "vaxel9"};

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

std::string library_file(const char* library) {
    return std::string("lib") + library + ".so";
}

TEST(Installed, LayoutFollowsTheGnuDirectories) {
    for (const char* file :
         {DATA "/tapmanager.ini", DATA "/schema/sqlite.sql", DATA "/schema/postgresql.sql",
          DATA "/schema/demo.sql", DATA "/democd/velmo.lng", DATA "/democd/hollent.bmp"})
        EXPECT_TRUE(std::filesystem::exists(prefix() + file)) << file;
    EXPECT_FALSE(std::filesystem::exists(prefix() + BIN "/velmo.lng"));
}

TEST(Installed, OnlyTheProgramsInTheProgramFolder) {
    EXPECT_EQ(entries(prefix() + BIN),
              std::set<std::string>(std::begin(kPrograms), std::end(kPrograms)));
}

// Generic, unversioned names in the public library folder would clash with another package's.
TEST(Installed, LibrariesKeepToTheProjectsOwnFolder) {
    EXPECT_EQ(entries(prefix() + LIB), std::set<std::string>{"tapmanager"});
    std::set<std::string> expected;
    for (const char* library : kLibraries)
        expected.insert(library_file(library));
    EXPECT_EQ(entries(prefix() + PKGLIB), expected);
}

// Each file of the folder with its run path, or "-" for none.
std::map<std::string, std::string> run_paths(const std::string& dir) {
    std::map<std::string, std::string> paths;
    for (const std::string& name : entries(dir)) {
        const std::string file = (dir + "/").append(name);
        const auto r = run("readelf -d " + quoted(file) + " | grep -E 'RPATH|RUNPATH'");
        const auto open = r.output.find('[');
        const auto close = r.output.find(']', open);
        paths[name] = open == std::string::npos ? "-" : r.output.substr(open + 1, close - open - 1);
    }
    return paths;
}

TEST(Installed, RunPathsAreRelativeToTheFilesThemselves) {
    for (const auto& [name, path] : run_paths(prefix() + BIN))
        EXPECT_EQ(path, "$ORIGIN/" LIB_FROM_BIN) << name;
    for (const auto& [name, path] : run_paths(prefix() + PKGLIB))
        EXPECT_EQ(path, "$ORIGIN") << name;
    // Followed from the program folder, the run path leads to the project's folder.
    EXPECT_EQ(std::filesystem::path(INSTALL_BINDIR "/" LIB_FROM_BIN).lexically_normal(),
              std::filesystem::path(PKGLIB).relative_path());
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

// The main program binds every library but the serial-link one (bound by name when a line
// opens) at start; the others bind what they bind from the same folder.
TEST(Installed, ProgramsBindTheInstalledLibrariesWithoutALibraryPath) {
    for (const std::string program : kPrograms) {
        const auto r = run(in_clean_environment("LD_TRACE_LOADED_OBJECTS=1 " +
                                                quoted(prefix() + BIN "/" + program)));
        EXPECT_EQ(r.status, 0) << program << "\n" << r.output;
        EXPECT_EQ(r.output.find("not found"), std::string::npos) << program << "\n" << r.output;
        for (const std::string library : kLibraries) {
            const std::string name = library_file(library.c_str());
            const std::string bound = bound_file(r.output, name);
            if ((program == "tapmanager" && library != "vaxel9") || bound != "(not bound)") {
                EXPECT_EQ(bound, prefix() + PKGLIB "/" + name) << program << "\n" << r.output;
            }
        }
    }
}

} // namespace
