/*
 * Drives vaxel9SetTap from the loaded library against a simulated control unit on a
 * pseudo-terminal, and checks the frames it sends, the results it returns and how long it takes.
 * Each test starts a device through LineFixture, opens a control line on it and then calls SetTap.
 * Table-driven suites cover exact frames, refusal codes, malformed answers and out-of-range
 * arguments. Single tests cover time-outs, sequence bytes, a late answer after a reopen, flooding
 * and hang-ups.
 */
#include "tests/vaxel9/line_fixture.h"
#include "vaxel9/vaxel9.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

class TapCommandTest : public LineFixture {};

// Pairs one set of SetTap arguments with the exact bytes expected on the wire; PrintTo makes the
// test framework print only the case name instead of dumping the fields.
struct FrameCase {
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    int32_t grp, tap, stt, cmd, answ;
    const char* frame;
};

// The rows reach the edges the frame must carry: group -1, 32767 and 300, tap -32768, 0 and 255,
// answ both 0 and 1, and cmd 8 and 9.
const FrameCase frameCases[] = {
    {"OnSelectorInputAnswered", 16, 3, 2, 8, 1, "A5 01 08 00 10 00 03 02 01 3C"},
    {"OffSelectorLineTapZero", 16, 0, 0, 8, 0, "A5 01 08 00 10 00 00 00 00 42"},
    {"AttModuleAnswered", 300, 12, 1, 9, 1, "A5 01 09 01 2C 00 0C 01 01 16"},
    {"OnModuleNegativeNumbers", -1, -32768, 2, 9, 0, "A5 01 09 FF FF 80 00 02 00 D1"},
    {"OffModuleLargestGroup", 32767, 5, 0, 9, 1, "A5 01 09 7F FF 00 05 00 01 CD"},
    {"AttSelectorUnanswered", 1, 255, 1, 8, 0, "A5 01 08 00 01 00 FF 01 00 51"},
};

class TapFrameTest : public LineFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(TapFrameTest, SendsTheExactFrameAndIsDone) {
    const FrameCase& c = GetParam();
    // The table's frames are written for a first sequence byte of 01, so this call comes before
    // the device and line start.
    startSequenceAtOne();
    auto& device = startDevice({});
    const int32_t line = openControlLine();
    ASSERT_GE(line, 1);
    EXPECT_EQ(lib.vaxel9SetTap(line, c.grp, c.tap, c.stt, c.cmd, c.answ), 0);
    // Cases with answ 0 may return before the device has read the frame, so the test waits for the
    // simulator to record one unit before comparing.
    ASSERT_TRUE(device.waitForReceived(1, 5s));
    // Comparing the whole list also proves that exactly one frame arrived, with no stray bytes
    // around it.
    EXPECT_EQ(device.received(), std::vector<Bytes>{bytesOf(c.frame)});
}

// Names each instance after its case; the framework only accepts names made of letters, digits and
// underscores, and they must be unique.
INSTANTIATE_TEST_SUITE_P(Table, TapFrameTest, ::testing::ValuesIn(frameCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TapCommandTest, EachCommandCarriesTheNextSequenceByte) {
    startSequenceAtOne();
    auto& device = startDevice({});
    const int32_t line = openControlLine();
    // Each answered call returns only after the device's answer, and the simulator records a
    // command before answering it, so all three are already in commands() with no wait.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), 0);
    const auto commands = device.commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].sequence, 1);
    EXPECT_EQ(commands[2].sequence, 3);
    // The second frame is compared byte for byte, so the sequence step must show in the wire
    // bytes, not just in the decoded command.
    EXPECT_EQ(device.received()[1], bytesOf("A5 02 08 00 10 00 03 02 01 3B"));
}

// status is the byte the simulator answers with; result is what SetTap must return for it.
struct RefusalCase {
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    uint8_t status;
    int32_t result;
};

// The status is taken as unsigned: 255 must come back as -255, not as -1.
const RefusalCase refusalCases[] = {{"Code1", 1, -1}, {"Code5", 5, -5}, {"Code255", 255, -255}};

class TapRefusalTest : public LineFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TapRefusalTest, ReturnsTheDeviceCodeNegated) {
    devicesim::DeviceOptions options;
    options.status = GetParam().status;
    startDevice(options);
    const int32_t line = openControlLine();
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 9, 1), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Table, TapRefusalTest, ::testing::ValuesIn(refusalCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// With a 300 ms time-out the call must take at least 290 ms and finish before 300 ms plus the
// fixture's slack.
TEST_F(TapCommandTest, SilentDeviceCostsTheTimeOutAndGivesNoAnswer) {
    devicesim::DeviceOptions options;
    options.silent = true;
    startDevice(options);
    const int32_t line = openControlLine(300);
    const auto started = Clock::now();
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), VAXEL9_ERROR_NO_ANSWER);
    const auto elapsed = Clock::now() - started;
    EXPECT_GE(elapsed, 290ms);
    EXPECT_LT(elapsed, 300ms + slack);
}

// With answ 0 the call must return 0 at once: 2500 ms is half the 5000 ms time-out, so a call that
// waited for an answer would fail the bound.
TEST_F(TapCommandTest, UnansweredCommandDoesNotWait) {
    devicesim::DeviceOptions options;
    options.silent = true;
    auto& device = startDevice(options);
    const int32_t line = openControlLine(5000);
    const auto started = Clock::now();
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 0, 0, 8, 0), 0);
    EXPECT_LT(Clock::now() - started, 2500ms);
    // The frame still reaches the device even though nobody waits for its answer.
    EXPECT_TRUE(device.waitForReceived(1, 5s));
}

// Each case replaces every answer with the given bytes. Noise before a good answer and an answer
// to another sequence are passed over, while an echo of the command itself is not taken as an
// answer.
struct AnswerCase {
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* answer;
    int32_t result;
};

// The first command carries sequence byte 01; 5A 01 00 A5 is its answer "done".
const AnswerCase answerCases[] = {
    {"Noise", "13 37 00 42", VAXEL9_ERROR_GARBAGE},
    {"WrongCheck", "5A 01 00 A4", VAXEL9_ERROR_GARBAGE},
    {"CutShort", "5A 01", VAXEL9_ERROR_GARBAGE},
    {"EchoOfTheCommand", "A5 01 08 00 10 00 03 02 01 3C", VAXEL9_ERROR_GARBAGE},
    {"AnswerToAnotherCommand", "5A 02 00 A4", VAXEL9_ERROR_GARBAGE},
    {"NoiseBeforeTheAnswer", "00 5A 13 5A 01 00 A5", 0},
    {"StaleAnswerThenRefusal", "5A 02 00 A4 5A 01 05 A0", -5},
};

class TapAnswerTest : public LineFixture, public ::testing::WithParamInterface<AnswerCase> {};

// Even the garbage cases must end within the 300 ms time-out plus slack, so bad bytes may not make
// the wait start over.
TEST_P(TapAnswerTest, JudgesTheAnswerWithinTheTimeOut) {
    devicesim::DeviceOptions options;
    options.answer = bytesOf(GetParam().answer);
    startSequenceAtOne();
    startDevice(options);
    const int32_t line = openControlLine(300);
    const auto started = Clock::now();
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), GetParam().result);
    EXPECT_LT(Clock::now() - started, 300ms + slack);
}

INSTANTIATE_TEST_SUITE_P(Table, TapAnswerTest, ::testing::ValuesIn(answerCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Step 1 is silent and step 2 is answered: a time-out must leave the line usable for the next
// command.
TEST_F(TapCommandTest, CommandAfterAnUnansweredOneIsAnswered) {
    devicesim::DeviceOptions options;
    options.silentAt = {1};
    startDevice(options);
    const int32_t line = openControlLine(200);
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), VAXEL9_ERROR_NO_ANSWER);
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), 0);
}

// The answer to the first command comes after its time-out, once the line has been closed and
// opened again on the same device and waits for the answer to its own first command.
TEST_F(TapCommandTest, ReopenedLineNeverTakesTheClosedLinesLateAnswer) {
    // Step 1's answer is held back until released, and step 2 gets no answer of its own, so the
    // only bytes the reopened line can see are the closed line's late answer.
    devicesim::DeviceOptions options;
    options.lateAt = {1};
    options.silentAt = {2};
    auto& device = startDevice(options);
    const int32_t closed = openControlLine(200);
    ASSERT_GE(closed, 1);
    EXPECT_EQ(lib.vaxel9SetTap(closed, 16, 3, 0, 8, 1), VAXEL9_ERROR_NO_ANSWER);
    // vaxel9Close returns 1 for a handle it closed.
    ASSERT_EQ(lib.vaxel9Close(closed), 1);
    // The long time-out keeps the reopened line waiting while the late answer is released into its
    // input.
    const int32_t reopened = openControlLine(2500);
    ASSERT_GE(reopened, 1);
    // Releases the held answer only once the reopened line's command (step 2) has arrived, so it
    // lands during that command's wait.
    std::thread late([&] {
        if (device.waitForReceived(2, 5s)) device.releaseLate(5s);
    });
    EXPECT_EQ(lib.vaxel9SetTap(reopened, 16, 3, 2, 8, 1), VAXEL9_ERROR_GARBAGE);
    late.join();
    const auto commands = device.commands();
    ASSERT_EQ(commands.size(), 2u);
    // The sequence continues across close and reopen. The cast keeps the uint8_t wrap, so 255 is
    // followed by 0.
    EXPECT_EQ(commands[1].sequence, static_cast<uint8_t>(commands[0].sequence + 1));
    // stt 2 tells the reopened line's command apart from the closed line's, which was sent with
    // stt 0.
    EXPECT_EQ(commands[1].stt, 2);
}

// Each command ends within its time-out and a little. A wait that looked at its deadline only
// when no byte was waiting lasted as long as the flood outran the line, often several times that.
TEST_F(TapCommandTest, FloodingDeviceEndsEachWaitAtTheTimeOut) {
    auto& pty = startPty();
    // Ten calls with a 100 ms time-out must each return GARBAGE, and the slowest must stay under
    // 500 ms, five times the time-out.
    const int32_t line = openControlLine(100);
    ASSERT_GE(line, 1);
    const Flood flood(pty);
    Clock::duration longest{};
    for (int i = 0; i < 10; ++i) {
        const auto started = Clock::now();
        EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), VAXEL9_ERROR_GARBAGE);
        longest = std::max(longest, Clock::now() - started);
    }
    EXPECT_LT(longest, 500ms);
}

// hangUpAt 2 answers the first command and hangs up when the second arrives.
TEST_F(TapCommandTest, DeviceGoneBeforeAnsweringIsALineError) {
    devicesim::DeviceOptions options;
    options.hangUpAt = 2;
    auto& device = startDevice(options);
    const int32_t line = openControlLine(500);
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), 0);
    const auto started = Clock::now();
    // Both failing calls together must stay within two 500 ms time-outs plus slack, so a hang-up
    // costs no more than the time-outs.
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 0, 8, 1), VAXEL9_ERROR_LINE);
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 1, 8, 1), VAXEL9_ERROR_LINE);
    EXPECT_LT(Clock::now() - started, 1000ms + slack);
    // The simulator marks the hang-up only after doing it, so the test waits before closing the
    // line; Close still returns 1.
    EXPECT_TRUE(device.waitForHangUp(5s));
    EXPECT_EQ(lib.vaxel9Close(line), 1);
}

TEST_F(TapCommandTest, UnknownHandleSendsNothing) {
    startDevice({});
    // Handles 0 and -1 are refused, and so is a handle that has already been closed.
    EXPECT_EQ(lib.vaxel9SetTap(0, 16, 3, 2, 8, 1), VAXEL9_ERROR_HANDLE);
    EXPECT_EQ(lib.vaxel9SetTap(-1, 16, 3, 2, 8, 1), VAXEL9_ERROR_HANDLE);
    const int32_t line = openControlLine();
    ASSERT_EQ(lib.vaxel9Close(line), 1);
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), VAXEL9_ERROR_HANDLE);
}

struct ArgumentCase {
    friend void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    int32_t grp, tap, stt, cmd, answ;
};

// Each row steps just past a range a case in the frame table accepts: group 32767 and -32768 pass
// while 32768 and -32769 fail, as do tap 40000, stt -1, cmd 256 and answ 2.
const ArgumentCase argumentCases[] = {
    {"GroupTooHigh", 32768, 3, 2, 8, 1},  {"GroupTooLow", -32769, 3, 2, 8, 1},
    {"TapTooHigh", 16, 40000, 2, 8, 1},   {"StateNegative", 16, 3, -1, 8, 1},
    {"CommandTooHigh", 16, 3, 2, 256, 1}, {"AnswerFlagTwo", 16, 3, 2, 8, 2},
};

class TapArgumentTest : public LineFixture, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(TapArgumentTest, ValueTheFrameCannotCarryIsRefusedUnsent) {
    const ArgumentCase& c = GetParam();
    auto& device = startDevice({});
    const int32_t line = openControlLine();
    EXPECT_EQ(lib.vaxel9SetTap(line, c.grp, c.tap, c.stt, c.cmd, c.answ), VAXEL9_ERROR_ARGUMENT);
    // The refusal leaves the line usable, and the device records only this one command, so the
    // refused one was never sent.
    EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), 0);
    EXPECT_EQ(device.commands().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, TapArgumentTest, ::testing::ValuesIn(argumentCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
