#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define VAXEL9_STUB_EXPORT __attribute__((visibility("default")))

// A stand-in for the serial-link library that records what the lines pass and answers as the
// test sets it.
struct rs232_open_arguments {
    std::string comport;
    std::string parity;
    int32_t stop_bits = -1;
    int32_t code_length = -1;
    int32_t baud_rate = -1;
    int32_t time_out = -1;
    bool operator==(const rs232_open_arguments&) const = default;
};

struct vaxel9_open_arguments {
    rs232_open_arguments settings;
    int32_t answ = -1;
    bool operator==(const vaxel9_open_arguments&) const = default;
};

struct tap_command_call {
    int32_t handle, grp, tap, stt, cmd, answ;
    bool operator==(const tap_command_call&) const = default;
};

struct vaxel9_stub_state {
    int32_t open_result = 7;
    int32_t close_result = 1;
    int32_t send_short_by = 0;
    rs232_open_arguments opened;
    std::vector<char> get_buffer;
    int32_t get_maxlen = -1;
    int32_t get_carac_fin = -1;

    // The handle vaxel9Open2 gives for each answer flag, so two lines tell apart.
    int32_t tap_open_result[2] = {4, 3};
    int32_t tap_close_result = 1;
    int32_t settap_result = 0;
    std::vector<vaxel9_open_arguments> tap_opened;
    std::vector<tap_command_call> commands;
};

extern "C" VAXEL9_STUB_EXPORT vaxel9_stub_state* vaxel9StubState();
