/*
 * Runs the device simulator program as a child and reads the pty path it prints first. It points a
 * COM port at that path, talks through the library, then checks the lines the program logs for
 * each frame received and sent, and its exit status.
 */
#include "tests/vaxel9/child_program.h"
#include "tests/vaxel9/line_fixture.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The simulator program as a child process.
class DeviceProgram : public ChildProgram {
  public:
    explicit DeviceProgram(std::vector<std::string> args)
        : ChildProgram(withProgram(std::move(args))) {}

  private:
    // ChildProgram takes the program path as the first argument.
    static std::vector<std::string> withProgram(std::vector<std::string> args) {
        args.insert(args.begin(), DEVICESIM_PROGRAM);
        return args;
    }
};

class DeviceProgramTest : public LineFixture {};

TEST_F(DeviceProgramTest, PrintsItsPortAnswersAndLogsEachFrame) {
    startSequenceAtOne();
    DeviceProgram program({"--role", "control-unit", "--code", "7"});
    const std::string path = program.line();
    // The first output line must be a pseudo-terminal path.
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

// An unknown role prints no line and exits with status 2.
TEST_F(DeviceProgramTest, UnknownOptionIsRefused) {
    DeviceProgram program({"--role", "modem"});
    EXPECT_EQ(program.line(), "");
    EXPECT_EQ(program.wait(), 2);
}

} // namespace
