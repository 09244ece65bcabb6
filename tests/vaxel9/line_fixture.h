#pragma once

#include "tests/vaxel9/vaxel9_library.h"
#include "tools/devicesim/device_simulator.h"
#include "tools/devicesim/pty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Waits that must end by the time-out are allowed this much more, for a loaded machine.
inline constexpr std::chrono::milliseconds slack{2000};

// "A5 01 ..." as bytes.
Bytes bytesOf(const std::string& hex);

// A device that writes noise on its pseudo-terminal as fast as the line reads it, for five
// seconds or until the flood ends.
class Flood {
  public:
    explicit Flood(const devicesim::Pty& pty);
    ~Flood();
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

  private:
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// A simulated device or a bare pseudo-terminal behind "COM1", and the lines a test opens on it,
// closed again at the end.
class LineFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    // Also fails the test when Qt warned meanwhile, as it does when a port is used from a thread
    // that its notifiers cannot serve.
    void TearDown() override;

    devicesim::DeviceSimulator& startDevice(const devicesim::DeviceOptions& options);
    devicesim::Pty& startPty();
    void pointPortAt(const std::string& com, const std::string& device);

    // The library counts the sequence byte over every line of the process, whichever test opened
    // it: this brings the count round, on a line of its own, so that the next command carries 01.
    void startSequenceAtOne();

    int32_t openControlLine(int32_t timeoutMs = 200);
    int32_t openRawLine(int32_t timeoutMs = 200);
    // The handle is closed at the end of the test unless the test closed it.
    int32_t keep(int32_t handle);

    const Vaxel9Library& lib = Vaxel9Library::get();

  private:
    std::unique_ptr<devicesim::DeviceSimulator> device_;
    std::unique_ptr<devicesim::Pty> pty_;
    std::vector<int32_t> handles_;
    std::vector<std::string> variables_;
};
