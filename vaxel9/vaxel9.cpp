/*
 * Exports the library's C entries: each checks its arguments, looks the handle up in the shared
 * LineTable and passes the work to the SerialLine, all inside guarded() so that an exception
 * becomes the entry's failure value. Both families of open entries go through openLine and both
 * close entries through closeLine, so one table serves every handle.
 */
#include "vaxel9/vaxel9.h"

#include "vaxel9/line_table.h"

#include <limits>

using vaxel9::LineTable;

namespace {

// No exception may cross the C boundary.
template <class Body> int32_t guarded(int32_t failure, Body body) {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

int32_t openLine(const char* com, const char* parity, int32_t stopBits, int32_t dataBits,
                 int32_t baudRate, int32_t timeoutMs) {
    // Both an invalid argument and a thrown exception give 0, read as no line opened.
    return guarded(0, [&] {
        const auto settings =
            vaxel9::portSettingsFor(com, parity, stopBits, dataBits, baudRate, timeoutMs);
        return settings ? LineTable::instance().open(*settings) : 0;
    });
}

int32_t closeLine(int32_t handle) {
    return guarded(0, [&] { return LineTable::instance().close(handle) ? 1 : 0; });
}

bool fitsInt16(int32_t value) {
    return value >= std::numeric_limits<int16_t>::min() &&
           value <= std::numeric_limits<int16_t>::max();
}

bool fitsByte(int32_t value) {
    return value >= 0 && value <= 255;
}

} // namespace

extern "C" {

int32_t vaxel9Open2(const char* com, const char* parity, int32_t stpbit, int32_t cdlength,
                    int32_t brate, int32_t timeout, int32_t answ) {
    // The flag is only checked here; each command's own answ decides whether an answer is awaited.
    if (answ != 0 && answ != 1) return 0;
    return openLine(com, parity, stpbit, cdlength, brate, timeout);
}

int32_t vaxel9Close(int32_t handle) {
    return closeLine(handle);
}

int32_t vaxel9SetTap(int32_t handle, int32_t grp, int32_t tap, int32_t stt, int32_t cmd,
                     int32_t answ) {
    return guarded(VAXEL9_ERROR_LINE, [&] {
        // The shared pointer keeps the line alive through setTap even if another thread closes the
        // handle meanwhile.
        const auto line = LineTable::instance().find(handle);
        // The handle is checked before the arguments, so an unknown handle with bad arguments
        // gives VAXEL9_ERROR_HANDLE.
        if (!line) return VAXEL9_ERROR_HANDLE;
        if (!fitsInt16(grp) || !fitsInt16(tap) || !fitsByte(stt) || !fitsByte(cmd) ||
            (answ != 0 && answ != 1))
            return VAXEL9_ERROR_ARGUMENT;
        vaxel9::TapCommand command;
        command.cmd = static_cast<uint8_t>(cmd);
        command.grp = static_cast<int16_t>(grp);
        command.tap = static_cast<int16_t>(tap);
        command.stt = static_cast<uint8_t>(stt);
        command.answ = static_cast<uint8_t>(answ);
        return line->setTap(command);
    });
}

int32_t rs232Open(const char*, const char*) {
    return 0;
}

int32_t rs232Open2(const char* comport, const char* parity, int32_t stop_bits, int32_t code_length,
                   int32_t baud_rate, int32_t time_out) {
    return openLine(comport, parity, stop_bits, code_length, baud_rate, time_out);
}

int32_t rs232Close(int32_t idcomdev) {
    return closeLine(idcomdev);
}

int32_t rs232Send(int32_t idcomdev, const char* smess, int32_t length) {
    return guarded(-1, [&] {
        const auto line = LineTable::instance().find(idcomdev);
        if (!line || (smess == nullptr && length > 0)) return -1;
        // A length of 0 or less returns 0 before the line is used, so no waiting input is
        // discarded.
        if (length <= 0) return 0;
        return line->send(
            {reinterpret_cast<const uint8_t*>(smess), static_cast<std::size_t>(length)});
    });
}

int32_t rs232Get(int32_t idcomdev, char* gmess, int32_t maxlen, int32_t carac_fin) {
    return guarded(-1, [&] {
        const auto line = LineTable::instance().find(idcomdev);
        if (!line || (gmess == nullptr && maxlen > 0)) return -1;
        if (maxlen <= 0) return 0;
        // A value outside 0..255 becomes -1, which no byte equals, so reading stops only at
        // maxlen, a failure or the time-out.
        const int32_t endByte = fitsByte(carac_fin) ? carac_fin : -1;
        return line->receive({reinterpret_cast<uint8_t*>(gmess), static_cast<std::size_t>(maxlen)},
                             endByte);
    });
}

} // extern "C"
