#pragma once

#include "tabulon/tap_data.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tapmanager {

// The main window's tree of inputs apart from what shows it: every node by handle, with its
// record and its children in order, and the handles of each key and of each group, so that no
// question walks the tree. Handles are given from 1 in the order nodes are added and never given
// again; 0 names no node. A record is kept packed: a network holds many inputs that nobody looks
// at.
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
    const std::vector<handle>& children(handle h) const;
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
    struct node {
        handle parent = 0;
        bool live = false;
        pb::nlong group_no;
        pb::nlong tap_no;
        std::vector<handle> children;
        std::unique_ptr<std::byte[]> record;
    };

    // The handles of one key or of one group in order, the first apart: most keys have one.
    struct handles {
        handle first = 0;
        std::vector<handle> more;
        void insert(handle h);
        void erase(handle h);
    };

    const node* live_node(handle h) const;
    void index(handle h, const node& n);
    void unindex(handle h, const node& n);

    std::vector<node> nodes_; // by handle; slot 0 unused
    std::unordered_map<std::uint64_t, handles> by_key_;
    std::unordered_map<pb::long_t, handles> by_group_;
};

} // namespace tapmanager
