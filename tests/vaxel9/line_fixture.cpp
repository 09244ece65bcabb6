/*
 * Supports the line tests. From SetUp to TearDown, Qt warnings are collected and each one is
 * reported as a failure. Ports are named through VAXEL9_<com> environment variables, which
 * TearDown unsets. Handles kept by keep() are closed in TearDown before the simulator and pty are
 * destroyed. Flood writes to a pty from its own thread until stopped or five seconds pass.
 */
#include "tests/vaxel9/line_fixture.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace {

std::mutex warningsMutex;
std::vector<std::string> warnings;

// Debug and info messages are dropped, and the mutex guards the list because the handler runs on
// whichever thread logs.
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    std::lock_guard lock(warningsMutex);
    warnings.push_back(text.toStdString());
}

} // namespace

// Reads two hex digits every three characters, so "A5 01" gives {0xA5, 0x01}; a lone last
// character is ignored.
Bytes bytesOf(const std::string& hex) {
    Bytes bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 3)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)));
    return bytes;
}

Flood::Flood(const devicesim::Pty& pty)
    : thread_([this, fd = pty.masterFd()] {
          // Never blocked in a write once the line stops reading, so that the flood can end.
          const int flags = fcntl(fd, F_GETFL);
          // Non-blocking writes mean a full line costs EAGAIN rather than a hang. Any other write
          // error ends the flood, and the old flags are restored afterwards.
          fcntl(fd, F_SETFL, flags | O_NONBLOCK);
          const Bytes noise(4096, 0x13);
          const auto end = Clock::now() + std::chrono::seconds(5);
          while (!stop_ && Clock::now() < end) {
              pollfd out{fd, POLLOUT, 0};
              if (poll(&out, 1, 10) == 1 && write(fd, noise.data(), noise.size()) < 0 &&
                  errno != EAGAIN)
                  break;
          }
          fcntl(fd, F_SETFL, flags);
      }) {}

// Stops the writing thread and waits for it before the pty may go.
Flood::~Flood() {
    stop_ = true;
    thread_.join();
}

void LineFixture::SetUp() {
    std::lock_guard lock(warningsMutex);
    warnings.clear();
    qInstallMessageHandler(recordWarning);
}

// Handles are closed while the device and pty still exist, since the pty and simulator are
// released only after.
void LineFixture::TearDown() {
    for (const int32_t handle : handles_)
        lib.vaxel9Close(handle);
    qInstallMessageHandler(nullptr);
    {
        std::lock_guard lock(warningsMutex);
        for (const auto& warning : warnings)
            ADD_FAILURE() << "Qt warned: " << warning;
    }
    for (const auto& variable : variables_)
        unsetenv(variable.c_str());
    device_.reset();
    pty_.reset();
}

devicesim::DeviceSimulator& LineFixture::startDevice(const devicesim::DeviceOptions& options) {
    device_ = std::make_unique<devicesim::DeviceSimulator>(options);
    device_->start();
    pointPortAt("COM1", device_->slavePath());
    return *device_;
}

devicesim::Pty& LineFixture::startPty() {
    pty_ = std::make_unique<devicesim::Pty>();
    pointPortAt("COM1", pty_->slavePath());
    return *pty_;
}

void LineFixture::pointPortAt(const std::string& com, const std::string& device) {
    const std::string variable = "VAXEL9_" + com;
    setenv(variable.c_str(), device.c_str(), 1);
    variables_.push_back(variable);
}

// Uses a pty of its own on COM4. It repeats a SetTap command and reads each 10-byte frame until a
// frame's second byte is zero, then closes the line.
void LineFixture::startSequenceAtOne() {
    const devicesim::Pty pty;
    pointPortAt("COM4", pty.slavePath());
    const int32_t line = lib.vaxel9Open2("COM4", "NONE", 1, 8, 19200, 100, 0);
    ASSERT_GE(line, 1);
    Bytes frame;
    do {
        ASSERT_EQ(lib.vaxel9SetTap(line, 0, 0, 0, 8, 0), 0);
        frame.assign(10, 0);
        for (std::size_t got = 0; got < frame.size();) {
            pollfd in{pty.masterFd(), POLLIN, 0};
            ASSERT_EQ(poll(&in, 1, 5000), 1);
            const ssize_t n = read(pty.masterFd(), frame.data() + got, frame.size() - got);
            ASSERT_GT(n, 0);
            got += static_cast<std::size_t>(n);
        }
    } while (frame[1] != 0);
    EXPECT_EQ(lib.vaxel9Close(line), 1);
}

int32_t LineFixture::openControlLine(int32_t timeoutMs) {
    return keep(lib.vaxel9Open2("COM1", "NONE", 1, 8, 19200, timeoutMs, 1));
}

int32_t LineFixture::openRawLine(int32_t timeoutMs) {
    return keep(lib.rs232Open2("COM1", "NONE", 1, 8, 19200, timeoutMs));
}

// Only positive handles are kept for closing at TearDown.
int32_t LineFixture::keep(int32_t handle) {
    if (handle > 0) handles_.push_back(handle);
    return handle;
}
