#pragma once

#include "platform/row_values.h"

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pb {

// The ids of the rows of one index, by key. Most keys stand for one row: each key's lowest id
// lies in one map, and only the keys that several rows share keep their further ids in another.
class row_index {
  public:
    using id = std::uint32_t;
    static constexpr std::size_t id_limit = std::numeric_limits<id>::max();

    // The lowest id of a key, or nothing when no row has it.
    std::optional<id> front(const index_key& key) const {
        const auto it = front_.find(key);
        if (it == front_.end()) return std::nullopt;
        return it->second;
    }
    // The further ids of a key, in ascending order.
    std::span<const id> rest(const index_key& key) const {
        const auto it = rest_.find(key);
        if (it == rest_.end()) return {};
        return it->second;
    }

    // Adds an id below id_limit to its key; an id already there stays once.
    void add(const index_key& key, id i);
    // Takes an id from its key; an id not there changes nothing.
    void remove(const index_key& key, id i);
    void clear();

  private:
    struct hash {
        std::size_t operator()(const index_key& k) const {
            return absl::Hash<std::pair<std::int64_t, std::int64_t>>{}({k.first, k.second});
        }
    };
    absl::flat_hash_map<index_key, id, hash> front_;
    absl::flat_hash_map<index_key, std::vector<id>, hash> rest_;
};

} // namespace pb
