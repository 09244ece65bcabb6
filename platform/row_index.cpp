/*
 * Keeps each key's lowest id in front_ and any further ids, ascending and without duplicates, in
 * rest_. A rest_ entry is made only for a second id and is dropped once it empties.
 */
#include "platform/row_index.h"

#include <algorithm>

namespace pb {

void row_index::add(const index_key& key, id i) {
    const auto [front, added] = front_.try_emplace(key, i);
    if (added || front->second == i) return;
    auto& more = rest_[key];
    // A lower id takes the front place, and the old front becomes the first further id, which
    // keeps the list ascending.
    if (i < front->second) {
        more.insert(more.begin(), front->second);
        front->second = i;
    } else if (more.empty() || more.back() < i) {
        // Rows mostly arrive in id order, so most additions go to the end.
        more.push_back(i);
    } else {
        const auto at = std::lower_bound(more.begin(), more.end(), i);
        if (*at != i) more.insert(at, i);
    }
}

void row_index::remove(const index_key& key, id i) {
    const auto front = front_.find(key);
    if (front == front_.end()) return;
    const auto rest = rest_.find(key);
    if (front->second == i) {
        if (rest == rest_.end()) {
            front_.erase(front);
            return;
        }
        auto& more = rest->second;
        // Removing the front promotes the lowest further id: front 3 with rest {5, 9} becomes
        // front 5 with rest {9}.
        front->second = more.front();
        more.erase(more.begin());
    } else {
        if (rest == rest_.end()) return;
        auto& more = rest->second;
        const auto at = std::lower_bound(more.begin(), more.end(), i);
        if (at == more.end() || *at != i) return;
        more.erase(at);
    }
    if (rest->second.empty()) rest_.erase(rest);
}

void row_index::clear() {
    front_.clear();
    rest_.clear();
}

} // namespace pb
