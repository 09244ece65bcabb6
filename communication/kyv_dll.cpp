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

bool kyv_dll::set_tap(tabulon::tap_data tap) {
    if (comm_id <= 0) return false;
    const auto& base = pb::deref(gestion_base, "gestion_base");
    if (pb::is_false(base.is_kyv(tap))) {
        erreur = -1;
        return false;
    }
    pb::nlong tap_no = tap.tap_no;
    pb::long_t stt;
    if (pb::is_true(base.is_on(tap)))
        stt = 2;
    else if (pb::is_true(base.is_off(tap))) {
        stt = 0;
        tap_no = 0;
    } else if (pb::is_true(base.is_att(tap)))
        stt = 1;
    else {
        erreur = -2;
        return false;
    }
    return send_command(tap, tap_no, stt, 8);
}
