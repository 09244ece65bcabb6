#pragma once

#include "platform/large_allocator.h"
#include "platform/row_values.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pb {

inline std::uint64_t hash_of(const index_key& k) {
    auto h = static_cast<std::uint64_t>(k.first) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(k.second) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// The ids of one index by key, open-addressed with linear probing. A probe reads 8 bytes: part
// of the key's hash and its first id; the key itself is not stored but taken from that first
// row, which the search reads next anyway, so that a table of 100,000 keys stays small enough
// for the processor's caches. The full hash and the further ids of a key lie apart.
// `key_of` gives the key that an id stands under now: an id's key changes only while it is out
// of the table.
class key_table {
  public:
    using id = std::uint32_t;
    static constexpr id unused = 0xFFFFFFFF;
    static constexpr id emptied = 0xFFFFFFFE; // a key whose rows all left; skipped, then dropped
    static constexpr std::size_t id_limit = emptied;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Where a key stands, or npos.
    template <class KeyOf> std::size_t find(const index_key& key, KeyOf key_of) const {
        if (probes_.empty()) return npos;
        const auto h = hash_of(key);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
            const auto& p = probes_[i];
            if (p.front == unused) return npos;
            if (p.front != emptied && p.tag == tag && key_of(p.front) == key) return i;
        }
    }
    // The lowest id of the key at `at`, and the others in ascending order.
    id front(std::size_t at) const { return probes_[at].front; }
    const std::vector<id>& rest(std::size_t at) const {
        auto r = details_[at].rest;
        return r ? rests_[r - 1] : none_;
    }

    // Adds an id below id_limit to its key; an id already there stays once.
    template <class KeyOf> void add(const index_key& key, std::size_t row_id, KeyOf key_of) {
        if ((used_ + 1) * 4 > probes_.size() * 3) grow();
        const auto h = hash_of(key);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        const auto i = static_cast<id>(row_id);
        std::size_t free = npos;
        for (std::size_t at = h & mask();; at = (at + 1) & mask()) {
            const auto& p = probes_[at];
            if (p.front == unused) {
                if (free == npos) {
                    free = at;
                    ++used_;
                }
                probes_[free] = {tag, i};
                details_[free] = {h, 0};
                return;
            }
            if (p.front == emptied) {
                if (free == npos) free = at;
            } else if (p.tag == tag && key_of(p.front) == key) {
                return add_to(at, i);
            }
        }
    }

    // Takes an id from its key; an id not there changes nothing.
    template <class KeyOf> void remove(const index_key& key, std::size_t row_id, KeyOf key_of) {
        const auto at = find(key, key_of);
        if (at == npos) return;
        auto& p = probes_[at];
        auto& r = details_[at].rest;
        const auto i = static_cast<id>(row_id);
        if (p.front == i) {
            if (!r) {
                p.front = emptied;
                return;
            }
            auto& more = rests_[r - 1];
            p.front = more.front();
            more.erase(more.begin());
        } else if (r) {
            auto& more = rests_[r - 1];
            auto it = std::lower_bound(more.begin(), more.end(), i);
            if (it != more.end() && *it == i) more.erase(it);
        }
        if (r && rests_[r - 1].empty()) release_rest(r);
    }

    void clear();

  private:
    struct probe {
        std::uint32_t tag = 0;
        id front = unused;
    };
    struct detail {
        std::uint64_t hash = 0;
        std::uint32_t rest = 0; // the further ids are rests_[rest - 1], in ascending order
    };

    std::size_t mask() const { return probes_.size() - 1; }
    void add_to(std::size_t at, id i);
    void release_rest(std::uint32_t& r);
    void grow();

    std::vector<probe, large_allocator<probe>> probes_;    // a power of two, at most 3/4 used
    std::vector<detail, large_allocator<detail>> details_; // beside the probes, by position
    std::size_t used_ = 0;
    std::vector<std::vector<id>> rests_;
    std::vector<std::uint32_t> free_rests_;
    static inline const std::vector<id> none_{};
};

} // namespace pb
