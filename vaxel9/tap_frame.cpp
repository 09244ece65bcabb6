/*
 * Builds and reads the tap command and answer frames, and finds answer frames in a byte stream.
 * Each frame's last byte makes the sum of all its bytes 0 modulo 256: encoding fills the fields,
 * then seal() sets that byte, and FrameScanner accepts a run only when it begins with the start
 * byte and sums to 0.
 */
#include "vaxel9/tap_frame.h"

#include <cstddef>
#include <numeric>

namespace vaxel9 {

namespace {

uint8_t sumOf(std::span<const uint8_t> bytes) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

template <std::size_t N> void seal(std::array<uint8_t, N>& frame) {
    // If the first N-1 bytes sum to 0x1F3, sumOf gives 0xF3 and the check is 0x100 - 0xF3 = 0x0D;
    // a sum of 0 gives 0x100, which the cast turns to 0.
    frame[N - 1] = static_cast<uint8_t>(0x100 - sumOf(std::span(frame).first(N - 1)));
}

int16_t int16At(std::span<const uint8_t> bytes, std::size_t at) {
    // Reads high byte first and reinterprets as two's complement, so 0xFF 0xFE gives -2.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]));
}

} // namespace

std::array<uint8_t, commandSize> encodeCommand(const TapCommand& command) {
    // The cast keeps the two's-complement bits, so a grp of -2 goes out as 0xFF 0xFE.
    const auto grp = static_cast<uint16_t>(command.grp);
    const auto tap = static_cast<uint16_t>(command.tap);
    std::array<uint8_t, commandSize> frame{commandStart,
                                           command.sequence,
                                           command.cmd,
                                           static_cast<uint8_t>(grp >> 8),
                                           static_cast<uint8_t>(grp & 0xFF),
                                           static_cast<uint8_t>(tap >> 8),
                                           static_cast<uint8_t>(tap & 0xFF),
                                           command.stt,
                                           command.answ,
                                           0};
    seal(frame);
    return frame;
}

TapCommand decodeCommand(std::span<const uint8_t, commandSize> frame) {
    return {frame[1], frame[2], int16At(frame, 3), int16At(frame, 5), frame[7], frame[8]};
}

std::array<uint8_t, answerSize> encodeAnswer(const TapAnswer& answer) {
    std::array<uint8_t, answerSize> frame{answerStart, answer.sequence, answer.status, 0};
    seal(frame);
    return frame;
}

TapAnswer decodeAnswer(std::span<const uint8_t, answerSize> frame) {
    return {frame[1], frame[2]};
}

std::optional<std::vector<uint8_t>> FrameScanner::feed(uint8_t byte) {
    pending_.push_back(byte);
    while (!pending_.empty()) {
        // Bytes ahead of a start byte are dropped one at a time.
        if (pending_.front() != start_) {
            pending_.erase(pending_.begin());
            continue;
        }
        if (pending_.size() < size_) return std::nullopt;
        if (sumOf(std::span(pending_).first(size_)) == 0) {
            const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(size_);
            std::vector<uint8_t> frame(pending_.begin(), end);
            pending_.erase(pending_.begin(), end);
            return frame;
        }
        // A start byte whose window fails the check is dropped alone, so a start byte inside that
        // window may still begin a valid frame.
        pending_.erase(pending_.begin());
    }
    return std::nullopt;
}

} // namespace vaxel9
