/*
 * Records what the line passes in one state object, reached through rs232StubState, and answers
 * with the results stored there, so a test can reset and set it between calls.
 */
#include "tests/communication/rs232_stub.h"

#include <cstring>

namespace {

rs232_stub_state state;

} // namespace

extern "C" {

RS232_STUB_EXPORT rs232_stub_state* rs232StubState() {
    return &state;
}

RS232_STUB_EXPORT int32_t rs232Open(const char*, const char*) {
    return 0;
}

RS232_STUB_EXPORT int32_t rs232Open2(const char* comport, const char* parity, int32_t stop_bits,
                                     int32_t code_length, int32_t baud_rate, int32_t time_out) {
    state.opened = {comport, parity, stop_bits, code_length, baud_rate, time_out};
    return state.open_result;
}

RS232_STUB_EXPORT int32_t rs232Close(int32_t) {
    return state.close_result;
}

RS232_STUB_EXPORT int32_t rs232Send(int32_t, const char*, int32_t length) {
    // Reports length minus send_short_by as sent, so a positive value makes a short transfer.
    return length - state.send_short_by;
}

RS232_STUB_EXPORT int32_t rs232Get(int32_t, char* gmess, int32_t maxlen, int32_t carac_fin) {
    // Copies maxlen bytes from gmess, which must hold that many, writes nothing back and returns
    // 0.
    state.get_buffer.assign(gmess, gmess + maxlen);
    state.get_maxlen = maxlen;
    state.get_carac_fin = carac_fin;
    return 0;
}
}
