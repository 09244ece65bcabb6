#pragma once

#include "platform/row_index.h"
#include "tabulon/tap_data.h"

#include <absl/container/node_hash_map.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tapmanager {

// The main window's tree of inputs apart from what shows it: every node by handle, with its
// record and its children in order, and the handles of each key and of each group, so that no
// question walks the tree. Handles are given from 1 in the order nodes are added and never given
// again; 0 names no node.
class tree_index {
  public:
    using handle = pb::long_t;

    tree_index() = default;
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
    // Every text of the records once, with the number of record fields that hold it: most
    // inputs share their type, states and codes, and an input's two names are often one.
    using text_pool = absl::node_hash_map<std::string, std::size_t>;
    using text = text_pool::value_type*; // null for a null text
    static constexpr std::size_t text_count = 12;
    static constexpr std::size_t number_count = 6;
    struct stored {
        std::array<pb::nlong, number_count> numbers{};
        std::array<text, text_count> texts{};
        pb::ndate last_update;
        bool changed = false;
        bool from_database = false;
    };

    // Siblings are linked both ways and a parent knows its first and last child, so that adding
    // at the end and taking a node out read only its neighbours. A node that is there has its
    // record, which lies apart: handles are never given again, so the slot of a removed node
    // stays, and it stays small. Slot 0 is no node.
    struct node {
        handle parent = 0;
        handle first = 0;
        handle last = 0;
        handle next = 0;
        handle prev = 0;
        std::unique_ptr<stored> record;
    };

    const node* live_node(handle h) const;
    void link(handle parent, handle h);
    void unlink(handle h);
    // Enters the node under its key and group, or takes it out of them.
    void index(handle h, bool enter);
    // The text's place in the pool, not yet counted; null for a null text.
    text share(const pb::nstring& s);
    void release(text t);
    void store(handle h, const tabulon::tap_data& tap);
    void forget(handle h);

    std::vector<node> nodes_{1};
    text_pool texts_;
    handle last_stored_ = 0;
    // The handles of each key, and of each group under {group, 0}.
    pb::row_index by_key_;
    pb::row_index by_group_;
};

} // namespace tapmanager
