/*
 * Builds the ascending list of live ids as rows are appended, and keeps it sorted as rows die or
 * revive.
 */
#include "platform/row_numbering.h"

namespace pb {

void row_numbering::push(int alive) {
    if (alive) live_.push_back(static_cast<std::uint32_t>(ids_));
    ++ids_;
}

void row_numbering::add(std::size_t id, int delta) {
    const auto at = std::lower_bound(live_.begin(), live_.end(), id);
    const bool live = at != live_.end() && *at == id;
    // A repeated mark, live when already live or dead when already dead, leaves the list
    // unchanged.
    if (delta > 0 && !live)
        live_.insert(at, static_cast<std::uint32_t>(id));
    else if (delta < 0 && live)
        live_.erase(at);
}

void row_numbering::clear() {
    live_.clear();
    ids_ = 0;
}

} // namespace pb
