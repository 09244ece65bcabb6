#include "communication/tap_line.h"

#include "communication/serial_settings.h"
#include "platform/conversions.h"
#include "platform/messagebox.h"
#include "vaxel9/vaxel9.h"

#include <cstdint>
#include <limits>

namespace {

// Group and tap numbers go out as they are; the library refuses, without sending, those that
// the command cannot carry. A null is no number at all and is refused the same way.
pb::long_t wire_number(const pb::nlong& value) {
    return value ? *value : std::numeric_limits<std::int32_t>::min();
}

} // namespace

tap_line::tap_line(const kind& k) : erreur(k.first_erreur), messagetitle(k.title), kind_(k) {}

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

bool tap_line::open() {
    if (comm_id > 0) {
        message("Port already Opened");
        return false;
    }
    if (filename.empty()) {
        message(kind_.file_not_found_before + filename + kind_.file_not_found_after);
        return false;
    }
    if (section.empty()) section = kind_.default_section;
    const serial_settings s = serial_settings::read(filename, section);
    comm_id = vaxel9open2(s.port, s.parity, s.stop_bits, s.code_length, s.baud_rate, s.time_out,
                          kind_.answ);
    if (comm_id <= 0) message(kind_.cannot_open);
    return comm_id > 0;
}

bool tap_line::close() {
    if (comm_id <= 0) {
        message("Port not opened");
        return false;
    }
    erreur = vaxel9close(comm_id);
    if (erreur > 0) {
        comm_id = -1;
        return true;
    }
    message(kind_.cannot_close(erreur));
    return false;
}

bool tap_line::is_opened() const {
    return comm_id > 0;
}

bool tap_line::send_command(const tabulon::tap_data& tap, const pb::nlong& tap_no, pb::long_t stt,
                            pb::long_t cmd) {
    erreur =
        vaxel9settap(comm_id, wire_number(tap.group_no), wire_number(tap_no), stt, cmd, kind_.answ);
    if (erreur < 0) {
        message(kind_.device_error + pb::String(erreur) + ")");
        return false;
    }
    return true;
}

void tap_line::message(const std::string& text) const {
    pb::MessageBox(messagetitle, text);
}
