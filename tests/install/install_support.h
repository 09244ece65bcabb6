// Installs the programs into a scratch prefix and runs them from there, with no build folder on
// any path.
#pragma once

#include "test_network.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

// The installed folders, each as "/" and its path under the prefix: the public library folder
// and the project's own folder in it.
#define BIN "/" INSTALL_BINDIR
#define LIB "/" INSTALL_LIBDIR
#define PKGLIB LIB "/tapmanager"
#define DATA "/" INSTALL_DATADIR "/tapmanager"

namespace install_testing {

using namespace testing_support;

struct run_result {
    int status;
    std::string output;
};

inline run_result run(const std::string& command) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return {-1, "popen failed"};
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

// Installs once per process and moves the installed tree elsewhere, as a packager's staging
// folder is moved: nothing may name the folder it was installed into. The prefix goes with the
// scratch folder.
inline const std::string& prefix() {
    static const std::string p = [] {
        const std::string staged = scratch_dir() + "/staged";
        const auto r = run(quoted(CMAKE_COMMAND) + " --install " + quoted(BUILD_DIR) +
                           " --prefix " + quoted(staged));
        if (r.status != 0) throw std::runtime_error("cmake --install failed:\n" + r.output);
        const std::string moved = scratch_dir() + "/moved/prefix";
        std::filesystem::create_directories(scratch_dir() + "/moved");
        std::filesystem::rename(staged, moved);
        return moved;
    }();
    return p;
}

// A user's environment that knows the prefix only: no library path, no build folder, started
// from the root folder; the data sources of the test network.
inline std::string in_clean_environment(const std::string& command) {
    std::string env = "cd / && env -i PATH=/usr/bin:/bin HOME=" + quoted(scratch_dir());
    for (const char* name : {"ODBCINI", "ODBCSYSINI"})
        if (const char* v = std::getenv(name); v && *v)
            env += std::string(" ") + name + "=" + quoted(v);
    return env + " " + command;
}

} // namespace install_testing
