/*
 * Tests rs232Send and rs232Get on a raw line over a pseudo-terminal, with the test playing the
 * device through the terminal's master side. Helpers read what reached the device within a limit,
 * wait for a condition, write device bytes and build a byte pattern. The cases cover send lengths,
 * a get that stops at maxlen, at an end byte or at the time-out, bytes left over for the next get,
 * bytes that arrive in pieces, bad arguments, a device that hangs up mid-transfer, and a line used
 * from another thread.
 */
#include "tests/vaxel9/line_fixture.h"

#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// What reaches the device side within `limit`, up to `count` bytes.
Bytes readFrom(const devicesim::Pty& pty, std::size_t count, std::chrono::milliseconds limit) {
    Bytes bytes;
    const auto end = Clock::now() + limit;
    while (bytes.size() < count && Clock::now() < end) {
        pollfd fd{pty.masterFd(), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // poll gets what is left of the limit, never less than zero. A time-out or error ends the
        // read with whatever has come so far.
        if (poll(&fd, 1, static_cast<int>(std::max(left.count(), 0L))) <= 0) break;
        uint8_t buffer[64];
        const ssize_t n =
            read(pty.masterFd(), buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// Whether `done` holds within a time that only a broken build exceeds.
template <class Condition> bool eventually(Condition done) {
    const auto end = Clock::now() + 5s;
    while (!done() && Clock::now() < end)
        std::this_thread::sleep_for(1ms);
    // The condition is checked once more after the deadline, so it still counts when it comes true
    // at the last moment.
    return done();
}

void writeTo(const devicesim::Pty& pty, const Bytes& bytes) {
    // A fatal assertion in a void helper returns only from the helper. The calling test goes on,
    // marked failed.
    ASSERT_EQ(write(pty.masterFd(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
}

Bytes countingBytes(std::size_t count) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(0xF0 + i * 7));
    return bytes;
}

class RawTransferTest : public LineFixture {};

class SendSizeTest : public LineFixture, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SendSizeTest, SendsTheFirstLengthBytes) {
    auto& pty = startPty();
    const int32_t line = openRawLine();
    ASSERT_GE(line, 1);
    const std::size_t length = GetParam();
    // The buffer holds four bytes more than the length given. readFrom asks for them too, so any
    // byte sent past the length shows up as a mismatch.
    Bytes message = countingBytes(length + 4);
    EXPECT_EQ(lib.rs232Send(line, reinterpret_cast<const char*>(message.data()),
                            static_cast<int32_t>(length)),
              static_cast<int32_t>(length));
    message.resize(length);
    EXPECT_EQ(readFrom(pty, length + 4, 300ms), message);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SendSizeTest, ::testing::Values(3, 16, 17),
                         [](const auto& param_info) {
                             return std::to_string(param_info.param) + "Bytes";
                         });

TEST_F(RawTransferTest, SendOfNothingOrOnABadLine) {
    auto& pty = startPty();
    const int32_t line = openRawLine();
    const char message[] = "abc";
    // A zero or negative length sends nothing and gives 0. A null buffer with a positive length,
    // or an unknown handle, gives a negative result, and in every case nothing reaches the device.
    EXPECT_EQ(lib.rs232Send(line, message, 0), 0);
    EXPECT_EQ(lib.rs232Send(line, message, -3), 0);
    EXPECT_EQ(lib.rs232Send(line, nullptr, 0), 0);
    EXPECT_LT(lib.rs232Send(line, nullptr, 3), 0);
    EXPECT_LT(lib.rs232Send(line + 1000, message, 3), 0);
    EXPECT_TRUE(readFrom(pty, 1, 100ms).empty());
}

struct GetCase {
    friend void PrintTo(const GetCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    Bytes incoming;
    int32_t maxlen;
    // -1 or 256 match no byte. For example, with end byte 255, the bytes 41 42 FF 43 44 give 3,
    // counting the FF, and leave 43 44 unread.
    int32_t endByte;
    int32_t result;
};

const GetCase getCases[] = {
    {"ThreeBytes", countingBytes(3), 3, -1, 3},
    {"SixteenBytes", countingBytes(16), 16, -1, 16},
    {"SeventeenBytes", countingBytes(17), 17, -1, 17},
    {"MaxlenStops", countingBytes(17), 16, -1, 16},
    {"EndByteStops", {0x41, 0x42, 0xFF, 0x43, 0x44}, 10, 255, 3},
    {"EndByteFirst", {0xFF, 0x41}, 1, 255, 1},
    {"EndByteZero", {0x41, 0x00, 0x42}, 10, 0, 2},
    {"EndByteOutOfRangeMatchesNothing", {0x00, 0xFF, 0x41}, 3, 256, 3},
    {"FewerThanMaxlen", {0x41, 0x42}, 5, 255, 2},
    {"Nothing", {}, 4, 255, 0},
};

class GetTest : public LineFixture, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetTest, StoresFromTheFirstElementAndLeavesTheRest) {
    const GetCase& c = GetParam();
    auto& pty = startPty();
    const int32_t line = openRawLine(200);
    ASSERT_GE(line, 1);
    if (!c.incoming.empty()) writeTo(pty, c.incoming);
    // Filled with 'x' so that a byte stored past the result shows up in the comparison.
    std::vector<char> buffer(24, 'x');
    const auto started = Clock::now();
    ASSERT_EQ(lib.rs232Get(line, buffer.data(), c.maxlen, c.endByte), c.result);
    // Even the Nothing case, which waits out the 200 ms time-out, must end in about that time.
    EXPECT_LT(Clock::now() - started, 200ms + slack);
    std::vector<char> expected(24, 'x');
    std::copy(c.incoming.begin(), c.incoming.begin() + c.result, expected.begin());
    EXPECT_EQ(buffer, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GetTest, ::testing::ValuesIn(getCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RawTransferTest, NothingWithinTheTimeOutGivesZeroAfterTheTimeOut) {
    startPty();
    const int32_t line = openRawLine(300);
    char buffer[2] = {' ', ' '};
    const auto started = Clock::now();
    EXPECT_EQ(lib.rs232Get(line, buffer, 1, 255), 0);
    const auto elapsed = Clock::now() - started;
    // The get waits the whole time-out, to within 10 ms, before it gives 0, and it leaves the
    // buffer untouched.
    EXPECT_GE(elapsed, 290ms);
    EXPECT_LT(elapsed, 300ms + slack);
    EXPECT_EQ(buffer[0], ' ');
}

TEST_F(RawTransferTest, BytesLeftByAStopAreReadNext) {
    auto& pty = startPty();
    const int32_t line = openRawLine();
    writeTo(pty, {0x01, 0xFF, 0x02, 0x03});
    char buffer[4] = {};
    // The first get stops at FF with 01 FF. The second gets the remaining 02 03 and gives 2 once
    // the time-out passes without maxlen being reached.
    ASSERT_EQ(lib.rs232Get(line, buffer, 4, 255), 2);
    ASSERT_EQ(lib.rs232Get(line, buffer, 4, 255), 2);
    EXPECT_EQ(buffer[0], 0x02);
    EXPECT_EQ(buffer[1], 0x03);
}

TEST_F(RawTransferTest, BytesInPiecesWithinTheTimeOutAllCount) {
    auto& pty = startPty();
    const int32_t line = openRawLine(1000);
    writeTo(pty, {0x01, 0x02});
    // Both bytes wait on the line's side before the get starts, so the first piece is there at
    // once.
    ASSERT_TRUE(eventually([&] { return pty.pendingOnSlave() == 2; }));
    char buffer[4] = {};
    int32_t got = 0;
    std::thread caller([&] { got = lib.rs232Get(line, buffer, 4, -1); });
    // The second piece comes once the line has read the first.
    EXPECT_TRUE(eventually([&] { return pty.pendingOnSlave() == 0; }));
    writeTo(pty, {0x03, 0x04});
    caller.join();
    EXPECT_EQ(got, 4);
    EXPECT_EQ(buffer[3], 0x04);
}

TEST_F(RawTransferTest, GetOfNothingOrOnABadLine) {
    startPty();
    const int32_t line = openRawLine();
    char buffer[1] = {'x'};
    EXPECT_EQ(lib.rs232Get(line, buffer, 0, 255), 0);
    EXPECT_EQ(lib.rs232Get(line, buffer, -1, 255), 0);
    EXPECT_LT(lib.rs232Get(line, nullptr, 1, 255), 0);
    EXPECT_LT(lib.rs232Get(line + 1000, buffer, 1, 255), 0);
    EXPECT_EQ(buffer[0], 'x');
}

TEST_F(RawTransferTest, DeviceGoneInTheMiddleEndsTheTransferWithoutAHang) {
    auto& pty = startPty();
    const int32_t line = openRawLine(500);
    writeTo(pty, {0x41, 0x42});
    std::vector<char> buffer(8, 'x');
    ASSERT_EQ(lib.rs232Get(line, buffer.data(), 1, -1), 1);
    pty.hangUp();
    const auto started = Clock::now();
    const int32_t rest = lib.rs232Get(line, buffer.data(), 8, -1);
    // The second byte may still be delivered, or the hang-up may show first as an error. Either is
    // allowed, but no more than that one byte.
    EXPECT_TRUE(rest == 1 || rest < 0) << rest;
    EXPECT_LT(lib.rs232Get(line, buffer.data(), 8, -1), 0);
    EXPECT_LT(lib.rs232Send(line, "abc", 3), 3);
    // Three calls with a 500 ms time-out each must not wait longer than their time-outs together.
    EXPECT_LT(Clock::now() - started, 1500ms + slack);
    EXPECT_EQ(buffer[2], 'x');
    // A line whose device has gone still closes normally.
    EXPECT_EQ(lib.rs232Close(line), 1);
}

} // namespace

namespace {

TEST_F(RawTransferTest, LineOpenedInOneThreadServesAnother) {
    auto& pty = startPty();
    const int32_t line = openRawLine(500);
    ASSERT_GE(line, 1);
    // The line is opened on the test thread but sent on, read from and closed on this one. The
    // fixture's teardown fails the test if Qt warned about this.
    std::thread caller([&] {
        EXPECT_EQ(lib.rs232Send(line, "ping", 4), 4);
        writeTo(pty, {0x70, 0x6F, 0x6E, 0x67});
        char buffer[4] = {};
        EXPECT_EQ(lib.rs232Get(line, buffer, 4, -1), 4);
        EXPECT_EQ(lib.rs232Close(line), 1);
    });
    caller.join();
    EXPECT_EQ(readFrom(pty, 4, 300ms), (Bytes{'p', 'i', 'n', 'g'}));
}

} // namespace
