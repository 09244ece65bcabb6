/*
 * Implements the run time's conversions between numbers and text. A whole number must be an
 * optional sign followed by digits that fit the target type. A real must be a finite decimal
 * spelling. Any other text gives 0, and the nullable overloads pass null through unchanged.
 */
#include "platform/conversions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pb {

namespace {

std::string trimmed(const std::string& text) {
    const auto* blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    // Text made only of blanks trims to empty, and both parsers read empty text as 0.
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A whole number with an optional sign and nothing else; out of the target's range is not one.
template <class T> T whole_number(const std::string& text) {
    auto t = trimmed(text);
    if (t.empty()) return 0;
    std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    // A lone "+" or "-" has no digits and gives 0.
    if (i == t.size()) return 0;
    for (std::size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') return 0;
    errno = 0;
    long long v = std::strtoll(t.c_str(), nullptr, 10);
    // The range is checked against T, not against long long: "40000" read as an Integer exceeds
    // 32767 and gives 0 rather than a wrapped value.
    if (errno == ERANGE || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        return 0;
    return static_cast<T>(v);
}

} // namespace

std::string String(long_t value) {
    return std::to_string(value);
}

std::string String(double value) {
    // A whole value below 1e15 prints without a decimal point, so 3.0 gives "3". Any other value
    // uses 15 significant digits, so 0.1 gives "0.1" and 1e15 gives "1e+15".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

nstring String(const nlong& value) {
    // A null long stays null rather than becoming "0".
    if (!value) return std::nullopt;
    return String(*value);
}

std::int16_t Integer(const std::string& text) {
    return whole_number<std::int16_t>(text);
}

long_t Long(const std::string& text) {
    return whole_number<long_t>(text);
}

double Real(const std::string& text) {
    auto t = trimmed(text);
    if (t.empty()) return 0;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    // The whole trimmed text must be consumed, so "1.5x" gives 0; "1e400" overflows, sets ERANGE
    // and also gives 0.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return 0;
    // strtod also takes hexadecimal and "inf"/"nan" spellings; the run time does not.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E'))
            return 0;
    return v;
}

std::optional<std::int16_t> Integer(const nstring& text) {
    if (!text) return std::nullopt;
    return Integer(*text);
}

nlong Long(const nstring& text) {
    if (!text) return std::nullopt;
    return Long(*text);
}

nreal Real(const nstring& text) {
    if (!text) return std::nullopt;
    return Real(*text);
}

} // namespace pb
