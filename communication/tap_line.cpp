/*
 * Holds what the selector and control-unit lines share. Each subclass supplies a kind with its
 * message texts, default section and answ flag. tap_line reads the port settings from filename and
 * section, opens and closes through vaxel9Open2 and vaxel9Close, and sends commands through
 * vaxel9SetTap. The subclasses' set_tap calls state_code and refuse to decide, and send_command to
 * send, with the outcome left in erreur.
 */
#include "communication/tap_line.h"

#include "communication/serial_settings.h"
#include "platform/conversions.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"
#include "vaxel9/vaxel9.h"

#include <cstdint>
#include <limits>

namespace {

// Group and tap numbers go out as they are; the library refuses, without sending, those that
// the command cannot carry. A null is no number at all and is refused the same way.
pb::long_t wire_number(const pb::nlong& value) {
    // A null becomes the smallest 32-bit value.
    return value ? *value : std::numeric_limits<std::int32_t>::min();
}

} // namespace

tap_line::tap_line(const kind& k)
    : line_handle(k.title, k.first_erreur, k.cannot_open, k.cannot_close), kind_(k) {}

pb::long_t tap_line::vaxel9open2(const std::string& com, const std::string& parity,
                                 pb::long_t stpbit, pb::long_t cdlength, pb::long_t brate,
                                 pb::long_t timeout, pb::long_t answ) {
    return vaxel9_.entry<decltype(::vaxel9Open2)>("vaxel9Open2")(
        com.c_str(), parity.c_str(), stpbit, cdlength, brate, timeout, answ);
}

pb::long_t tap_line::vaxel9close(pb::long_t handle) {
    return vaxel9_.entry<decltype(::vaxel9Close)>("vaxel9Close")(handle);
}

pb::long_t tap_line::vaxel9settap(pb::long_t handle, pb::long_t grp, pb::long_t tap, pb::long_t stt,
                                  pb::long_t cmd, pb::long_t answ) {
    return vaxel9_.entry<decltype(::vaxel9SetTap)>("vaxel9SetTap")(handle, grp, tap, stt, cmd,
                                                                   answ);
}

std::optional<serial_settings> tap_line::settings() {
    // With no file name the message shows empty quotes, e.g. "File:  '' not found" for the
    // selector line.
    if (filename.empty()) {
        message(kind_.file_not_found_before + filename + kind_.file_not_found_after);
        return std::nullopt;
    }
    // The default section is written back, so later opens reuse it.
    if (section.empty()) section = kind_.default_section;
    return serial_settings::read(filename, section);
}

pb::long_t tap_line::open_port(const serial_settings& s) {
    // The same answ flag from kind goes to every vaxel9SetTap call as well.
    return vaxel9open2(s.port, s.parity, s.stop_bits, s.code_length, s.baud_rate, s.time_out,
                       kind_.answ);
}

pb::long_t tap_line::close_port(pb::long_t handle) {
    return vaxel9close(handle);
}

bool tap_line::refuse(pb::long_t code) {
    erreur = code;
    return false;
}

std::optional<pb::long_t> tap_line::state_code(const tabulon::tap_data& tap) {
    const auto& base = pb::deref(gestion_base, "gestion_base");
    // The checks run in the order ON, OFF, ATT, giving codes 2, 0 and 1; the first that holds
    // wins, and none gives no code, which the callers refuse.
    if (pb::is_true(base.is_on(tap))) return 2;
    if (pb::is_true(base.is_off(tap))) return 0;
    if (pb::is_true(base.is_att(tap))) return 1;
    return std::nullopt;
}

bool tap_line::send_command(const tabulon::tap_data& tap, const pb::nlong& tap_no, pb::long_t stt,
                            pb::long_t cmd) {
    erreur =
        vaxel9settap(comm_id, wire_number(tap.group_no), wire_number(tap_no), stt, cmd, kind_.answ);
    // Only a negative answer is a device error; its code closes the message, e.g. -5 gives the
    // device_error text followed by "-5)".
    if (erreur < 0) {
        message(kind_.device_error + pb::String(erreur) + ")");
        return false;
    }
    return true;
}
