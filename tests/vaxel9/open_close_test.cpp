#include "tests/vaxel9/child_program.h"
#include "tests/vaxel9/line_fixture.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

class OpenCloseTest : public LineFixture {};

TEST_F(OpenCloseTest, BothFamiliesOpenAndCloseAnyHandle) {
    startPty();
    const int32_t control = lib.vaxel9Open2("COM1", "NONE", 1, 8, 19200, 100, 1);
    ASSERT_GE(control, 1);
    EXPECT_EQ(lib.vaxel9Close(control), 1);
    const int32_t raw = lib.rs232Open2("COM1", "EVEN", 2, 7, 9600, 100);
    ASSERT_GE(raw, 1);
    EXPECT_NE(raw, control);
    EXPECT_EQ(lib.vaxel9Close(raw), 1);
    const int32_t again = lib.vaxel9Open2("com1", "none", 1, 8, 19200, 100, 0);
    ASSERT_GE(again, 1);
    EXPECT_EQ(lib.rs232Close(again), 1);
}

TEST_F(OpenCloseTest, CloseTwiceAndUnknownHandlesFail) {
    startPty();
    const int32_t line = lib.rs232Open2("COM1", "NONE", 1, 8, 19200, 100);
    ASSERT_GE(line, 1);
    EXPECT_EQ(lib.rs232Close(line), 1);
    EXPECT_LE(lib.rs232Close(line), 0);
    EXPECT_LE(lib.vaxel9Close(line), 0);
    for (const int32_t unknown : {0, -1, line + 1000, INT32_MAX})
        EXPECT_LE(lib.vaxel9Close(unknown), 0) << unknown;
}

std::size_t threadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Nothing of a closed line runs on: not even the end of its thread, which the process's exit
// would otherwise cut short (its thread data then looks leaked).
TEST_F(OpenCloseTest, CloseReturnsWhenTheLineThreadHasEnded) {
    startPty();
    // What the process starts once, with its first thread, stays (a sanitizer's own thread).
    ASSERT_EQ(lib.rs232Close(lib.rs232Open2("COM1", "NONE", 1, 8, 19200, 100)), 1);
    for (int round = 0; round < 30; ++round) {
        const std::size_t before = threadCount();
        const int32_t line = lib.rs232Open2("COM1", "NONE", 1, 8, 19200, 100);
        ASSERT_GE(line, 1);
        ASSERT_EQ(lib.rs232Close(line), 1);
        ASSERT_EQ(threadCount(), before) << "round " << round;
    }
}

TEST_F(OpenCloseTest, SecondOpenOfAnOpenPortIsRefusedAndTheFirstStays) {
    startDevice({});
    const int32_t first = openControlLine();
    ASSERT_GE(first, 1);
    EXPECT_EQ(keep(lib.vaxel9Open2("COM1", "NONE", 1, 8, 19200, 100, 1)), 0);
    EXPECT_EQ(keep(lib.rs232Open2("COM1", "NONE", 1, 8, 19200, 100)), 0);
    pointPortAt("COM2", getenv("VAXEL9_COM1"));
    EXPECT_EQ(keep(lib.rs232Open2("COM2", "NONE", 1, 8, 19200, 100)), 0);
    EXPECT_EQ(lib.vaxel9SetTap(first, 16, 3, 2, 8, 1), 0);
}

struct OtherProgramCase {
    friend void PrintTo(const OtherProgramCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    // 0: the other program closes the line and ends; else the signal that ends it, line open.
    int signal;
};

const OtherProgramCase otherProgramCases[] = {
    {"ClosesTheLine", 0},
    {"IsKilled", SIGKILL},
};

class OtherProgramTest : public LineFixture,
                         public ::testing::WithParamInterface<OtherProgramCase> {};

// One program per line: a port open in another program is refused, and opens once that program
// has let it go, however it ended.
TEST_P(OtherProgramTest, PortOpenInAnotherProgramIsRefusedUntilItEnds) {
    startPty();
    ChildProgram holder({LINE_HOLDER_PROGRAM});
    ASSERT_EQ(holder.line(), "open");
    EXPECT_EQ(keep(lib.rs232Open2("COM1", "NONE", 1, 8, 19200, 100)), 0);
    EXPECT_EQ(keep(lib.vaxel9Open2("COM1", "NONE", 1, 8, 19200, 100, 1)), 0);
    if (GetParam().signal == 0) {
        holder.endInput();
        EXPECT_EQ(holder.wait(), 0);
    } else {
        holder.stop(GetParam().signal);
    }
    EXPECT_GE(openRawLine(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, OtherProgramTest, ::testing::ValuesIn(otherProgramCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The lock file that keeps other programs off an open port, or an empty path when there is none.
std::filesystem::path lockFileOf(const std::string& device) {
    std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
    std::replace(name.begin(), name.end(), '/', '_');
    for (const char* directory : {"/var/lock", "/run/lock", "/tmp"}) {
        auto path = std::filesystem::path(directory) / ("LCK.." + name);
        std::error_code error;
        if (std::filesystem::exists(path, error)) return path;
    }
    return {};
}

// A pseudo-terminal's number goes to the next one opened, in any program, as soon as the line
// lets go of the device; were the port's lock file still there, that program would be refused.
// One inotify queue holds both events in the order they happened.
TEST_F(OpenCloseTest, LockFileIsGoneBeforeTheLineLetsGoOfItsDevice) {
    auto& pty = startPty();
    const int32_t line = openRawLine();
    ASSERT_GE(line, 1);
    const auto lock = lockFileOf(pty.slavePath());
    if (lock.empty()) GTEST_SKIP() << "the port took no lock file";
    const int events = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(events, 0);
    const int lockDirectory = inotify_add_watch(events, lock.parent_path().c_str(), IN_DELETE);
    const int device = inotify_add_watch(events, pty.slavePath().c_str(), IN_CLOSE_WRITE);
    ASSERT_GE(lockDirectory, 0);
    ASSERT_GE(device, 0);
    ASSERT_EQ(lib.rs232Close(line), 1);
    std::vector<std::string> seen;
    alignas(inotify_event) std::array<char, 8192> buffer{};
    ssize_t size = 0;
    while ((size = read(events, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if (event->wd == device)
                seen.emplace_back("device let go");
            else if (event->len > 0 && lock.filename() == event->name)
                seen.emplace_back("lock file removed");
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(events);
    EXPECT_EQ(seen, (std::vector<std::string>{"lock file removed", "device let go"}));
}

// A symbolic link to a device, removed at the end.
class DeviceLink {
  public:
    explicit DeviceLink(const std::string& device)
        : path_(std::filesystem::temp_directory_path() /
                ("vaxel9-link-" + std::to_string(getpid()))) {
        remove();
        std::filesystem::create_symlink(device, path_);
    }
    ~DeviceLink() { remove(); }
    void remove() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

struct OtherNameCase {
    friend void PrintTo(const OtherNameCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    bool linkFirst;
    // The link goes (as a device's links do when it is plugged again) while the line is open.
    bool linkGoesWhileOpen;
};

const OtherNameCase otherNameCases[] = {
    {"LinkThenDevice", true, false},
    {"DeviceThenLink", false, false},
    {"LinkGoneThenDevice", true, true},
};

class OtherNameTest : public LineFixture, public ::testing::WithParamInterface<OtherNameCase> {};

// A port open under one name of its device is refused under another, and the first line stays.
TEST_P(OtherNameTest, OpenPortIsRefusedUnderAnotherNameOfItsDevice) {
    const OtherNameCase& c = GetParam();
    const std::string device = startDevice({}).slavePath();
    DeviceLink link(device);
    pointPortAt("COM1", c.linkFirst ? link.path() : device);
    pointPortAt("COM2", c.linkFirst ? device : link.path());
    const int32_t first = openControlLine();
    ASSERT_GE(first, 1);
    if (c.linkGoesWhileOpen) link.remove();
    EXPECT_EQ(keep(lib.rs232Open2("COM2", "NONE", 1, 8, 19200, 100)), 0);
    EXPECT_EQ(lib.vaxel9SetTap(first, 16, 3, 2, 8, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, OtherNameTest, ::testing::ValuesIn(otherNameCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A second instance of the pseudo-terminal file system, mounted while it lives. Its terminals
// are numbered from 0 again, as in a container.
class SecondPtyFileSystem {
  public:
    SecondPtyFileSystem()
        : directory_(std::filesystem::temp_directory_path() /
                     ("vaxel9-devpts-" + std::to_string(getpid()))) {
        std::error_code error;
        std::filesystem::create_directory(directory_, error);
        mounted_ =
            mount("devpts", directory_.c_str(), "devpts", 0, "newinstance,ptmxmode=0666") == 0;
    }
    ~SecondPtyFileSystem() {
        for (const int master : masters_)
            close(master);
        if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
        std::error_code error;
        std::filesystem::remove(directory_, error);
    }
    SecondPtyFileSystem(const SecondPtyFileSystem&) = delete;
    SecondPtyFileSystem& operator=(const SecondPtyFileSystem&) = delete;

    bool mounted() const { return mounted_; }

    // The path of this instance's terminal with `number`, opened up to it; empty when none is.
    std::string terminalNumbered(unsigned number) {
        const std::string ptmx = (directory_ / "ptmx").string();
        while (masters_.size() <= number) {
            const int master = open(ptmx.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master < 0) return {};
            masters_.push_back(master);
            unsigned got = 0;
            int unlock = 0;
            if (ioctl(master, TIOCGPTN, &got) != 0 || ioctl(master, TIOCSPTLCK, &unlock) != 0)
                return {};
            if (got == number) return (directory_ / std::to_string(got)).string();
        }
        return {};
    }

  private:
    std::filesystem::path directory_;
    bool mounted_ = false;
    std::vector<int> masters_;
};

// Two terminals with one device number on two file systems are two ports.
TEST_F(OpenCloseTest, TerminalsWithOneNumberOnTwoFileSystemsAreTwoPorts) {
    const std::string first = startPty().slavePath();
    SecondPtyFileSystem other;
    if (!other.mounted()) GTEST_SKIP() << "no second pseudo-terminal file system can be mounted";
    const std::string second =
        other.terminalNumbered(std::stoul(std::filesystem::path(first).filename().string()));
    ASSERT_FALSE(second.empty());
    struct stat firstInfo {};
    struct stat secondInfo {};
    ASSERT_EQ(stat(first.c_str(), &firstInfo), 0);
    ASSERT_EQ(stat(second.c_str(), &secondInfo), 0);
    ASSERT_EQ(firstInfo.st_rdev, secondInfo.st_rdev);
    pointPortAt("COM2", second);
    EXPECT_GE(openRawLine(), 1);
    const int32_t line = keep(lib.rs232Open2("COM2", "NONE", 1, 8, 19200, 100));
    ASSERT_GE(line, 1);
    // Closed while its terminal is still there.
    EXPECT_EQ(lib.rs232Close(line), 1);
}

struct OtherProgramNameCase {
    friend void PrintTo(const OtherProgramNameCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    // The other program opens the link, this one the device; or the other way round.
    bool otherThroughTheLink;
};

const OtherProgramNameCase otherProgramNameCases[] = {
    {"OtherThroughALink", true},
    {"OtherThroughTheDevice", false},
};

class OtherProgramNameTest : public LineFixture,
                             public ::testing::WithParamInterface<OtherProgramNameCase> {};

// One program per device: a port that another program holds is refused under any name of its
// device, and opens once that program has let it go.
TEST_P(OtherProgramNameTest, PortHeldByAnotherProgramIsRefusedUnderAnotherName) {
    const OtherProgramNameCase& c = GetParam();
    const std::string device = startPty().slavePath();
    DeviceLink link(device);
    pointPortAt("COM1", c.otherThroughTheLink ? link.path() : device);
    ChildProgram holder({LINE_HOLDER_PROGRAM});
    ASSERT_EQ(holder.line(), "open");
    pointPortAt("COM1", c.otherThroughTheLink ? device : link.path());
    EXPECT_EQ(keep(lib.rs232Open2("COM1", "NONE", 1, 8, 19200, 100)), 0);
    EXPECT_EQ(keep(lib.vaxel9Open2("COM1", "NONE", 1, 8, 19200, 100, 1)), 0);
    holder.endInput();
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_GE(openRawLine(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, OtherProgramNameTest, ::testing::ValuesIn(otherProgramNameCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct OpenCase {
    friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* com;
    const char* parity;
    int32_t stopBits, dataBits, baudRate, timeoutMs, answ;
};

// Every case but its one bad value would open the pseudo-terminal behind COM1.
const OpenCase refusedOpenCases[] = {
    {"PortCom5", "COM5", "NONE", 1, 8, 19200, 100, 1},
    {"PortEmpty", "", "NONE", 1, 8, 19200, 100, 1},
    {"PortNull", nullptr, "NONE", 1, 8, 19200, 100, 1},
    {"ParitySpace", "COM1", "SPACE", 1, 8, 19200, 100, 1},
    {"ParityNull", "COM1", nullptr, 1, 8, 19200, 100, 1},
    {"StopBitsThree", "COM1", "NONE", 3, 8, 19200, 100, 1},
    {"WordOfNine", "COM1", "NONE", 1, 9, 19200, 100, 1},
    {"BaudZero", "COM1", "NONE", 1, 8, 0, 100, 1},
    {"BaudUnusual", "COM1", "NONE", 1, 8, 19201, 100, 1},
    {"TimeOutNegative", "COM1", "NONE", 1, 8, 19200, -1, 1},
    {"AnswerFlagMinusOne", "COM1", "NONE", 1, 8, 19200, 100, -1},
};

class RefusedOpenTest : public LineFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(RefusedOpenTest, InvalidValueOpensNothing) {
    const OpenCase& c = GetParam();
    startPty();
    EXPECT_EQ(keep(lib.vaxel9Open2(c.com, c.parity, c.stopBits, c.dataBits, c.baudRate, c.timeoutMs,
                                   c.answ)),
              0);
    if (c.answ == 1) {
        EXPECT_EQ(
            keep(lib.rs232Open2(c.com, c.parity, c.stopBits, c.dataBits, c.baudRate, c.timeoutMs)),
            0);
    }
    EXPECT_GE(openRawLine(), 1) << "the port itself must still open";
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedOpenTest, ::testing::ValuesIn(refusedOpenCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(OpenCloseTest, DeviceThatIsNotThereOrNoSerialPortIsRefused) {
    pointPortAt("COM1", "/dev/no-such-serial-port");
    EXPECT_EQ(keep(lib.vaxel9Open2("COM1", "NONE", 1, 8, 19200, 100, 1)), 0);
    EXPECT_EQ(keep(lib.rs232Open2("COM1", "NONE", 1, 8, 19200, 100)), 0);
    pointPortAt("COM1", "/dev/null");
    EXPECT_EQ(keep(lib.rs232Open2("COM1", "NONE", 1, 8, 19200, 100)), 0);
}

TEST_F(OpenCloseTest, SettingsReachTheTerminal) {
    // A pseudo-terminal keeps the rate and the stop bits it is given (its word and parity stay 8N).
    auto& pty = startPty();
    ASSERT_GE(keep(lib.rs232Open2("COM1", "ODD", 2, 7, 9600, 100)), 1);
    termios settings{};
    ASSERT_EQ(tcgetattr(pty.masterFd(), &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B9600));
    EXPECT_TRUE(settings.c_cflag & CSTOPB);
    EXPECT_FALSE(settings.c_cflag & CRTSCTS);
}

TEST_F(OpenCloseTest, OpeningFromAnIniSectionIsNotOffered) {
    EXPECT_EQ(lib.rs232Open("/tmp/any.ini", "ZUN KO"), 0);
    EXPECT_EQ(lib.rs232Open(nullptr, nullptr), 0);
}

} // namespace
