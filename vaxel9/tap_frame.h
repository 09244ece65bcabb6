#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vaxel9 {

// The frames are described in vaxel9.h.
inline constexpr uint8_t commandStart = 0xA5;
inline constexpr uint8_t answerStart = 0x5A;
inline constexpr std::size_t commandSize = 10;
inline constexpr std::size_t answerSize = 4;

struct TapCommand {
    uint8_t sequence = 0;
    uint8_t cmd = 0;
    int16_t grp = 0;
    int16_t tap = 0;
    uint8_t stt = 0;
    uint8_t answ = 0;

    bool operator==(const TapCommand&) const = default;
};

struct TapAnswer {
    uint8_t sequence = 0;
    uint8_t status = 0;
};

std::array<uint8_t, commandSize> encodeCommand(const TapCommand& command);
TapCommand decodeCommand(std::span<const uint8_t, commandSize> frame);
std::array<uint8_t, answerSize> encodeAnswer(const TapAnswer& answer);
TapAnswer decodeAnswer(std::span<const uint8_t, answerSize> frame);

// Finds frames of one start byte and size with a valid check in a byte stream; bytes that
// belong to no valid frame are passed over.
class FrameScanner {
  public:
    FrameScanner(uint8_t start, std::size_t size) : start_(start), size_(size) {}

    // A complete valid frame, once `byte` ends one.
    std::optional<std::vector<uint8_t>> feed(uint8_t byte);

  private:
    uint8_t start_;
    std::size_t size_;
    std::vector<uint8_t> pending_;
};

} // namespace vaxel9
