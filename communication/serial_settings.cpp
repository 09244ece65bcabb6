/*
 * Reads the six keys with defaults COM1, NONE, 1 stop bit, 8-bit code, 100 time-out and 19200
 * baud.
 */
#include "communication/serial_settings.h"

#include "platform/conversions.h"
#include "platform/profile.h"

#include <cstdint>

serial_settings serial_settings::read(const std::string& file, const std::string& section) {
    const auto small = [&](const char* key, int default_value) -> pb::long_t {
        // The cast to 16 bits wraps larger values, e.g. 40000 becomes -25536.
        return static_cast<std::int16_t>(pb::ProfileInt(file, section, key, default_value));
    };
    serial_settings s;
    s.port = pb::ProfileString(file, section, "COM_PORT", "COM1");
    s.parity = pb::ProfileString(file, section, "COM_PARITY", "NONE");
    s.stop_bits = small("COM_STOP_BIT", 1);
    s.code_length = small("COM_CODE_LENGTH", 8);
    s.time_out = small("COM_TIME_OUT", 100);
    // The baud rate is read as text and then converted, so it is not limited to 16 bits.
    s.baud_rate = pb::Long(pb::ProfileString(file, section, "COM_BAUD_RATE", "19200"));
    return s;
}
