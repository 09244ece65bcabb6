#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define RS232_STUB_EXPORT __attribute__((visibility("default")))

// A stand-in for the serial-link library's rs232 entries that records what the line passes and
// answers as the test sets it.
struct rs232_open_arguments {
    std::string comport;
    std::string parity;
    int32_t stop_bits = -1;
    int32_t code_length = -1;
    int32_t baud_rate = -1;
    int32_t time_out = -1;
    bool operator==(const rs232_open_arguments&) const = default;
};

struct rs232_stub_state {
    int32_t open_result = 7;
    int32_t close_result = 1;
    int32_t send_short_by = 0;
    rs232_open_arguments opened;
    std::vector<char> get_buffer;
    int32_t get_maxlen = -1;
    int32_t get_carac_fin = -1;
};

extern "C" RS232_STUB_EXPORT rs232_stub_state* rs232StubState();
