/*
 * Drives a plain serial line through entries of the vaxel9 library, bound by name when they are
 * first called. Settings come from section "ZUN KO" of inifile, and the line opens through
 * rs232Open2. bytes_of and the copy-back in rs232get move bytes between the 1-based
 * pb::array<char> and the library's 0-based buffers. With debug set, settings and every send and
 * receive are shown in a message box, the data as a hex dump.
 */
#include "communication/rs232_dll.h"

#include "communication/hexstringof.h"
#include "communication/serial_settings.h"
#include "platform/conversions.h"
#include "platform/globals.h"
#include "vaxel9/vaxel9.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const char* const settings_section = "ZUN KO";

std::string cannot_close(pb::long_t) {
    return "Cannot close the Serial Port";
}

// A char array read as text ends at its first null character.
std::string text_of(const pb::array<char>& message) {
    std::string text;
    // Elements start at index 1; reading stops at the upper bound when there is no null character.
    for (pb::long_t i = 1; i <= message.upperbound() && message[i] != '\0'; ++i)
        text += message[i];
    return text;
}

// Bytes beyond the array's end read as nulls, so a count larger than the array never reads
// outside it.
std::string dump(const pb::array<char>& message, pb::long_t count) {
    // For example, "AB" with count 3 gives "AB: 3" and then "41 42 00 ", with a line break after
    // every 16 bytes.
    std::string text = text_of(message) + ": " + pb::String(count) + "\n";
    for (pb::long_t i = 1; i <= count; ++i) {
        const char c = i <= message.upperbound() ? message[i] : '\0';
        // The cast keeps bytes of 0x80 and above from turning negative, which hexstringof would
        // clamp to 00.
        text += hexstringof(static_cast<unsigned char>(c)) + " ";
        if (i % 16 == 0) text += "\n";
    }
    return text;
}

std::vector<char> bytes_of(const pb::array<char>& message, std::size_t size) {
    std::vector<char> bytes(size, '\0');
    // The buffer starts all nulls and takes at most upperbound elements: size 5 over a 3-element
    // array gives 3 bytes and then 2 nulls.
    const auto n = std::min(size, static_cast<std::size_t>(message.upperbound()));
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = message[static_cast<pb::long_t>(i + 1)];
    return bytes;
}

} // namespace

rs232_dll::rs232_dll()
    : line_handle("KYV Configuration", 0, "Cannot open the Serial Port\nPlease, check the cable",
                  cannot_close) {}

pb::long_t rs232_dll::timer() {
    // Only raises the delay flag; the answer is always 0.
    delay = true;
    return 0;
}

pb::long_t rs232_dll::rs232open(const std::string& fname, const std::string& section) {
    return vaxel9_.entry<decltype(::rs232Open)>("rs232Open")(fname.c_str(), section.c_str());
}

pb::long_t rs232_dll::rs232close(pb::long_t idcomdev) {
    return vaxel9_.entry<decltype(::rs232Close)>("rs232Close")(idcomdev);
}

pb::long_t rs232_dll::rs232get(pb::long_t idcomdev, pb::array<char>& gmess, pb::long_t maxlen,
                               pb::long_t carac_fin) {
    auto* get = vaxel9_.entry<decltype(::rs232Get)>("rs232Get");
    // Room for maxlen bytes whatever the array holds; what the library does not write keeps the
    // caller's value.
    std::vector<char> bytes =
        bytes_of(gmess, static_cast<std::size_t>(std::max(gmess.upperbound(), maxlen)));
    // The library's count may be negative or larger than maxlen; only the first min(n, maxlen)
    // bytes are copied back, and none when n is 0 or less.
    const pb::long_t n = get(idcomdev, bytes.data(), maxlen, carac_fin);
    for (pb::long_t i = 1; i <= std::min<pb::long_t>(n, maxlen); ++i)
        gmess.set(i, bytes[static_cast<std::size_t>(i - 1)]);
    return n;
}

pb::long_t rs232_dll::rs232send(pb::long_t idcomdev, const pb::array<char>& smess,
                                pb::long_t length) {
    auto* send = vaxel9_.entry<decltype(::rs232Send)>("rs232Send");
    // A negative length gives an empty buffer, while the length itself still goes to the library
    // unchanged.
    const std::vector<char> bytes = bytes_of(smess, static_cast<std::size_t>(std::max(length, 0)));
    return send(idcomdev, bytes.data(), length);
}

pb::long_t rs232_dll::rs232open2(const std::string& port_name, const std::string& parity,
                                 pb::long_t stop_bits, pb::long_t code_length, pb::long_t baud_rate,
                                 pb::long_t time_out) {
    return vaxel9_.entry<decltype(::rs232Open2)>("rs232Open2")(
        port_name.c_str(), parity.c_str(), stop_bits, code_length, baud_rate, time_out);
}

// Returns the comport field inherited from line_handle, not the port name the line was opened
// with.
pb::long_t rs232_dll::comportused() const {
    return comport;
}

std::optional<serial_settings> rs232_dll::settings() {
    const serial_settings s = serial_settings::read(inifile, settings_section);
    // This line never refuses: a value is always returned, so open always goes on to the library.
    if (debug) message("baud Rate:  " + pb::String(s.baud_rate));
    return s;
}

pb::long_t rs232_dll::open_port(const serial_settings& s) {
    return rs232open2(s.port, s.parity, s.stop_bits, s.code_length, s.baud_rate, s.time_out);
}

pb::long_t rs232_dll::close_port(pb::long_t handle) {
    return rs232close(handle);
}

bool rs232_dll::send(const pb::array<char>& themess, pb::long_t length) {
    if (debug) message(dump(themess, length));
    // A send counts as done only when the library reports exactly length bytes sent.
    return rs232send(comm_id, themess, length) == length;
}

pb::long_t rs232_dll::receive(pb::array<char>& themess, pb::long_t end_car, pb::long_t nbr_car) {
    // The first nbr_car positions are blanked first, so any of them that the library does not fill
    // come back as spaces.
    for (pb::long_t i = 1; i <= nbr_car; ++i)
        themess.set(i, ' ');
    const pb::long_t n = rs232get(comm_id, themess, nbr_car, end_car);
    if (debug) message(dump(themess, n));
    return n;
}
