#pragma once

#include "platform/values.h"

#include <string>

// The six keys of a serial port's INI section, read with the line objects' defaults: text where
// a number belongs gives 0, and the three small numbers are 16-bit values.
struct serial_settings {
    std::string port;
    std::string parity;
    pb::long_t stop_bits = 0;
    pb::long_t code_length = 0;
    pb::long_t baud_rate = 0;
    pb::long_t time_out = 0;

    static serial_settings read(const std::string& file, const std::string& section);
};
