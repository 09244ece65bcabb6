/*
 * A growable array numbered from 1, backed by a std::vector in which index i lives at items_[i-1].
 * set grows the vector to fit, while operator[] checks bounds and throws on indexes 0, below 0 or
 * past the end.
 */
#pragma once

#include "platform/runtime_error.h"
#include "platform/values.h"

#include <string>
#include <vector>

namespace pb {

// An unbounded array numbered from 1: writing behind its end grows it, reading there is an
// object-model error.
template <class T> class array {
  public:
    array() = default;
    array(std::initializer_list<T> items) : items_(items) {}

    // upperbound is the element count, which is also the highest valid index.
    long_t upperbound() const { return static_cast<long_t>(items_.size()); }

    T& operator[](long_t i) {
        check(i);
        return items_[static_cast<std::size_t>(i - 1)];
    }
    const T& operator[](long_t i) const {
        check(i);
        return items_[static_cast<std::size_t>(i - 1)];
    }
    void set(long_t i, T value) {
        if (i < 1) out_of_bounds(i);
        // set(5, v) on a two-element array resizes it to five, leaving indexes 3 and 4 as
        // default-constructed T values.
        if (static_cast<std::size_t>(i) > items_.size()) items_.resize(static_cast<std::size_t>(i));
        items_[static_cast<std::size_t>(i - 1)] = std::move(value);
    }
    bool operator==(const array&) const = default;

  private:
    void check(long_t i) const {
        if (i < 1 || static_cast<std::size_t>(i) > items_.size()) out_of_bounds(i);
    }
    [[noreturn]] void out_of_bounds(long_t i) const {
        throw object_error("Array bounds exceeded: index " + std::to_string(i));
    }
    std::vector<T> items_;
};

} // namespace pb
