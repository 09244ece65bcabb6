/*
 * Clamps a value to 0..255 and writes two digits: 200 gives high 12 and low 8, so "C8".
 */
#include "communication/hexstringof.h"

namespace {

char digit(pb::long_t d) {
    return static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
}

} // namespace

std::string hexstringof(pb::long_t value) {
    if (value > 255) value = 255;
    if (value < 0) value = 0;
    const pb::long_t high = value / 16;
    const pb::long_t low = value - 16 * high;
    return {digit(high), digit(low)};
}
