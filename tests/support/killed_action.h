#pragma once

#include "platform/transaction.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// One operator action run in a child process of the test program, killed the moment its first
// wait for the database ends: right after the first write, where every write is committed on
// its own; after the whole action, where it is one transaction.
namespace testing_support {

// In the child: the INI file of the parent's network; nothing in the parent.
inline const char* killed_action_ini() {
    return std::getenv("TAPMANAGER_KILLED_ACTION_INI");
}

// Runs the disabled test `test` (Suite.DISABLED_Name of this program) in a child process on the
// network of `ini`, and answers how it ended, as waitpid gives it.
inline int run_killed_action(const std::string& test, const std::string& ini) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TAPMANAGER_KILLED_ACTION_INI", ini.c_str(), 1);
        const std::string filter = "--gtest_filter=" + test;
        execl("/proc/self/exe", "killed_action", filter.c_str(), "--gtest_also_run_disabled_tests",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// In the child, once the network is open: the process dies when a wait for the database ends.
inline void kill_when_a_wait_ends() {
    pb::set_database_wait_hook([](bool waiting) {
        if (!waiting) std::raise(SIGKILL);
    });
}

} // namespace testing_support
