#pragma once

#include "platform/values.h"

#include <cstddef>
#include <vector>

namespace pb {

// Row numbers of live rows over ids: a Fenwick tree of alive flags, so that numbering a row
// and finding the row of a number cost O(log n) however many rows were deleted before it.
class row_numbering {
  public:
    // Appends an id, live (1) or not (0).
    void push(int alive);
    // Marks an id live (+1) or dead (-1); it must have been the other.
    void add(std::size_t id, int delta);
    void clear();

    long_t prefix(std::size_t count) const { // live ids among the first `count`
        if (none_dead()) return static_cast<long_t>(count);
        long_t s = 0;
        for (std::size_t i = count; i > 0; i -= i & (~i + 1))
            s += tree_[i];
        return s;
    }
    std::size_t select(long_t k) const { // id of the k-th live row, k from 1 to total()
        if (none_dead()) return static_cast<std::size_t>(k - 1);
        std::size_t pos = 0, step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
        for (; step > 0; step /= 2)
            if (pos + step < tree_.size() && tree_[pos + step] < k) {
                pos += step;
                k -= tree_[pos];
            }
        return pos; // 1-based position pos + 1, id pos
    }
    long_t total() const { return total_; }
    std::size_t size() const { return tree_.size() - 1; } // ids, live or not

  private:
    // Until a row dies, a row's number is its id plus one: no walk of the tree is needed.
    bool none_dead() const { return static_cast<std::size_t>(total_) + 1 == tree_.size(); }
    std::vector<long_t> tree_{0};
    long_t total_ = 0;
};

} // namespace pb
