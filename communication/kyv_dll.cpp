#include "communication/kyv_dll.h"

#include "platform/runtime_error.h"
#include "tabulon/globals.h"

namespace {

std::string cannot_close(pb::long_t) {
    return "Cannot close the Serial Port";
}

const tap_line::kind selector{
    "KYV serial port",
    -1,
    "KYV",
    0,
    "File:  '",
    "' not found",
    "Cannot open the Serial Port\nPlease, check the cable",
    cannot_close,
    "The KYV found and error:  (",
};

} // namespace

kyv_dll::kyv_dll() : tap_line(selector) {}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface passes the record by value
bool kyv_dll::set_tap(tabulon::tap_data tap) {
    if (comm_id <= 0) return false;
    const auto& base = pb::deref(gestion_base, "gestion_base");
    if (pb::is_false(base.is_kyv(tap))) return refuse(-1);
    const std::optional<pb::long_t> stt = state_code(tap);
    if (!stt) return refuse(-2);
    // An input switched OFF is sent as tap 0 of its group.
    const pb::nlong tap_no = *stt == 0 ? pb::nlong(0) : tap.tap_no;
    return send_command(tap, tap_no, *stt, 8);
}
