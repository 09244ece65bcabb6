#pragma once

#include "tools/devicesim/device_options.h"
#include "tools/devicesim/pty.h"
#include "vaxel9/tap_frame.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devicesim {

// A control unit or a selector's configuration port on a pseudo-terminal, answering per its
// options and recording what it receives.
class DeviceSimulator {
  public:
    using LogSink = std::function<void(const std::string&)>;

    explicit DeviceSimulator(DeviceOptions options, LogSink log = {});
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    const std::string& slavePath() const { return pty_.slavePath(); }

    // Answers on a thread of its own until stop() or the destructor.
    void start();
    // Answers until stop() is called or the device hangs up.
    void run();
    // Safe in a signal handler.
    void stop();

    // Every command frame, header and data block received, in order.
    std::vector<std::vector<uint8_t>> received() const;
    std::vector<vaxel9::TapCommand> commands() const;
    bool waitForReceived(std::size_t count, std::chrono::milliseconds limit) const;
    bool hungUp() const { return hungUp_; }
    // The simulator's thread hangs up after the line under test can see it: wait for it.
    bool waitForHangUp(std::chrono::milliseconds limit) const;
    // Sends the answers held back at the late steps received so far; true once they wait in the
    // input of the line under test, where its next read will find them.
    bool releaseLate(std::chrono::milliseconds limit);

  private:
    void take(uint8_t byte);
    void takeForControlUnit(uint8_t byte);
    void takeForSelector(uint8_t byte);
    // Records one received unit and answers it; true when the normal answer went out.
    bool finishStep(const std::vector<uint8_t>& unit, const std::vector<uint8_t>& normal,
                    const std::string& note);
    void transmit(const std::vector<uint8_t>& bytes);
    // Reads what stop() and releaseLate() asked for; false when asked to stop.
    bool takeRequests();
    void sendHeld();
    void log(const std::string& line) const;

    DeviceOptions options_;
    LogSink log_;
    Pty pty_;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> hungUp_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::vector<uint8_t>> received_;
    std::vector<vaxel9::TapCommand> commands_;
    std::size_t releasesAsked_ = 0;
    std::size_t releasesDone_ = 0;

    // Only the simulator's thread uses these.
    std::vector<uint8_t> held_;

    int step_ = 0;
    vaxel9::FrameScanner commandScanner_{vaxel9::commandStart, vaxel9::commandSize};
    std::vector<uint8_t> unit_;
    std::size_t dataExpected_ = 0;
    bool inData_ = false;
};

} // namespace devicesim
