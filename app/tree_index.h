#pragma once

#include "platform/key_table.h"
#include "platform/large_allocator.h"
#include "tabulon/tap_data.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tapmanager {

// The main window's tree of inputs apart from what shows it: every node by handle, with its
// record and its children in order, and the handles of each key and of each group, so that no
// question walks the tree. Handles are given from 1 in the order nodes are added and never given
// again; 0 names no node.
// A network of 100,000 inputs must answer as fast as one of 1,000, so what a question touches is
// kept small and together: a node is a few numbers in one array, its children are links between
// nodes (a parent's children are mostly added one after another, so they lie side by side), the
// keys stand in flat tables, and each record lies packed in a place of its own, found from the
// handle alone, two to a cache line: what most records share with many others (their shape) is
// kept once and named.
class tree_index {
  public:
    using handle = pb::long_t;

    tree_index();
    ~tree_index();
    tree_index(const tree_index&) = delete;
    tree_index& operator=(const tree_index&) = delete;

    void reserve(std::size_t nodes);

    // A new last child of `parent`, or a node without parent when `parent` is 0; its handle, or
    // 0 when `parent` names no node. The record's tree_item becomes the handle.
    handle add(handle parent, const tabulon::tap_data& tap);
    // Removes the node with every node under it.
    void remove(handle h);

    bool contains(handle h) const;
    // 0 for a node without parent.
    handle parent(handle h) const;
    // In the order they were added; empty for a handle that names no node.
    std::vector<handle> children(handle h) const;
    bool has_children(handle h) const;
    // The nodes under h in pre-order: its children only, or all of them.
    void below(handle h, bool all, std::vector<handle>& out) const;

    // The record as last stored, its tree_item the handle; nothing changes for no node.
    void record(handle h, tabulon::tap_data& tap) const;
    void set_record(handle h, const tabulon::tap_data& tap);

    // The first node added that has this key and is still there; 0 when none.
    handle find(pb::long_t group_no, pb::long_t tap_no) const;
    // The first node of the group in the same sense.
    handle first_of_group(pb::long_t group_no) const;
    // The nodes of the group, first added first.
    std::vector<handle> group(pb::long_t group_no) const;

  private:
    // Siblings are linked forwards through `next`; a parent knows its first and last child, so
    // that adding at the end reads only the parent. Backwards links, which only taking a node
    // out needs, lie apart in prev_.
    struct node {
        handle parent = 0;
        handle first = 0;
        handle last = 0;
        handle next = 0;
    };
    // The key a node stands under in the tables: a search by key reads only these.
    struct key {
        pb::long_t group_no = 0;
        pb::long_t tap_no = 0;
    };
    static constexpr std::uint8_t has_group = 1, has_key = 2, live = 4, spilled = 8;
    // A record that packs into a slot lies there; a longer one lies in spilled_, and the slot
    // holds where.
    struct alignas(32) slot {
        char bytes[32];
    };

    // The first handle of each key. Most groups are numbered from one tap upwards with few
    // gaps, so such a group keeps its first handles in a run by tap number, found from the group
    // in a small table: a search reads a group entry and a handle, about 5 bytes a key, which stay
    // in the nearest caches at 100,000 inputs where a table holding every key would not. A group
    // whose tap numbers lie too far apart for a run keeps its keys in buckets of one cache line
    // with the key beside each handle; a full bucket passes keys on to the next and counts them,
    // so that a search goes on only past buckets that passed some on. The further handles of a
    // key, which few keys have, lie apart.
    class first_by_key {
      public:
        void reserve(std::size_t keys);
        handle find(pb::long_t group_no, pb::long_t tap_no) const;
        void add(pb::long_t group_no, pb::long_t tap_no, handle h);
        void remove(pb::long_t group_no, pb::long_t tap_no, handle h);

      private:
        static constexpr std::uint32_t free_entry = 0xFFFFFFFF;
        struct group_entry {
            pb::long_t group_no = 0;
            pb::long_t tap_from = 0;       // the tap number of the run's first place
            std::uint32_t span = 0;        // 0: the group's keys stand in the buckets
            std::uint32_t at = free_entry; // where the run starts in runs_
        };
        static constexpr std::size_t width = 5;
        struct alignas(64) bucket {
            pb::long_t group_no[width] = {};
            pb::long_t tap_no[width] = {};
            handle first[width] = {}; // 0: free
            std::uint32_t passed = 0; // keys that belong here or before and stand further on
        };
        static_assert(sizeof(bucket) == 64);
        std::size_t home(pb::long_t group_no, pb::long_t tap_no) const {
            return pb::hash_of({group_no, tap_no}) & (buckets_.size() - 1);
        }
        // The top bits of the group times the golden ratio: groups numbered one after another
        // land apart, mostly each in a place of its own.
        std::size_t group_home(pb::long_t group_no) const {
            return static_cast<std::size_t>(
                (std::uint64_t{static_cast<std::uint32_t>(group_no)} * 0x9E3779B97F4A7C15ull) >>
                group_shift_);
        }
        std::size_t group_at(pb::long_t group_no) const; // npos when the group has no key
        // Where a new entry of the group goes.
        std::size_t free_place(pb::long_t group_no) const;
        // The key's place in its group's run; null when the run does not cover it.
        const handle* run_place(const group_entry& g, pb::long_t tap_no) const {
            const auto off = static_cast<std::uint64_t>(std::int64_t{tap_no} - g.tap_from);
            return off < g.span ? &runs_[g.at + off] : nullptr;
        }
        handle* run_place(const group_entry& g, pb::long_t tap_no) {
            return const_cast<handle*>(std::as_const(*this).run_place(g, tap_no));
        }
        std::size_t add_group(pb::long_t group_no, pb::long_t tap_no);
        void erase_group(std::size_t e);
        void grow_groups();
        // Makes the group's run cover tap_no, which it does not yet, or moves its keys to the
        // buckets when a run that does would stand mostly empty.
        void widen(std::size_t e, pb::long_t tap_no);
        void to_buckets(std::size_t e);
        void drop_run(std::size_t e);
        void compact_runs_if_sparse();
        void compact_runs();

        // The bucket and place of the key, or `width` as place when it is not there.
        std::pair<std::size_t, std::size_t> locate(pb::long_t group_no, pb::long_t tap_no) const;
        handle find_in_buckets(pb::long_t group_no, pb::long_t tap_no) const;
        void insert_in_buckets(pb::long_t group_no, pb::long_t tap_no, handle h);
        void erase_from_buckets(pb::long_t group_no, pb::long_t tap_no, std::size_t at,
                                std::size_t i);
        void put(pb::long_t group_no, pb::long_t tap_no, handle h);
        void grow(std::size_t buckets);

        std::vector<group_entry> groups_;   // a power of two, at most half used
        std::vector<std::uint32_t> counts_; // the keys of each entry's group
        std::size_t groups_used_ = 0;
        unsigned group_shift_ = 64; // 64 less the bits of a place in groups_
        std::vector<handle, pb::large_allocator<handle>> runs_; // 0: no key there
        std::size_t dead_ = 0; // places of runs_ that no group uses
        std::vector<bucket, pb::large_allocator<bucket>> buckets_;    // a power of two
        std::size_t used_ = 0;                                        // at most 4/5 of the places
        std::unordered_map<std::uint64_t, std::vector<handle>> more_; // ascending
    };

    const node* live_node(handle h) const;
    void link(handle parent, handle h);
    void unlink(handle h);
    void index(handle h);
    void unindex(handle h);
    void store(handle h, const tabulon::tap_data& tap);
    std::uint32_t spilled_at(handle h) const;
    std::size_t spilled_size(std::uint32_t at) const;
    void unspill(handle h);
    void compact_if_sparse();
    void compact();

    pb::index_key group_of(std::uint32_t h) const;

    // By handle, slot 0 unused. Each apart, so that a question reads only the bytes per node
    // that it needs and those of many nodes share the cache.
    std::vector<node, pb::large_allocator<node>> nodes_;
    std::vector<handle, pb::large_allocator<handle>> prev_; // 0 for a first child
    std::vector<key, pb::large_allocator<key>> keys_;
    std::vector<std::uint8_t> flags_; // live, has_group, has_key, spilled
    std::vector<slot, pb::large_allocator<slot>> slots_;
    // The records too long for a slot, each after its length in 7-bit groups.
    std::vector<char, pb::large_allocator<char>> spilled_;
    std::size_t dead_bytes_ = 0; // spilled_ bytes that no node reads any more
    std::string packed_;         // the record being stored
    // The shapes that records name, by number from 1: the fields outside a record's own, with
    // its flags, as first stored; and the number of each by its packed fields.
    std::vector<tabulon::tap_data> shapes_;
    std::unordered_map<std::string, std::uint32_t> shape_numbers_;
    std::string shape_key_; // the shape being looked up
    first_by_key by_key_;
    pb::key_table by_group_;
};

} // namespace tapmanager
