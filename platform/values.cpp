/*
 * Formats a date as zero-padded year, month and day joined by hyphens, for example 2024-03-07.
 */
#include "platform/values.h"

#include <cstdio>

namespace pb {

std::string to_text(const date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

} // namespace pb
