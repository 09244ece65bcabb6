#include "vaxel9/serial_line.h"

#include "vaxel9/vaxel9.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace vaxel9 {

namespace {

// One count for every line of the library, never started again: a line opened again on the same
// device must not take a late answer to the closed line's commands for an answer to its own.
std::atomic<uint8_t> lastSequence{0};

int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::min<qint64>(deadline.remainingTime(), INT32_MAX));
}

// Writes everything before the deadline or nothing more: what is left unsent is dropped, so that
// it cannot leave later. Returns the number of bytes written.
qint64 writeAll(QSerialPort& port, std::span<const uint8_t> bytes, const QDeadlineTimer& deadline) {
    port.clearError();
    const auto size = static_cast<qint64>(bytes.size());
    if (port.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        port.clear(QSerialPort::Output);
        return 0;
    }
    while (port.bytesToWrite() > 0 && port.waitForBytesWritten(remainingMs(deadline))) {
    }
    const qint64 written = size - port.bytesToWrite();
    if (written < size) port.clear(QSerialPort::Output);
    return written;
}

enum class ReadResult { Byte, TimedOut, Failed };

// A device that floods the line must not stretch the wait: the deadline holds for every byte.
ReadResult readByte(QSerialPort& port, const QDeadlineTimer& deadline, uint8_t& byte) {
    if (deadline.hasExpired()) return ReadResult::TimedOut;
    while (port.bytesAvailable() == 0) {
        if (port.waitForReadyRead(remainingMs(deadline))) continue;
        const auto error = port.error();
        port.clearError();
        if (error != QSerialPort::TimeoutError && error != QSerialPort::NoError)
            return ReadResult::Failed;
        if (deadline.hasExpired()) return ReadResult::TimedOut;
    }
    char c = 0;
    port.getChar(&c);
    byte = static_cast<uint8_t>(c);
    return ReadResult::Byte;
}

// How many time-outs a send waits at most for the line to fall quiet.
constexpr int quietTimeOuts = 10;

// Drops what comes until nothing has come for `quietMs`; false when the line fails or does not
// fall quiet within `quietTimeOuts` times that.
bool waitForQuiet(QSerialPort& port, int quietMs) {
    const QDeadlineTimer giveUp(static_cast<qint64>(quietMs) * quietTimeOuts);
    for (;;) {
        port.clear(QSerialPort::Input);
        port.readAll();
        if (!port.waitForReadyRead(quietMs)) {
            const auto error = port.error();
            port.clearError();
            return error == QSerialPort::TimeoutError || error == QSerialPort::NoError;
        }
        if (giveUp.hasExpired()) return false;
    }
}

} // namespace

SerialLine::SerialLine(PortSettings settings) : settings_(std::move(settings)) {}

SerialLine::~SerialLine() {
    thread_.call([](QSerialPort& port) { port.close(); });
    if (heldDevice_ >= 0) ::close(heldDevice_);
}

bool SerialLine::open() {
    bool opened = false;
    const bool ran = thread_.call([&](QSerialPort& port) {
        settings_.applyTo(port);
        if (!port.open(QIODevice::ReadWrite)) return;
        heldDevice_ = fcntl(port.handle(), F_DUPFD_CLOEXEC, 0);
        opened = heldDevice_ >= 0;
        if (!opened) port.close();
    });
    return ran && opened;
}

int32_t SerialLine::send(std::span<const uint8_t> bytes) {
    qint64 written = 0;
    thread_.call([&](QSerialPort& port) {
        // The host speaks first and reads only right after: a byte already waiting answered an
        // earlier step too late, and must not pass for the answer to this one. One that is still
        // on its way after an unanswered step would come after this send: the line first waits
        // until nothing has come for a time-out.
        if (unanswered_ && !waitForQuiet(port, settings_.timeoutMs)) return;
        unanswered_ = false;
        port.clear(QSerialPort::Input);
        const QDeadlineTimer deadline(settings_.waitMs(static_cast<qint64>(bytes.size())));
        written = writeAll(port, bytes, deadline);
    });
    return static_cast<int32_t>(written);
}

int32_t SerialLine::receive(std::span<uint8_t> into, int32_t endByte) {
    int32_t stored = 0;
    bool failed = true;
    thread_.call([&](QSerialPort& port) {
        failed = false;
        unanswered_ = false;
        const QDeadlineTimer deadline(settings_.waitMs(static_cast<qint64>(into.size())));
        port.clearError();
        while (static_cast<std::size_t>(stored) < into.size()) {
            uint8_t byte = 0;
            const auto result = readByte(port, deadline, byte);
            if (result != ReadResult::Byte) {
                failed = result == ReadResult::Failed;
                unanswered_ = result == ReadResult::TimedOut;
                break;
            }
            into[stored++] = byte;
            if (byte == endByte) break;
        }
    });
    return stored == 0 && failed ? -1 : stored;
}

int32_t SerialLine::setTap(TapCommand command) {
    int32_t result = VAXEL9_ERROR_LINE;
    thread_.call([&](QSerialPort& port) {
        command.sequence = ++lastSequence;
        port.clear(QSerialPort::Input);
        const auto frame = encodeCommand(command);
        const QDeadlineTimer writeDeadline(settings_.waitMs(frame.size()));
        if (writeAll(port, frame, writeDeadline) != static_cast<qint64>(frame.size())) {
            result = VAXEL9_ERROR_LINE;
            return;
        }
        if (command.answ == 0) {
            result = 0;
            return;
        }
        const QDeadlineTimer deadline(settings_.waitMs(answerSize));
        FrameScanner scanner(answerStart, answerSize);
        bool bytesCame = false;
        uint8_t byte = 0;
        for (;;) {
            const auto read = readByte(port, deadline, byte);
            if (read == ReadResult::Failed) {
                result = VAXEL9_ERROR_LINE;
                return;
            }
            if (read == ReadResult::TimedOut) break;
            bytesCame = true;
            const auto answer = scanner.feed(byte);
            if (!answer) continue;
            const auto decoded =
                decodeAnswer(std::span<const uint8_t, answerSize>(answer->data(), answerSize));
            if (decoded.sequence == command.sequence) {
                result = -static_cast<int32_t>(decoded.status);
                return;
            }
        }
        // Noise, or a whole answer to another command: bytes came, none of them this answer.
        result = bytesCame ? VAXEL9_ERROR_GARBAGE : VAXEL9_ERROR_NO_ANSWER;
    });
    return result;
}

} // namespace vaxel9
