/*
 * Exports the serial-link library's C entry points from a shared library. Each call records its
 * arguments in one process-wide vaxel9_stub_state and returns whatever result the test has stored
 * there. Tests reach that state through vaxel9StubState.
 */
#include "tests/communication/vaxel9_stub.h"

namespace {

vaxel9_stub_state state;

} // namespace

extern "C" {

VAXEL9_STUB_EXPORT vaxel9_stub_state* vaxel9StubState() {
    return &state;
}

VAXEL9_STUB_EXPORT int32_t vaxel9Open2(const char* com, const char* parity, int32_t stpbit,
                                       int32_t cdlength, int32_t brate, int32_t timeout,
                                       int32_t answ) {
    state.tap_opened.push_back({{com, parity, stpbit, cdlength, brate, timeout}, answ});
    // An answ of 1 selects tap_open_result[1], and any other value selects tap_open_result[0].
    return state.tap_open_result[answ == 1 ? 1 : 0];
}

VAXEL9_STUB_EXPORT int32_t vaxel9Close(int32_t) {
    return state.tap_close_result;
}

VAXEL9_STUB_EXPORT int32_t vaxel9SetTap(int32_t handle, int32_t grp, int32_t tap, int32_t stt,
                                        int32_t cmd, int32_t answ) {
    state.commands.push_back({handle, grp, tap, stt, cmd, answ});
    return state.settap_result;
}

VAXEL9_STUB_EXPORT int32_t rs232Open(const char*, const char*) {
    return 0;
}

VAXEL9_STUB_EXPORT int32_t rs232Open2(const char* comport, const char* parity, int32_t stop_bits,
                                      int32_t code_length, int32_t baud_rate, int32_t time_out) {
    state.opened = {comport, parity, stop_bits, code_length, baud_rate, time_out};
    return state.open_result;
}

VAXEL9_STUB_EXPORT int32_t rs232Close(int32_t) {
    return state.close_result;
}

VAXEL9_STUB_EXPORT int32_t rs232Send(int32_t, const char*, int32_t length) {
    // Reports fewer bytes sent than asked: for example, 10 with send_short_by 2 returns 8.
    return length - state.send_short_by;
}

VAXEL9_STUB_EXPORT int32_t rs232Get(int32_t, char* gmess, int32_t maxlen, int32_t carac_fin) {
    // Keeps a copy of the caller's buffer as it was passed, along with the limit and end
    // character.
    state.get_buffer.assign(gmess, gmess + maxlen);
    state.get_maxlen = maxlen;
    state.get_carac_fin = carac_fin;
    return 0;
}
}
