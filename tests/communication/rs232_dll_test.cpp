/*
 * Runs rs232_dll against the stub library named by VAXEL9_LIBRARY, reading back what reached each
 * entry and setting what each returns. The cases check the INI values that open passes, how close
 * and send read the results, the buffer that receive hands over, and that a library that cannot be
 * bound throws instead of showing a box.
 */
#include "communication/rs232_dll.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/runtime_error.h"
#include "tests/communication/expect_message.h"
#include "tests/communication/stub_fixture.h"

#include <gtest/gtest.h>

namespace {

class Rs232StubTest : public StubLibraryTest {
  protected:
    rs232_dll line;
};

struct settings_case {
    const char* name;
    const char* ini; // nullptr: no file at all
    rs232_open_arguments expected;
};

void PrintTo(const settings_case& c, std::ostream* os) {
    *os << c.name;
}

class OpenSettings : public Rs232StubTest, public ::testing::WithParamInterface<settings_case> {};

TEST_P(OpenSettings, ReachTheLibraryInOrder) {
    if (GetParam().ini) writeIni(GetParam().ini);
    ASSERT_TRUE(line.open());
    EXPECT_EQ(stub->opened, GetParam().expected);
    // 7 is the stub's default open result, kept by the line as its handle.
    EXPECT_EQ(line.comm_id, 7);
    EXPECT_TRUE(messages.shown.empty());
}

// The defaults are COM1, NONE, one stop bit, eight bits, 19200 baud and 100 ms. Only the "ZUN KO"
// section is read, text where a number belongs reads as 0, and 65636 wraps as 65636 − 65536 = 100.
INSTANTIATE_TEST_SUITE_P(
    Ini, OpenSettings,
    ::testing::Values(
        settings_case{"MissingFileGivesTheDefaults", nullptr, {"COM1", "NONE", 1, 8, 19200, 100}},
        settings_case{"OtherSectionsOnlyGiveTheDefaults",
                      "[KYV]\nCOM_PORT=COM2\nCOM_BAUD_RATE=9600\n",
                      {"COM1", "NONE", 1, 8, 19200, 100}},
        settings_case{"SectionValuesAreUsed",
                      "[ZUN KO]\nCOM_PORT=COM3\nCOM_PARITY=EVEN\nCOM_STOP_BIT=2\n"
                      "COM_CODE_LENGTH=7\nCOM_BAUD_RATE=9600\nCOM_TIME_OUT=250\n",
                      {"COM3", "EVEN", 2, 7, 9600, 250}},
        settings_case{"TextWhereANumberBelongsGivesZero",
                      "[ZUN KO]\nCOM_STOP_BIT=one\nCOM_CODE_LENGTH=eight\n"
                      "COM_BAUD_RATE=fast\nCOM_TIME_OUT=soon\n",
                      {"COM1", "NONE", 0, 0, 0, 0}},
        settings_case{"SixteenBitNumbersWrap",
                      "[ZUN KO]\nCOM_TIME_OUT=65636\n",
                      {"COM1", "NONE", 1, 8, 19200, 100}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Rs232StubTest, TimeOutWrittenForThePortIsUsedByTheNextOpen) {
    // Written through the profile call; the next open reads the value back from the same file.
    ASSERT_EQ(pb::SetProfileString(inifile, "ZUN KO", "COM_TIME_OUT", "40"), 1);
    ASSERT_TRUE(line.open());
    EXPECT_EQ(stub->opened.time_out, 40);
}

TEST_F(Rs232StubTest, DebugShowsTheBaudRateBeforeOpening) {
    writeIni("[ZUN KO]\nCOM_BAUD_RATE=4800\n");
    line.debug = true;
    ASSERT_TRUE(line.open());
    expectOnlyMessage(messages, "baud Rate:  4800");
}

TEST_F(Rs232StubTest, RefusedCloseKeepsTheLineOpen) {
    ASSERT_TRUE(line.open());
    // A close result of 0 is a refusal: the handle stays 7 and the line stays open.
    stub->close_result = 0;
    EXPECT_FALSE(line.close());
    EXPECT_EQ(line.erreur, 0);
    EXPECT_EQ(line.comm_id, 7);
    EXPECT_TRUE(line.is_opened());
    expectOnlyMessage(messages, "Cannot close the Serial Port");
}

TEST_F(Rs232StubTest, ShortTransferIsAFailedSend) {
    ASSERT_TRUE(line.open());
    const pb::array<char> message{'\xEE', '\x09', '\x01'};
    EXPECT_TRUE(line.send(message, 3));
    // The stub then reports two of three bytes sent, and that short count fails the send without a
    // box.
    stub->send_short_by = 1;
    EXPECT_FALSE(line.send(message, 3));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Rs232StubTest, ReceiveGivesTheLibraryTheCountThenTheEndByteAndBlanks) {
    ASSERT_TRUE(line.open());
    pb::array<char> message{'x', 'y', 'z', 'w', 'v', 'u'};
    // 10 is the end byte and 4 the most to read. Receive blanks four elements and hands them to
    // the library; elements 5 and 6 stay untouched, since the stub writes nothing and returns 0.
    EXPECT_EQ(line.receive(message, 10, 4), 0);
    EXPECT_EQ(stub->get_maxlen, 4);
    EXPECT_EQ(stub->get_carac_fin, 10);
    EXPECT_EQ(stub->get_buffer, (std::vector<char>{' ', ' ', ' ', ' '}));
    EXPECT_EQ(message, (pb::array<char>{' ', ' ', ' ', ' ', 'v', 'u'}));
}

TEST_F(Rs232StubTest, ComportUsedIsZero) {
    EXPECT_EQ(line.comportused(), 0);
}

TEST_F(Rs232StubTest, TimerEventSetsDelay) {
    EXPECT_FALSE(line.delay);
    line.timer();
    EXPECT_TRUE(line.delay);
}

struct unbound_case {
    const char* name;
    const char* library;
};

void PrintTo(const unbound_case& c, std::ostream* os) {
    *os << c.name;
}

class UnboundLibrary : public Rs232StubTest, public ::testing::WithParamInterface<unbound_case> {
  protected:
    void SetUp() override {
        Rs232StubTest::SetUp();
        // Set after the base SetUp so it replaces the stub path, with either a file that does not
        // exist or a library that lacks the entries.
        setenv("VAXEL9_LIBRARY", GetParam().library, 1);
    }
};

TEST_P(UnboundLibrary, IsAnErrorOfTheCallingFunction) {
    EXPECT_THROW(line.open(), pb::object_error);
    // The failed bind leaves the handle at -1.
    EXPECT_EQ(line.comm_id, -1);
    EXPECT_FALSE(line.is_opened());
    pb::array<char> message{'A'};
    EXPECT_THROW(line.send(message, 1), pb::object_error);
    EXPECT_THROW(line.receive(message, 255, 1), pb::object_error);
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Binding, UnboundLibrary,
    ::testing::Values(unbound_case{"MissingLibrary", "/nonexistent/libvaxel9.so"},
                      unbound_case{"LibraryWithoutTheEntries", PLATFORM_LIBRARY}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
