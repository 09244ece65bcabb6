/*
 * Turns devicesim's command-line arguments into DeviceOptions and holds its usage text. Arguments
 * are read left to right, and every option except --silent takes the next argument as its value.
 * --silent-at appends and --answer-at sets one step, while the other options overwrite. The first
 * bad option stops parsing and fills the error.
 */
#include "tools/devicesim/device_options.h"

#include <charconv>

namespace devicesim {

const char* const deviceUsage =
    "usage: devicesim [--role control-unit|selector] [--code N] [--silent] [--silent-at N]...\n"
    "                 [--answer HEX] [--answer-at N=HEX]... [--hang-up-at N]\n"
    "Opens a pseudo-terminal, prints its slave path, and answers as a control unit (tap command\n"
    "frames, answered with status N, 0 by default) or as a test point selector's configuration "
    "port\n"
    "(every header and data block acknowledged with FF). A step is one command frame, or one "
    "header\n"
    "or data block. --silent answers nothing, --silent-at N nothing at step N; --answer HEX sends\n"
    "these bytes (e.g. 13370042) instead of every answer, --answer-at N=HEX at step N only;\n"
    "--hang-up-at N closes the pseudo-terminal when step N arrives. Every frame is logged in\n"
    "hexadecimal on standard output.\n";

namespace {

// The whole text must be a decimal number inside [low, high]: "3x" fails on the leftover
// character, and "-1" parses but fails the range when low is 0.
std::optional<int> numberFrom(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Needs a non-empty, even number of hex digits, read two at a time: "13370042" gives four bytes,
// "ABC" fails on its odd length, and "0x" fails because only "0" parses.
std::optional<std::vector<uint8_t>> bytesFrom(const std::string& hex) {
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (ec != std::errc() || end != hex.data() + i + 2) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

} // namespace

std::optional<DeviceOptions> parseDeviceOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    DeviceOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Checked before fetching a value, because --silent is the only option that takes none.
        if (option == "--silent") {
            options.silent = true;
            continue;
        }
        // A trailing option with no value lands here, even when the option is unknown.
        if (i + 1 >= args.size()) {
            error = "unknown option or missing value: " + option;
            return std::nullopt;
        }
        const std::string& value = args[++i];
        bool understood = true;
        if (option == "--role") {
            understood = value == "control-unit" || value == "selector";
            // The role is set even when the value is not understood, but parsing then fails
            // anyway.
            options.role = value == "selector" ? DeviceRole::Selector : DeviceRole::ControlUnit;
        } else if (option == "--code") {
            const auto code = numberFrom(value, 0, 255);
            understood = code.has_value();
            options.status = static_cast<uint8_t>(code.value_or(0));
        } else if (option == "--silent-at") {
            // Steps count from 1, up to 2^30.
            const auto step = numberFrom(value, 1, 1 << 30);
            understood = step.has_value();
            options.silentAt.push_back(step.value_or(0));
        } else if (option == "--answer") {
            options.answer = bytesFrom(value);
            understood = options.answer.has_value();
        } else if (option == "--answer-at") {
            // "3=A5" gives step 3 the bytes A5. Without '=', the whole text is read as the step
            // and the bytes are empty, so the option fails; a repeated step keeps its last bytes.
            const auto equals = value.find('=');
            const auto step = numberFrom(value.substr(0, equals), 1, 1 << 30);
            const auto bytes =
                equals == std::string::npos ? std::nullopt : bytesFrom(value.substr(equals + 1));
            understood = step && bytes;
            if (understood) options.answerAt[*step] = *bytes;
        } else if (option == "--hang-up-at") {
            const auto step = numberFrom(value, 1, 1 << 30);
            understood = step.has_value();
            options.hangUpAt = step.value_or(0);
        } else {
            understood = false;
        }
        if (!understood) {
            error.assign("bad option: ").append(option).append(" ").append(value);
            return std::nullopt;
        }
    }
    return options;
}

} // namespace devicesim
