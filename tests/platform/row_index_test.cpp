#include "platform/row_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace {

using pb::index_key;
using id = std::uint32_t;

// The table of ids by key: `ids` lists a key's ids in ascending order.
struct library_maps {
    pb::row_index table;

    template <class KeyOf> void add(index_key k, id i, KeyOf) { table.add(k, i); }
    template <class KeyOf> void remove(index_key k, id i, KeyOf) { table.remove(k, i); }
    template <class KeyOf> std::vector<id> ids(index_key k, KeyOf) const {
        std::vector<id> found;
        if (auto front = table.front(k)) {
            found.push_back(*front);
            const auto rest = table.rest(k);
            found.insert(found.end(), rest.begin(), rest.end());
        }
        return found;
    }
    void clear() { table.clear(); }
};

// The table against a std::multimap of key to id over random additions, removals, moves from
// key to key and clears: for every key, the same ids in ascending order, none for others.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): a table, in the order it reads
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

using oracle = std::multimap<std::pair<std::int64_t, std::int64_t>, id>;

template <class Table> struct fixture {
    Table table;
    oracle expected;
    std::vector<std::optional<index_key>> key_of_id;

    auto key_of() const {
        return [this](std::size_t i) { return *key_of_id[i]; };
    }
    void add(std::size_t i, index_key k) {
        table.add(k, static_cast<id>(i), key_of());
        if (!key_of_id[i]) expected.emplace(std::pair{k.first, k.second}, static_cast<id>(i));
        key_of_id[i] = k;
    }
    void remove(std::size_t i) {
        const auto k = *key_of_id[i];
        table.remove(k, static_cast<id>(i), key_of());
        auto [from, to] = expected.equal_range({k.first, k.second});
        for (auto it = from; it != to; ++it)
            if (it->second == i) {
                expected.erase(it);
                break;
            }
        key_of_id[i].reset();
    }
    void check(index_key k) const {
        auto [from, to] = expected.equal_range({k.first, k.second});
        std::vector<id> ids;
        for (auto it = from; it != to; ++it)
            ids.push_back(it->second);
        std::sort(ids.begin(), ids.end());
        ASSERT_EQ(table.ids(k, key_of()), ids) << "key " << k.first << "/" << k.second;
    }
};

template <class Table> class IdsByKey : public ::testing::Test {};
using tables = ::testing::Types<library_maps>;
TYPED_TEST_SUITE(IdsByKey, tables);

TYPED_TEST(IdsByKey, AgreeWithAMultimap) {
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
        fixture<TypeParam> f;
        f.key_of_id.resize(run.ids);
        for (int op = 0; op < run.operations; ++op) {
            const auto i = pick_id(rng);
            const int p = percent(rng);
            if (p == 0 && op % 13 == 0) {
                f.table.clear();
                f.expected.clear();
                f.key_of_id.assign(run.ids, std::nullopt);
            } else if (!f.key_of_id[i]) {
                if (p < 5) {
                    // A row that the key does not hold changes nothing.
                    f.table.remove(random_key(), static_cast<id>(i), f.key_of());
                } else {
                    f.add(i, random_key());
                }
            } else if (p < 45) {
                f.remove(i);
            } else if (p < 60) {
                f.add(i, *f.key_of_id[i]); // once is enough
            } else {
                f.remove(i);
                f.add(i, random_key());
            }
            if (op % 100 == 0 || op == run.operations - 1) {
                for (int k = 0; k < 30; ++k)
                    f.check(random_key());
                for (std::size_t at = 0; at < run.ids; at += run.ids / 50 + 1)
                    if (f.key_of_id[at]) f.check(*f.key_of_id[at]);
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
