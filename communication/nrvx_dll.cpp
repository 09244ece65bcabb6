/*
 * Commands an input through the control unit: set_tap requires an open line and an FSK input,
 * picks command 8 for a kyv input or 9 for a qvm one, maps the input's state, and hands the send
 * to tap_line::send_command. Each refusal leaves its own negative code in erreur.
 */
#include "communication/nrvx_dll.h"

#include "platform/conversions.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"

namespace {

std::string cannot_close(pb::long_t erreur) {
    return "ErrorCode(" + pb::String(erreur) + ") Unable to close Serial Port";
}

const tap_line::kind control_unit{
    "NRV7/9 serial port",
    0,
    "NRV-7/9",
    1,
    "The INI File:  '",
    "' is not found",
    "Cannot open the Serial Port\nPlease, check the cable and the Control Unit",
    cannot_close,
    "The Control Unit found and error:  (",
};

} // namespace

nrvx_dll::nrvx_dll() : tap_line(control_unit) {}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface passes the record by value
bool nrvx_dll::set_tap(tabulon::tap_data tap) {
    // A closed line returns false without touching erreur.
    if (comm_id <= 0) return false;
    const auto& base = pb::deref(gestion_base, "gestion_base");
    if (pb::is_false(base.is_fsk(tap))) return refuse(-1);
    pb::long_t cmd;
    // is_kyv is asked first, so an input that both checks accept gets command 8.
    if (pb::is_true(base.is_kyv(tap)))
        cmd = 8;
    else if (pb::is_true(base.is_qvm(tap)))
        cmd = 9;
    else
        return refuse(-2);
    const std::optional<pb::long_t> stt = state_code(tap);
    if (!stt) return refuse(-3);
    return send_command(tap, tap.tap_no, *stt, cmd);
}
