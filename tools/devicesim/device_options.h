#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devicesim {

enum class DeviceRole { ControlUnit, Selector };

// A step is one command frame for the control unit, one header or data block for the selector's
// configuration port; steps count from 1.
struct DeviceOptions {
    DeviceRole role = DeviceRole::ControlUnit;
    // Status byte of the control unit's answers: 0 done, else its refusal code.
    uint8_t status = 0;
    bool silent = false;
    std::vector<int> silentAt;
    // Bytes sent instead of the normal answer: at every step, or at one step.
    std::optional<std::vector<uint8_t>> answer;
    std::map<int, std::vector<uint8_t>> answerAt;
    // Steps whose answer is held back, as if the device were silent there, until the test lets
    // it go (DeviceSimulator::releaseLate): an answer that comes after the line's time-out.
    std::vector<int> lateAt;
    // The step at which the device closes the pseudo-terminal instead of answering; 0 never.
    int hangUpAt = 0;
};

// Empty and `error` set when the arguments are not understood.
std::optional<DeviceOptions> parseDeviceOptions(const std::vector<std::string>& args,
                                                std::string& error);

extern const char* const deviceUsage;

} // namespace devicesim
