/*
 * Simulates a device on the master side of a pseudo-terminal. run() polls the master and a
 * self-pipe, and feeds each byte either to the control-unit path (scan, decode, answer) or to the
 * selector path (3-byte header, then a data block). Both paths end in finishStep, which numbers
 * the step, records the unit under the mutex, then hangs up, stays silent, holds the reply back or
 * transmits it. Test threads read the records and wait on changed_. stop() and releaseLate() only
 * write to the pipe, so the simulator's thread alone touches held_ and the pty.
 */
#include "tools/devicesim/device_simulator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace devicesim {

namespace {

constexpr uint8_t acknowledge = 0xFF;
// A header starting with this byte is acknowledged but never opens a data block.
constexpr uint8_t resetSlave = 0xEF;
constexpr std::size_t headerSize = 3;
// What the stop pipe carries.
constexpr char stopRequest = 1;
// Any pipe byte other than this one is taken as a stop request.
constexpr char releaseRequest = 2;

// Formats bytes as upper-case hex pairs separated by spaces, e.g. "A5 01".
std::string hexOf(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        std::array<char, 4> group{};
        std::snprintf(group.data(), group.size(), "%02X", byte);
        if (!text.empty()) text += ' ';
        text += group.data();
    }
    return text;
}

} // namespace

DeviceSimulator::DeviceSimulator(DeviceOptions options, LogSink log)
    : options_(std::move(options)), log_(std::move(log)) {
    // Non-blocking, so takeRequests' read loop ends when the pipe is drained and a write from
    // stop() never blocks.
    if (pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
}

DeviceSimulator::~DeviceSimulator() {
    // Stopping comes first: run() polls with no time-out, so the join would otherwise wait
    // forever.
    stop();
    if (thread_.joinable()) thread_.join();
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

void DeviceSimulator::start() {
    thread_ = std::thread([this] { run(); });
}

void DeviceSimulator::stop() {
    // Only a write(), which is async-signal-safe; the result is ignored.
    [[maybe_unused]] const auto ignored = write(stopPipe_[1], &stopRequest, 1);
}

// The counter is raised under the lock before the request is written, and each caller waits for
// releasesDone_ to reach its own number. With two callers asking, the second waits until 2
// releases are done.
bool DeviceSimulator::releaseLate(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::size_t wanted = ++releasesAsked_;
    if (write(stopPipe_[1], &releaseRequest, 1) != 1) return false;
    return changed_.wait_for(lock, limit, [&] { return releasesDone_ >= wanted; });
}

bool DeviceSimulator::takeRequests() {
    std::array<char, 16> requests{};
    ssize_t count = 0;
    // Drains the pipe. The first stop byte ends it with false, and release bytes read before it in
    // the same batch are served first.
    while ((count = read(stopPipe_[0], requests.data(), requests.size())) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (requests[i] != releaseRequest) return false;
            sendHeld();
        }
    }
    return true;
}

void DeviceSimulator::sendHeld() {
    // Moves the held bytes out, so a later release never sends them again.
    const std::vector<uint8_t> bytes = std::move(held_);
    held_.clear();
    // Waits until the slave side's pending count has grown by the bytes sent, polling every 200 µs
    // for up to 5 s; a negative count ends the wait. With 0 pending and 4 bytes sent, it waits for
    // 4.
    const int before = std::max(pty_.pendingOnSlave(), 0);
    transmit(bytes);
    // The bytes pass through the terminal's buffers on the kernel's own time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pty_.pendingOnSlave() >= 0 &&
           pty_.pendingOnSlave() < before + static_cast<int>(bytes.size()) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    {
        std::lock_guard lock(mutex_);
        // Counted even when nothing was held, so every releaseLate call gets its wake-up.
        ++releasesDone_;
    }
    changed_.notify_all();
}

bool DeviceSimulator::waitForHangUp(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // hungUp_ is set under the same mutex before the notify, so this predicate cannot miss it.
    return changed_.wait_for(lock, limit, [&] { return hungUp_.load(); });
}

void DeviceSimulator::run() {
    while (pty_.isOpen()) {
        std::array<pollfd, 2> fds{{{pty_.masterFd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Requests are served before the master's data, so a stop ends the loop even while bytes
        // are waiting.
        if (fds[1].revents != 0 && !takeRequests()) return;
        if ((fds[0].revents & POLLIN) == 0) {
            // With no input, a hang-up or error on the master ends run().
            if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
            continue;
        }
        std::array<uint8_t, 256> buffer{};
        const ssize_t count = read(pty_.masterFd(), buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) return;
        // Stops feeding once a step has hung up the pty; the rest of the buffer is dropped.
        for (ssize_t i = 0; i < count && pty_.isOpen(); ++i)
            take(buffer[i]);
    }
}

std::vector<std::vector<uint8_t>> DeviceSimulator::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<vaxel9::TapCommand> DeviceSimulator::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

bool DeviceSimulator::waitForReceived(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return received_.size() >= count; });
}

void DeviceSimulator::take(uint8_t byte) {
    if (options_.role == DeviceRole::ControlUnit)
        takeForControlUnit(byte);
    else
        takeForSelector(byte);
}

void DeviceSimulator::takeForControlUnit(uint8_t byte) {
    const auto frame = commandScanner_.feed(byte);
    if (!frame) return;
    const auto command = vaxel9::decodeCommand(
        std::span<const uint8_t, vaxel9::commandSize>(frame->data(), vaxel9::commandSize));
    {
        std::lock_guard lock(mutex_);
        // Recorded before any answer goes out, so a caller that has its answer can already see the
        // command.
        commands_.push_back(command);
    }
    std::vector<uint8_t> normal;
    // answ 0 leaves the normal answer empty, so finishStep records the step but sends nothing.
    if (command.answ == 1) {
        const auto answer = vaxel9::encodeAnswer({command.sequence, options_.status});
        normal.assign(answer.begin(), answer.end());
    }
    finishStep(*frame, normal,
               "  cmd " + std::to_string(command.cmd) + " grp " + std::to_string(command.grp) +
                   " tap " + std::to_string(command.tap) + " stt " + std::to_string(command.stt) +
                   " answ " + std::to_string(command.answ));
}

void DeviceSimulator::takeForSelector(uint8_t byte) {
    unit_.push_back(byte);
    // Collects 3 bytes for a header, or dataExpected_ bytes for a data block.
    if (unit_.size() < (inData_ ? dataExpected_ : headerSize)) return;
    const std::vector<uint8_t> unit = std::move(unit_);
    unit_.clear();
    if (inData_) {
        inData_ = false;
        finishStep(unit, {acknowledge}, "  data");
        return;
    }
    // The header's third byte is the data length; a header of 10 00 04 expects 4 data bytes. A
    // header that is not answered normally, or starts with the reset byte, leaves the port waiting
    // for another header.
    if (!finishStep(unit, {acknowledge}, "  header") || unit[0] == resetSlave) return;
    dataExpected_ = unit[2];
    inData_ = dataExpected_ > 0;
    // A zero length counts as its own step, with an empty unit and its own acknowledgement.
    if (!inData_) finishStep({}, {acknowledge}, "  empty data");
}

bool DeviceSimulator::finishStep(const std::vector<uint8_t>& unit,
                                 const std::vector<uint8_t>& normal, const std::string& note) {
    // Every unit counts, including an empty data block, so step numbers match the option values.
    ++step_;
    log("rx " + hexOf(unit) + note);
    {
        std::lock_guard lock(mutex_);
        received_.push_back(unit);
    }
    changed_.notify_all();
    // Checked before silence and before any replacement answer, so hangUpAt wins at its step.
    if (step_ == options_.hangUpAt) {
        log("hang up");
        pty_.hangUp();
        {
            std::lock_guard lock(mutex_);
            hungUp_ = true;
        }
        changed_.notify_all();
        return false;
    }
    const bool silentHere = std::find(options_.silentAt.begin(), options_.silentAt.end(), step_) !=
                            options_.silentAt.end();
    // With no normal answer, a step is never answered, whatever the answer options say.
    if (normal.empty()) return false;
    if (options_.silent || silentHere) {
        log("silent");
        return false;
    }
    const auto special = options_.answerAt.find(step_);
    // The answer for this step comes first, then the answer for every step, then the normal
    // answer.
    const std::vector<uint8_t>& reply =
        special != options_.answerAt.end() ? special->second : options_.answer.value_or(normal);
    if (std::find(options_.lateAt.begin(), options_.lateAt.end(), step_) != options_.lateAt.end()) {
        log("late");
        // Appended, so replies held at several late steps are released together, in step order.
        held_.insert(held_.end(), reply.begin(), reply.end());
        return false;
    }
    transmit(reply);
    // True only when the bytes sent equal the normal answer, so a replaced acknowledgement keeps
    // the selector from moving on to the data block.
    return reply == normal;
}

void DeviceSimulator::transmit(const std::vector<uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Loops over partial writes and gives up on an error or a zero count; the log still shows
        // every byte it was given.
        const ssize_t count = write(pty_.masterFd(), bytes.data() + sent, bytes.size() - sent);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        sent += static_cast<std::size_t>(count);
    }
    log("tx " + hexOf(bytes));
}

void DeviceSimulator::log(const std::string& line) const {
    // With no sink, log lines are dropped.
    if (log_) log_(line);
}

} // namespace devicesim
