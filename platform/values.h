#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Every field, column, argument and result of the old run time may hold no value.
namespace pb {

using long_t = std::int32_t;
using date = std::chrono::year_month_day;

using nlong = std::optional<long_t>;
using nstring = std::optional<std::string>;
using ndate = std::optional<date>;
using nreal = std::optional<double>;
using tribool = std::optional<bool>;

inline constexpr date default_date{std::chrono::year{1900}, std::chrono::month{1},
                                   std::chrono::day{1}};

// A condition is met only by true; its negation only by false.
inline bool is_true(tribool b) {
    return b.has_value() && *b;
}
inline bool is_false(tribool b) {
    return b.has_value() && !*b;
}

inline tribool operator_not(tribool b) {
    if (!b) return std::nullopt;
    return !*b;
}

// Three-valued logic: false wins an "and", true wins an "or", null otherwise spreads.
inline tribool tri_and(tribool a, tribool b) {
    if (is_false(a) || is_false(b)) return false;
    if (!a || !b) return std::nullopt;
    return true;
}
inline tribool tri_or(tribool a, tribool b) {
    if (is_true(a) || is_true(b)) return true;
    if (!a || !b) return std::nullopt;
    return false;
}

// Comparisons with a null operand are null.
template <class A, class B> tribool equal(const std::optional<A>& a, const std::optional<B>& b) {
    if (!a || !b) return std::nullopt;
    return *a == *b;
}

// A null anywhere in a text join makes the whole text null.
inline nstring join(std::initializer_list<nstring> parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!p) return std::nullopt;
        out += *p;
    }
    return out;
}

// True, false or null: the text contains the code anywhere, exactly as written.
inline tribool contains(const nstring& text, std::string_view code) {
    if (!text) return std::nullopt;
    return text->find(code) != std::string::npos;
}

std::string to_text(const date& d);

} // namespace pb
