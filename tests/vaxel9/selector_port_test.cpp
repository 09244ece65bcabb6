#include "tests/vaxel9/line_fixture.h"

#include <chrono>
#include <poll.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The configuration of a selector with group 16, control mode 2, 19200 baud, time-out 5, one
// module on tier B: each unit followed by the acknowledge that the protocol waits for.
const std::vector<Bytes> configurationUnits = {
    {0xEE, 0x09, 0x01}, {0x00},
    {0xA0, 0x00, 0x04}, {0x3C, 0x00, 0x30, 0x00},
    {0xA0, 0x09, 0x03}, {0x02, 0x02, 0x01},
    {0xA0, 0x14, 0x04}, {0x26, 0x10, 0x00, 0x00},
    {0xA0, 0x18, 0x04}, {0x10, 0x00, 0x00, 0x10},
    {0xA0, 0x1C, 0x04}, {0x00, 0x00, 0x10, 0x00},
    {0xEE, 0x22, 0x01}, {0x00},
    {0xEF, 0x08, 0x01},
};

class SelectorPortTest : public LineFixture {
  protected:
    devicesim::DeviceSimulator& startSelector(devicesim::DeviceOptions options = {}) {
        options.role = devicesim::DeviceRole::Selector;
        return startDevice(options);
    }

    // Sends one unit and receives the one-byte answer the way the configuration window does:
    // into a blank, stopping at FF. The blank stays when nothing came.
    int32_t step(int32_t line, const Bytes& unit, char& answer) {
        const int32_t sent = lib.rs232Send(line, reinterpret_cast<const char*>(unit.data()),
                                           static_cast<int32_t>(unit.size()));
        EXPECT_EQ(sent, static_cast<int32_t>(unit.size()));
        answer = ' ';
        return lib.rs232Get(line, &answer, 1, 255);
    }
};

TEST_F(SelectorPortTest, WholeConfigurationIsAcknowledgedStepByStep) {
    auto& device = startSelector();
    const int32_t line = openRawLine(500);
    for (const Bytes& unit : configurationUnits) {
        char answer = 0;
        ASSERT_EQ(step(line, unit, answer), 1);
        EXPECT_EQ(static_cast<uint8_t>(answer), 0xFF);
    }
    EXPECT_EQ(device.received(), configurationUnits);
}

TEST_F(SelectorPortTest, SilentStepLeavesTheBlankAfterTheTimeOutThenTheResetIsHeard) {
    devicesim::DeviceOptions options;
    options.silentAt = {3};
    startSelector(options);
    const int32_t line = openRawLine(300);
    char answer = 0;
    ASSERT_EQ(step(line, configurationUnits[0], answer), 1);
    ASSERT_EQ(step(line, configurationUnits[1], answer), 1);
    const auto started = Clock::now();
    EXPECT_EQ(step(line, configurationUnits[2], answer), 0);
    EXPECT_LT(Clock::now() - started, 300ms + slack);
    EXPECT_EQ(answer, ' ');
    ASSERT_EQ(step(line, {0xEF, 0x08, 0x01}, answer), 1);
    EXPECT_EQ(static_cast<uint8_t>(answer), 0xFF);
}

// The acknowledge of the first header comes after the time-out, and the selector stays silent at
// the reset that follows: the late byte must not pass for the reset's acknowledge.
TEST_F(SelectorPortTest, LateAcknowledgeNeverAnswersTheNextStep) {
    devicesim::DeviceOptions options;
    options.lateAt = {1};
    options.silentAt = {2};
    auto& device = startSelector(options);
    const int32_t line = openRawLine(200);
    char answer = 0;
    EXPECT_EQ(step(line, configurationUnits[0], answer), 0);
    ASSERT_TRUE(device.waitForReceived(1, 5s));
    ASSERT_TRUE(device.releaseLate(5s));
    EXPECT_EQ(step(line, {0xEF, 0x08, 0x01}, answer), 0);
    EXPECT_EQ(answer, ' ');
    ASSERT_TRUE(device.waitForReceived(2, 5s));
    EXPECT_EQ(device.received(), (std::vector<Bytes>{configurationUnits[0], {0xEF, 0x08, 0x01}}));
}

// The acknowledge of the first header comes after its time-out and after the caller has gone on to
// the reset, which the selector does not answer: the reset goes out only once nothing has come
// for a time-out, so the late byte is dropped.
TEST_F(SelectorPortTest, AcknowledgeComingAfterTheNextSendNeverAnswersIt) {
    devicesim::DeviceOptions options;
    options.lateAt = {1};
    options.silentAt = {2};
    auto& device = startSelector(options);
    constexpr auto timeOut = 1000ms;
    const int32_t line = openRawLine(timeOut.count());
    char answer = 0;
    EXPECT_EQ(step(line, configurationUnits[0], answer), 0);
    const Bytes reset = {0xEF, 0x08, 0x01};
    std::thread late([&] {
        // Once the reset is out, or while the line still waits for the line to fall quiet.
        device.waitForReceived(2, 300ms);
        device.releaseLate(5s);
    });
    const auto started = Clock::now();
    EXPECT_EQ(step(line, reset, answer), 0);
    const auto elapsed = Clock::now() - started;
    late.join();
    EXPECT_EQ(answer, ' ');
    ASSERT_TRUE(device.waitForReceived(2, 5s));
    EXPECT_EQ(device.received(), (std::vector<Bytes>{configurationUnits[0], reset}));
    // A quiet time after the late byte, then the reset's own time-out.
    EXPECT_GE(elapsed, 2 * timeOut);
}

// A selector that never falls quiet after an unanswered step: the next send gives up, unsent,
// after ten time-outs.
TEST_F(SelectorPortTest, BabblingSelectorStopsTheNextSendWithoutAHang) {
    auto& pty = startPty();
    const int32_t line = openRawLine(100);
    char answer = ' ';
    EXPECT_EQ(lib.rs232Get(line, &answer, 1, 255), 0);
    const Flood flood(pty);
    const auto started = Clock::now();
    EXPECT_EQ(lib.rs232Send(line, "\xEF\x08\x01", 3), 0);
    const auto elapsed = Clock::now() - started;
    EXPECT_GE(elapsed, 1000ms);
    EXPECT_LT(elapsed, 1000ms + slack);
    pollfd sent{pty.masterFd(), POLLIN, 0};
    EXPECT_EQ(poll(&sent, 1, 100), 0) << "nothing may reach the selector";
}

TEST_F(SelectorPortTest, OtherByteAtAStepIsReceivedAsIs) {
    devicesim::DeviceOptions options;
    options.answerAt[2] = {0x00};
    startSelector(options);
    const int32_t line = openRawLine();
    char answer = 0;
    ASSERT_EQ(step(line, configurationUnits[0], answer), 1);
    ASSERT_EQ(step(line, configurationUnits[1], answer), 1);
    EXPECT_EQ(answer, 0x00);
}

TEST_F(SelectorPortTest, EmptyDataBlockIsAcknowledgedToo) {
    auto& device = startSelector();
    const int32_t line = openRawLine();
    char answer = 0;
    ASSERT_EQ(step(line, {0xA0, 0x00, 0x00}, answer), 1);
    answer = ' ';
    ASSERT_EQ(lib.rs232Get(line, &answer, 1, 255), 1);
    EXPECT_EQ(static_cast<uint8_t>(answer), 0xFF);
    EXPECT_EQ(device.received(), (std::vector<Bytes>{{0xA0, 0x00, 0x00}, {}}));
}

TEST_F(SelectorPortTest, SelectorGoneInTheMiddleFailsTheReceive) {
    devicesim::DeviceOptions options;
    options.hangUpAt = 2;
    startSelector(options);
    const int32_t line = openRawLine(500);
    char answer = 0;
    ASSERT_EQ(step(line, configurationUnits[0], answer), 1);
    const auto started = Clock::now();
    EXPECT_LT(step(line, configurationUnits[1], answer), 0);
    EXPECT_LT(Clock::now() - started, 500ms + slack);
    EXPECT_EQ(answer, ' ');
}

} // namespace
