/*
 * Turns the rows' key columns into the tree layout in three stages. One pass links each row into a
 * list under its parent's key. A breadth-first walk from the root then places the connected
 * inputs. Two more passes place what the root does not reach as tops of a separate forest. A
 * shared seen set keeps each key to one place across both lists.
 */
#include "app/w_main_frame_network.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace tapmanager {

using pb::long_t;

namespace {

// Group number goes in the high 32 bits and tap number in the low: (2, 5) gives
// 0x0000000200000005, and a null read as -1 becomes 0xFFFFFFFF in its half.
std::uint64_t key_of(long_t group_no, long_t tap_no) {
    return (std::uint64_t{static_cast<std::uint32_t>(group_no)} << 32) |
           static_cast<std::uint32_t>(tap_no);
}

} // namespace

network_layout lay_out_network(const pb::datastore& rows) {
    const long_t count = rows.rowcount();
    const auto size = static_cast<std::size_t>(count) + 1;
    // A key column read as a record has it: a null is -1.
    auto number = [&](long_t row, const char* column) {
        return rows.getitemnumber(row, column).value_or(-1);
    };
    const std::uint64_t root_key = key_of(0, 0);
    // Indexed by row number, 1 to count; slot 0 is unused, and a next_row of 0 ends a list.
    std::vector<std::uint64_t> keys(size), parent_keys(size);
    std::vector<long_t> next_row(size, 0);
    struct row_list {
        long_t first = 0, last = 0;
    };
    std::unordered_map<std::uint64_t, row_list> under;
    under.reserve(size / 4 + 1);
    std::unordered_set<std::uint64_t> stored;
    stored.reserve(size);
    for (long_t row = 1; row <= count; ++row) {
        const auto at = static_cast<std::size_t>(row);
        keys[at] = key_of(number(row, "sys_group_no"), number(row, "sys_tap_no"));
        if (keys[at] == root_key) continue;
        stored.insert(keys[at]);
        parent_keys[at] =
            key_of(number(row, "parent_kyv_qvr_group_no"), number(row, "parent_kyv_qvr_tap_no"));
        // Appends the row to its parent's list in row order: rows 3 then 7 under one parent give
        // first 3, next_row[3] = 7 and last 7.
        auto& list = under[parent_keys[at]];
        (list.last ? next_row[static_cast<std::size_t>(list.last)] : list.first) = row;
        list.last = row;
    }

    network_layout layout;
    std::unordered_set<std::uint64_t> seen{root_key};
    seen.reserve(size);
    // The places below those from `from` on, breadth first, each parent's children in row order.
    auto spread = [&](std::vector<network_layout::place>& places, std::size_t from) {
        // The loop bound is reread as children are pushed, so the list itself serves as the queue;
        // parent_row is copied first because push_back can reallocate.
        for (std::size_t at = from; at < places.size(); ++at) {
            const long_t parent_row = places[at].row;
            auto children =
                under.find(parent_row ? keys[static_cast<std::size_t>(parent_row)] : root_key);
            if (children == under.end()) continue;
            for (long_t row = children->second.first; row;
                 row = next_row[static_cast<std::size_t>(row)])
                if (seen.insert(keys[static_cast<std::size_t>(row)]).second)
                    places.push_back({row, static_cast<long>(at)});
        }
    };
    // The root stands at a place of its own that the list does not keep.
    layout.connected.push_back({0, network_layout::top});
    spread(layout.connected, 0);
    layout.connected.erase(layout.connected.begin());
    // Dropping the root shifts every index down by one, so a child of the root goes from 0 to top
    // (-1).
    for (auto& p : layout.connected)
        --p.parent;

    auto start_apart = [&](long_t row) {
        if (!seen.insert(keys[static_cast<std::size_t>(row)]).second) return;
        layout.apart.push_back({row, network_layout::top});
        spread(layout.apart, layout.apart.size() - 1);
    };
    // Rows whose parent key has no stored row become tops first. Children of the root fail this
    // test too, but they are already seen and return at once.
    for (long_t row = 1; row <= count; ++row) {
        const auto at = static_cast<std::size_t>(row);
        if (keys[at] != root_key && !stored.count(parent_keys[at])) start_apart(row);
    }
    // Any row still unseen becomes a top in row order, and everything it reaches is then marked
    // seen.
    for (long_t row = 1; row <= count; ++row)
        if (keys[static_cast<std::size_t>(row)] != root_key) start_apart(row);
    return layout;
}

} // namespace tapmanager
