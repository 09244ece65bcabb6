#include "platform/key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace {

using pb::index_key;
using pb::key_table;

// The key table against a std::multimap of key to id over random additions, removals, moves
// from key to key and clears: for every key, the same ids in ascending order, none for others.
struct key_run {
    unsigned seed;
    std::size_t ids;
    std::int64_t first_keys;  // keys' first parts from 0 to this, less one
    std::int64_t second_keys; // and second parts
    int operations;
};

const key_run runs[] = {
    {11, 500, 8, 1, 20000},        // a few keys with many ids each
    {12, 3000, 1000000, 1, 20000}, // almost one id per key
    {13, 3000, 40, 40, 30000},     // two-part keys
    {14, 200, 3, 2, 10000},        // few ids moving between few keys
    {15, 20000, 5000, 1, 60000},   // growth past many sizes
};

using oracle = std::multimap<std::pair<std::int64_t, std::int64_t>, key_table::id>;

struct fixture {
    key_table table;
    oracle expected;
    std::vector<std::optional<index_key>> key_of_id;

    auto key_of() const {
        return [this](std::size_t id) { return *key_of_id[id]; };
    }
    void add(std::size_t id, index_key k) {
        table.add(k, id, key_of());
        if (!key_of_id[id]) expected.emplace(std::pair{k.first, k.second}, key_table::id(id));
        key_of_id[id] = k;
    }
    void remove(std::size_t id) {
        const auto k = *key_of_id[id];
        table.remove(k, id, key_of());
        auto [from, to] = expected.equal_range({k.first, k.second});
        for (auto it = from; it != to; ++it)
            if (it->second == id) {
                expected.erase(it);
                break;
            }
        key_of_id[id].reset();
    }
    void check(index_key k) const {
        auto [from, to] = expected.equal_range({k.first, k.second});
        std::vector<key_table::id> ids;
        for (auto it = from; it != to; ++it)
            ids.push_back(it->second);
        std::sort(ids.begin(), ids.end());
        const auto at = table.find(k, key_of());
        if (ids.empty()) {
            ASSERT_EQ(at, key_table::npos) << "key " << k.first << "/" << k.second;
            return;
        }
        ASSERT_NE(at, key_table::npos) << "key " << k.first << "/" << k.second;
        std::vector<key_table::id> found{table.front(at)};
        const auto& rest = table.rest(at);
        found.insert(found.end(), rest.begin(), rest.end());
        ASSERT_EQ(found, ids) << "key " << k.first << "/" << k.second;
    }
};

TEST(KeyTable, AgreesWithAMultimap) {
    for (const auto& run : runs) {
        SCOPED_TRACE("seed " + std::to_string(run.seed));
        std::mt19937 rng(run.seed);
        std::uniform_int_distribution<std::size_t> pick_id(0, run.ids - 1);
        std::uniform_int_distribution<std::int64_t> first(0, run.first_keys - 1);
        std::uniform_int_distribution<std::int64_t> second(0, run.second_keys - 1);
        std::uniform_int_distribution<int> percent(0, 99);
        // Negative and far keys as well as small ones.
        auto random_key = [&] {
            auto f = first(rng);
            return index_key{percent(rng) < 10 ? -f - 1 : f, second(rng)};
        };
        fixture f;
        f.key_of_id.resize(run.ids);
        for (int op = 0; op < run.operations; ++op) {
            const auto id = pick_id(rng);
            const int p = percent(rng);
            if (p == 0 && op % 13 == 0) {
                f.table.clear();
                f.expected.clear();
                f.key_of_id.assign(run.ids, std::nullopt);
            } else if (!f.key_of_id[id]) {
                if (p < 5) {
                    // A row that the key does not hold changes nothing.
                    f.table.remove(random_key(), id, f.key_of());
                } else {
                    f.add(id, random_key());
                }
            } else if (p < 45) {
                f.remove(id);
            } else if (p < 60) {
                f.add(id, *f.key_of_id[id]); // once is enough
            } else {
                f.remove(id);
                f.add(id, random_key());
            }
            if (op % 100 == 0 || op == run.operations - 1) {
                for (int k = 0; k < 30; ++k)
                    f.check(random_key());
                for (std::size_t i = 0; i < run.ids; i += run.ids / 50 + 1)
                    if (f.key_of_id[i]) f.check(*f.key_of_id[i]);
            }
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Every key still held, at the end.
        for (auto it = f.expected.begin(); it != f.expected.end();
             it = f.expected.upper_bound(it->first)) {
            f.check({it->first.first, it->first.second});
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

} // namespace
