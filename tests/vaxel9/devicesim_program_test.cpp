#include "tests/vaxel9/line_fixture.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The simulator program as a child process, its standard output read line by line.
class DeviceProgram {
  public:
    explicit DeviceProgram(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), DEVICESIM_PROGRAM);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, DEVICESIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    ~DeviceProgram() {
        stop();
        if (output_ != nullptr) fclose(output_);
    }

    std::string line() {
        char text[512];
        if (output_ == nullptr || fgets(text, sizeof text, output_) == nullptr) return {};
        std::string read = text;
        if (!read.empty() && read.back() == '\n') read.pop_back();
        return read;
    }
    // The exit status after SIGTERM, or -1.
    int stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

class DeviceProgramTest : public LineFixture {};

TEST_F(DeviceProgramTest, PrintsItsPortAnswersAndLogsEachFrame) {
    DeviceProgram program({"--role", "control-unit", "--code", "7"});
    const std::string path = program.line();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    pointPortAt("COM2", path);
    const int32_t line = keep(lib.vaxel9Open2("COM2", "NONE", 1, 8, 19200, 1000, 1));
    ASSERT_GE(line, 1);
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), -7);
    EXPECT_EQ(program.line(), "rx A5 01 08 00 10 00 03 02 01 3C  cmd 8 grp 16 tap 3 stt 2 answ 1");
    EXPECT_EQ(program.line(), "tx 5A 01 07 9E");
    EXPECT_EQ(program.stop(), 0);
}

TEST_F(DeviceProgramTest, SelectorRoleHangsUpAndEnds) {
    DeviceProgram program({"--role", "selector", "--hang-up-at", "1"});
    pointPortAt("COM3", program.line());
    const int32_t line = keep(lib.rs232Open2("COM3", "NONE", 1, 8, 19200, 1000));
    ASSERT_GE(line, 1);
    EXPECT_EQ(lib.rs232Send(line, "\xEE\x09\x01", 3), 3);
    EXPECT_EQ(program.line(), "rx EE 09 01  header");
    EXPECT_EQ(program.line(), "hang up");
    EXPECT_EQ(program.wait(), 0);
}

TEST_F(DeviceProgramTest, UnknownOptionIsRefused) {
    DeviceProgram program({"--role", "modem"});
    EXPECT_EQ(program.line(), "");
    EXPECT_EQ(program.wait(), 2);
}

} // namespace
