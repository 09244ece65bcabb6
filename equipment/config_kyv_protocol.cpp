/*
 * Carries out the configuration-port transactions over rs232port and builds the image written to a
 * selector. Each transaction sends a three-byte header through send_header, checks the acknowledge
 * byte at buffer position 1 after each step, and stops at the first refusal. configuration_image
 * packs the group base and four module triplets into five register writes of at most four bytes
 * each.
 */
#include "equipment/config_kyv_protocol.h"

#include "platform/runtime_error.h"

#include <algorithm>

namespace {

constexpr pb::long_t acknowledge = 0xFF;
constexpr pb::long_t command_slave = 0xEE;
constexpr pb::long_t begin_write = 0x09;
constexpr pb::long_t end_write = 0x22;
constexpr pb::long_t reset_slave = 0xEF;
constexpr pb::long_t reset_address = 0x08;

// Goes through unsigned char so that values from 128 to 255 keep their bit pattern in the char.
char byte(pb::long_t value) {
    return static_cast<char>(static_cast<unsigned char>(value));
}

bool is_acknowledge(char c) {
    return static_cast<unsigned char>(c) == acknowledge;
}

} // namespace

bool config_kyv_protocol::is_opened() const {
    return pb::deref(rs232port.get(), "rs232port").is_opened();
}

void config_kyv_protocol::send_header(pb::array<char>& buffer, pb::long_t slv, pb::long_t adr,
                                      pb::long_t& nmess) {
    slv = std::clamp<pb::long_t>(slv, 0, 255);
    adr = std::clamp<pb::long_t>(adr, 0, 255);
    // The clamped count goes back to the caller, which then sends or awaits exactly that many data
    // bytes: a request for 6 becomes 4.
    nmess = std::clamp<pb::long_t>(nmess, 0, 4);
    buffer.set(1, byte(slv));
    buffer.set(2, byte(adr));
    buffer.set(3, byte(nmess));
    rs232port->send(buffer, 3);
}

// Only the stored byte counts: a blank left in place means nothing came within the time-out.
bool config_kyv_protocol::acknowledged(pb::array<char>& buffer) {
    rs232port->receive(buffer, acknowledge, 1);
    return is_acknowledge(buffer[1]);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface passes the bytes by value
pb::long_t config_kyv_protocol::ecrit(pb::long_t slv, pb::long_t adr, pb::array<char> mess,
                                      pb::long_t nmess) {
    if (!is_opened()) return 0;
    pb::array<char> buffer;
    send_header(buffer, slv, adr, nmess);
    if (!acknowledged(buffer)) return -1;
    rs232port->send(mess, nmess);
    if (!acknowledged(buffer)) return -2;
    return 1;
}

pb::long_t config_kyv_protocol::lit(pb::long_t slv, pb::long_t adr, pb::array<char>& mess,
                                    pb::long_t nmess) {
    if (!is_opened()) return 0;
    pb::array<char> buffer;
    send_header(buffer, slv, adr, nmess);
    // The reply is framed as acknowledge, nmess data bytes, acknowledge: with nmess 4, positions 1
    // and 6 hold the acknowledges and 2 to 5 the data.
    rs232port->receive(buffer, acknowledge, nmess + 2);
    if (!is_acknowledge(buffer[1])) return -1;
    if (!is_acknowledge(buffer[nmess + 2])) return -2;
    // mess is filled only when both acknowledges arrived.
    for (pb::long_t i = 1; i <= nmess; ++i)
        mess.set(i, buffer[i + 1]);
    return 1;
}

// The begin-write and end-write commands: a header with count 1, then one data byte 0x00.
pb::long_t config_kyv_protocol::command(pb::long_t slv, pb::long_t adr) {
    pb::array<char> buffer;
    pb::long_t count = 1;
    send_header(buffer, slv, adr, count);
    if (!acknowledged(buffer)) return -1;
    buffer.set(1, 0);
    rs232port->send(buffer, 1);
    if (!acknowledged(buffer)) return -1;
    return 1;
}

pb::long_t config_kyv_protocol::debutdecriture() {
    if (!is_opened()) return 0;
    return command(command_slave, begin_write);
}

pb::long_t config_kyv_protocol::findecriture() {
    if (!is_opened()) return 0;
    // End of write is followed by a reset; -1 means the end command was refused, -2 the reset.
    if (command(command_slave, end_write) < 0) return -1;
    return reset() < 0 ? -2 : 1;
}

// The count byte says 1, yet no data byte follows.
pb::long_t config_kyv_protocol::reset() {
    if (!is_opened()) return 0;
    pb::array<char> buffer;
    pb::long_t count = 1;
    send_header(buffer, reset_slave, reset_address, count);
    return acknowledged(buffer) ? 1 : -1;
}

std::array<register_write, 5> configuration_image(pb::long_t group_no, pb::long_t fonction_type,
                                                  pb::long_t baud_rate, pb::long_t time_out,
                                                  pb::long_t nbr_kyv, pb::long_t tier) {
    pb::long_t zuntype[5], zuntier[5], zunfrst[5];
    for (int i = 1; i <= 4; ++i) {
        zuntype[i] = 0;
        // Only positions 1 to 4 are used. Every module first gets type 0 and the tier base (tier -
        // 1) * 16, so tier 2 gives 16.
        zuntier[i] = (tier - 1) * 16;
        zunfrst[i] = 0;
    }
    // Only the first nbr_kyv modules, at most four, are typed, each starting 16 above the last; an
    // nbr_kyv of 0 or less types none.
    for (int i = 1; i <= std::min<pb::long_t>(nbr_kyv, 4); ++i) {
        zuntype[i] = 0x26;
        zunfrst[i] = (i - 1) * 16;
    }
    // The group base (group_no - 1) * 4 is split into two bytes: group 100 gives 396, so msb 1 and
    // lsb 140.
    const pb::long_t value = (group_no - 1) * 4;
    const pb::long_t msb = value / 256;
    const pb::long_t lsb = value - msb * 256;
    // The twelve module bytes run across registers 0x14, 0x18 and 0x1C four at a time; the
    // time-out is divided by 5 in whole numbers, so 500 and 502 both give 100.
    return {{
        {0x00, {lsb, msb, 0x30, 0x00}},
        {0x09, {fonction_type, baud_rate, time_out / 5}},
        {0x14, {zuntype[1], zuntier[1], zunfrst[1], zuntype[2]}},
        {0x18, {zuntier[2], zunfrst[2], zuntype[3], zuntier[3]}},
        {0x1C, {zunfrst[3], zuntype[4], zuntier[4], zunfrst[4]}},
    }};
}
