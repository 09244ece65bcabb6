#pragma once

#include "platform/values.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pb {

// Row numbers of live rows over ids: the live ids in ascending order, so that the k-th row is
// one read away and a row's number is a binary search. A death or a revival moves the ids
// behind it, which costs far less than the database round trip that goes with it.
class row_numbering {
  public:
    // Appends an id, live (1) or not (0).
    void push(int alive);
    // Marks an id live (+1) or dead (-1); it must have been the other.
    void add(std::size_t id, int delta);
    void clear();

    long_t prefix(std::size_t count) const { // live ids among the first `count`
        if (none_dead()) return static_cast<long_t>(count);
        return static_cast<long_t>(std::lower_bound(live_.begin(), live_.end(), count) -
                                   live_.begin());
    }
    std::size_t select(long_t k) const { // id of the k-th live row, k from 1 to total()
        return live_[static_cast<std::size_t>(k - 1)];
    }
    long_t total() const { return static_cast<long_t>(live_.size()); }
    std::size_t size() const { return ids_; } // ids, live or not

  private:
    // Until a row dies, a row's number is its id plus one.
    bool none_dead() const { return live_.size() == ids_; }
    std::vector<std::uint32_t> live_;
    std::size_t ids_ = 0;
};

} // namespace pb
