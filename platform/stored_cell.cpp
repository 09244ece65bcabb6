/*
 * Converts a stored_cell to and from the cell variant, checking number, text and date in turn, and
 * keeps texts over 15 bytes on the heap.
 */
#include "platform/stored_cell.h"

namespace pb {

cell stored_cell::value() const {
    if (auto n = whole()) return *n;
    if (auto t = text()) return std::string(*t);
    if (auto d = day()) return *d;
    return {};
}

void stored_cell::assign(const cell& value) {
    if (auto n = std::get_if<std::int64_t>(&value))
        set_number(*n);
    else if (auto s = std::get_if<std::string>(&value))
        set_text(*s);
    else if (auto d = std::get_if<date>(&value))
        set_date(*d);
    else
        set_null();
}

// The new string's pointer is copied into bytes_; release deletes it.
void stored_cell::set_long_text(std::string_view t) {
    auto* s = new std::string(t);
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the bytes hold the pointer itself
    std::memcpy(bytes_, &s, sizeof s);
    kind_ = long_text_kind;
}

} // namespace pb
