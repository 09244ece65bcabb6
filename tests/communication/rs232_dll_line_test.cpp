/*
 * Drives rs232_dll over a simulated serial port: either a selector device that receives and
 * acknowledges what is sent, or a pseudo-terminal whose master end the test writes. The fixture
 * writes the INI file and records message boxes, so each test checks what open, close, send and
 * receive return, the handle and result fields they leave, and the one box each failure shows.
 * With debug set, send and receive show a dump of their bytes, and the parametrised cases fix its
 * layout.
 */
#include "communication/rs232_dll.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "tests/communication/config_line_fixture.h"
#include "tests/communication/expect_message.h"

#include <fstream>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The line is closed at the end when the test left it open.
class Rs232LineTest : public ConfigLineFixture {
  protected:
    void TearDown() override {
        // Closing only an open line avoids the "Port not opened" box that a refused close shows,
        // and frees the port for the next test.
        if (line.is_opened()) line.close();
        ConfigLineFixture::TearDown();
    }

    rs232_dll line;
};

TEST_F(Rs232LineTest, OpensAndClosesSilently) {
    startSelector();
    ASSERT_TRUE(line.open());
    EXPECT_GT(line.comm_id, 0);
    EXPECT_TRUE(line.is_opened());
    EXPECT_TRUE(line.close());
    // After a close the handle is -1, while erreur keeps the positive result of the close.
    EXPECT_EQ(line.comm_id, -1);
    EXPECT_GT(line.erreur, 0);
    EXPECT_FALSE(line.is_opened());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Rs232LineTest, SecondOpenIsRefusedAndKeepsTheFirstHandle) {
    startSelector();
    ASSERT_TRUE(line.open());
    const pb::long_t first = line.comm_id;
    EXPECT_FALSE(line.open());
    EXPECT_EQ(line.comm_id, first);
    expectOnlyMessage(messages, "Port already Opened");
}

TEST_F(Rs232LineTest, PortThatCannotBeOpenedAsksToCheckTheCable) {
    // The port named in the INI file is pointed at a path that does not exist, so opening fails at
    // the port itself.
    pointPortAt("COM1", "/nonexistent/tty");
    EXPECT_FALSE(line.open());
    EXPECT_LE(line.comm_id, 0);
    EXPECT_FALSE(line.is_opened());
    expectOnlyMessage(messages, "Cannot open the Serial Port\nPlease, check the cable");
}

TEST_F(Rs232LineTest, CloseOfAClosedLineIsRefusedAndKeepsTheLastResult) {
    startSelector();
    EXPECT_FALSE(line.close());
    // Before any open erreur is still 0; the later refused close leaves it at the value the
    // successful close set.
    EXPECT_EQ(line.erreur, 0);
    ASSERT_TRUE(line.open());
    ASSERT_TRUE(line.close());
    const pb::long_t closed = line.erreur;
    messages.shown.clear();
    EXPECT_FALSE(line.close());
    EXPECT_EQ(line.erreur, closed);
    expectOnlyMessage(messages, "Port not opened");
}

// The port window takes a time-out of 0 and writes it; the line must still open.
TEST_F(Rs232LineTest, TimeOutOfZeroOpensWithTheShortestWait) {
    startSelector();
    // Rewritten after the fixture's file and before open, so open reads a time-out of 0.
    std::ofstream(inifile) << "[ZUN KO]\nCOM_PORT=COM1\nCOM_TIME_OUT=0\n";
    ASSERT_TRUE(line.open());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(line.close());
}

TEST_F(Rs232LineTest, DefaultsOpenTheLineWhenTheFileNamesNothing) {
    startSelector();
    // No file is there, so open falls back to its defaults, which name COM1 as well.
    inifile = "/nonexistent/tap.ini";
    ASSERT_TRUE(line.open());
    EXPECT_TRUE(messages.shown.empty());
}

struct dump_case {
    const char* name;
    std::string bytes;
    std::string dump;
    // How the selector splits the bytes into a header and a data block, each acknowledged.
    std::vector<Bytes> units;
};

void PrintTo(const dump_case& c, std::ostream* os) {
    *os << c.name;
}

class SendDump : public Rs232LineTest, public ::testing::WithParamInterface<dump_case> {};

TEST_P(SendDump, IsShownThenTheBytesGoAndAreAcknowledged) {
    auto& device = startSelector();
    line.debug = true;
    ASSERT_TRUE(line.open());
    // Drops what open showed in debug, such as its baud rate box, so only the send dump is
    // counted.
    messages.shown.clear();
    const std::string& bytes = GetParam().bytes;
    ASSERT_TRUE(line.send(arrayOf(bytes), static_cast<pb::long_t>(bytes.size())));
    expectOnlyMessage(messages, GetParam().dump);

    const auto& units = GetParam().units;
    ASSERT_TRUE(device.waitForReceived(units.size(), 5s));
    EXPECT_EQ(device.received(), units);
    for (std::size_t i = 0; i < units.size(); ++i) {
        messages.shown.clear();
        pb::array<char> answer;
        // The device answers each unit with the single byte 0xFF; 255 as end byte stops the read
        // there, and 1 is the most bytes taken.
        ASSERT_EQ(line.receive(answer, 255, 1), 1);
        EXPECT_EQ(answer, (pb::array<char>{'\xFF'}));
        expectOnlyMessage(messages, "\xFF: 1\nFF ");
    }
}

// The dump is the text up to its first null, a colon, the byte count and a line feed, then each
// byte as two hex digits and a space, with a line feed after every sixteenth byte; so 16 bytes end
// with a line feed, and a 17th byte starts a new line as "4E ".
INSTANTIATE_TEST_SUITE_P(
    Bytes, SendDump,
    ::testing::Values(
        dump_case{"ThreeBytesEndWithoutALineFeed",
                  "\xEE\x09\x01",
                  "\xEE\x09\x01: 3\nEE 09 01 ",
                  {{0xEE, 0x09, 0x01}}},
        dump_case{"SixteenBytesEndWithALineFeed",
                  "\xA0\x14\x0D"
                  "ABCDEFGHIJKLM",
                  "\xA0\x14\x0D"
                  "ABCDEFGHIJKLM: 16\nA0 14 0D 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D \n",
                  {{0xA0, 0x14, 0x0D}, bytesOf("41 42 43 44 45 46 47 48 49 4A 4B 4C 4D")}},
        dump_case{"SeventeenthByteStartsASecondLine",
                  "\xA0\x14\x0E"
                  "ABCDEFGHIJKLMN",
                  "\xA0\x14\x0E"
                  "ABCDEFGHIJKLMN: 17\nA0 14 0E 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D \n4E ",
                  {{0xA0, 0x14, 0x0E}, bytesOf("41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E")}},
        dump_case{"TextEndsAtTheFirstNullButEveryByteIsDumped",
                  std::string("\xA0\x00\x00", 3),
                  "\xA0: 3\nA0 00 00 ",
                  {{0xA0, 0x00, 0x00}, {}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class ReceiveDump : public Rs232LineTest, public ::testing::WithParamInterface<dump_case> {};

TEST_P(ReceiveDump, ShowsTheBytesThatCame) {
    auto& pty = startPty();
    line.debug = true;
    ASSERT_TRUE(line.open());
    messages.shown.clear();
    const std::string& bytes = GetParam().bytes;
    ASSERT_EQ(::write(pty.masterFd(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    pb::array<char> message;
    ASSERT_EQ(line.receive(message, 255, static_cast<pb::long_t>(bytes.size())),
              static_cast<pb::long_t>(bytes.size()));
    EXPECT_EQ(message, arrayOf(bytes));
    expectOnlyMessage(messages, GetParam().dump);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ReceiveDump,
    ::testing::Values(
        dump_case{"ThreeBytes", "ABC", "ABC: 3\n41 42 43 ", {}},
        dump_case{"SixteenBytes",
                  "ABCDEFGHIJKLMNOP",
                  "ABCDEFGHIJKLMNOP: 16\n41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 \n",
                  {}},
        dump_case{"SeventeenBytes",
                  "ABCDEFGHIJKLMNOPQ",
                  "ABCDEFGHIJKLMNOPQ: 17\n41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 \n51 ",
                  {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The begin-write header is acknowledged only after the time-out; the reset that the window then
// sends is not acknowledged at all, and must read as refused.
TEST_F(Rs232LineTest, LateAcknowledgeNeverAnswersTheNextHeader) {
    devicesim::DeviceOptions options;
    // The first unit's acknowledgement is held until releaseLate, and the second unit gets none.
    options.lateAt = {1};
    options.silentAt = {2};
    auto& device = startSelector(options);
    ASSERT_TRUE(line.open());
    pb::array<char> answer;
    ASSERT_TRUE(line.send(arrayOf("\xEE\x09\x01"), 3));
    EXPECT_EQ(line.receive(answer, 255, 1), 0);
    ASSERT_TRUE(device.waitForReceived(1, 5s));
    ASSERT_TRUE(device.releaseLate(5s));
    ASSERT_TRUE(line.send(arrayOf("\xEF\x08\x01"), 3));
    // The held 0xFF, released before the reset was sent, must not count as the reset's answer; the
    // count is 0 and the answer stays one blank.
    EXPECT_EQ(line.receive(answer, 255, 1), 0);
    EXPECT_EQ(answer, (pb::array<char>{' '}));
}

TEST_F(Rs232LineTest, ReceiveStopsAfterTheEndByte) {
    auto& pty = startPty();
    ASSERT_TRUE(line.open());
    ASSERT_EQ(::write(pty.masterFd(), "\x01\xFF\x02", 3), 3);
    pb::array<char> message;
    // The read stops at 0xFF and leaves the third byte unread; the third element holds the blank
    // that receive put there before reading.
    EXPECT_EQ(line.receive(message, 255, 3), 2);
    EXPECT_EQ(message, (pb::array<char>{'\x01', '\xFF', ' '}));
}

TEST_F(Rs232LineTest, NothingReceivedLeavesOneBlank) {
    startPty();
    line.debug = true;
    ASSERT_TRUE(line.open());
    messages.shown.clear();
    pb::array<char> message;
    EXPECT_EQ(line.receive(message, 255, 1), 0);
    EXPECT_EQ(message, (pb::array<char>{' '}));
    // With nothing read, the text shown is the single blank, then a count of 0 and the line feed,
    // with no hex bytes after it.
    expectOnlyMessage(messages, " : 0\n");
}

} // namespace
