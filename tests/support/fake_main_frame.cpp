/*
 * Stands in for the main window by writing each call into `calls` as one line of text, in order,
 * and keeping a tree of nodes in `nodes`, keyed by handle, with each node pointing at its parent.
 * Most tv_ methods both record their call and read or change that tree. The other event methods
 * only record. add, handle_of and children_of let a test build and inspect the tree without
 * recording anything. Each lookup scans the map in ascending handle order, so when several nodes
 * match, the lowest handle comes first.
 */
#include "fake_main_frame.h"

using pb::long_t;
using tabulon::tap_data;

namespace {

// An empty value prints as "null", so a call with no tap number reads "finditem 5,null".
std::string number(const pb::nlong& n) {
    return n ? std::to_string(*n) : "null";
}

std::string key(pb::nlong g, pb::nlong t) {
    return number(g) + "," + number(t);
}

std::string key_text(const tap_data& tap) {
    return key(tap.group_no, tap.tap_no);
}

} // namespace

long_t fake_main_frame::add(long_t parent, const tap_data& tap) {
    // Handles count up from next_ (100), so the first node added gets 100, the next 101. None of
    // them can be 0, which stands for the top of the tree.
    const long_t handle = next_++;
    nodes[handle] = {parent, tap};
    return handle;
}

long_t fake_main_frame::handle_of(pb::nlong group_no, pb::nlong tap_no) const {
    for (const auto& [handle, n] : nodes)
        if (n.tap.group_no == group_no && n.tap.tap_no == tap_no) return handle;
    return -1;
}

std::vector<long_t> fake_main_frame::children_of(long_t parent) const {
    std::vector<long_t> out;
    for (const auto& [handle, n] : nodes)
        if (n.parent == parent) out.push_back(handle);
    return out;
}

long_t fake_main_frame::tv_finditem(pb::nlong group_no, pb::nlong tap_no) {
    calls.push_back("finditem " + key(group_no, tap_no));
    // handle_of answers -1 when nothing matches, and real handles start at 100, so `h > 0` holds
    // exactly when an exact match exists.
    if (const long_t h = handle_of(group_no, tap_no); h > 0) return h;
    // With tap number 0 and no exact match, the node with the lowest handle in that group answers.
    // For example, with 100 holding (5,2) and 101 holding (5,1), finditem 5,0 answers 100.
    if (tap_no == 0)
        for (const auto& [handle, n] : nodes)
            if (n.tap.group_no == group_no) return handle;
    return -1;
}

long_t fake_main_frame::tv_insertitem(long_t parent, const tap_data& tap) {
    calls.push_back("insertitem " + std::to_string(parent) + " " + key_text(tap));
    return add(parent, tap);
}

void fake_main_frame::tv_settapdata(long_t handle, const tap_data& tap) {
    calls.push_back("settapdata " + std::to_string(handle) + " " + key_text(tap));
    if (auto it = nodes.find(handle); it != nodes.end()) it->second.tap = tap;
}

void fake_main_frame::tv_gettapdata(long_t handle, tap_data& tap) {
    calls.push_back("gettapdata " + std::to_string(handle));
    if (auto it = nodes.find(handle); it != nodes.end()) tap = it->second.tap;
}

long_t fake_main_frame::tv_deletetap(long_t handle, bool childonly) {
    calls.push_back("deletetap " + std::to_string(handle) + (childonly ? " childonly" : ""));
    // With delete_answer at 0 or below, the call is still recorded and answered, but the tree
    // stays as it was.
    if (delete_answer > 0) {
        remove_children(handle);
        // With childonly, the node keeps its place and only its descendants go.
        if (!childonly) nodes.erase(handle);
    }
    return delete_answer;
}

void fake_main_frame::remove_children(long_t handle) {
    // children_of returns a copy, so erasing nodes inside the loop does not disturb it. Each
    // grandchild is removed before its own parent.
    for (long_t child : children_of(handle)) {
        remove_children(child);
        nodes.erase(child);
    }
}

void fake_main_frame::tv_expanditem(long_t handle) {
    calls.push_back("expand " + std::to_string(handle));
}

void fake_main_frame::tv_selectitem(long_t handle) {
    calls.push_back("select " + std::to_string(handle));
}

// The inputs of the node's selector: its group under its parent.
long_t fake_main_frame::tv_getkyvtap(long_t handle, pb::array<long_t>& handles) {
    calls.push_back("getkyvtap " + std::to_string(handle));
    const auto it = nodes.find(handle);
    // An unknown handle answers 0 and leaves `handles` as it was.
    if (it == nodes.end()) return 0;
    long_t count = 0;
    // The node itself meets the test, so a known node always counts at least 1. Entries are set
    // from index 1 upward, in handle order.
    for (const auto& [h, n] : nodes)
        if (n.parent == it->second.parent && n.tap.group_no == it->second.tap.group_no)
            handles.set(++count, h);
    return count;
}

// The nodes under the node: its children, or with `all` every node below it, parents first.
long_t fake_main_frame::tv_getchildrentapitems(long_t handle, pb::array<long_t>& handles,
                                               bool all) {
    calls.push_back("getchildrentapitems " + std::to_string(handle) + (all ? " all" : ""));
    std::vector<long_t> found;
    below(handle, all, found);
    long_t count = 0;
    // Entries are set from index 1 upward. `below` adds each child just before its own
    // descendants.
    for (long_t h : found)
        handles.set(++count, h);
    return count;
}

void fake_main_frame::below(long_t handle, bool all, std::vector<long_t>& found) const {
    for (long_t child : children_of(handle)) {
        found.push_back(child);
        if (all) below(child, all, found);
    }
}

void fake_main_frame::timerstart() {
    calls.push_back("timerstart");
    // The hook runs after the call has been recorded, so it already sees "timerstart" in `calls`.
    if (on_timerstart) on_timerstart();
}

void fake_main_frame::lv_sequence_updatetreeitem(long_t handle) {
    calls.push_back("updatetreeitem " + std::to_string(handle));
}

void fake_main_frame::lv_sequence_deletetreeitem(long_t handle) {
    calls.push_back("deletetreeitem " + std::to_string(handle));
}

void fake_main_frame::tv_treeview_hideunusedgroup(long_t handle) {
    calls.push_back("hideunusedgroup " + std::to_string(handle));
}

void fake_main_frame::tv_treeview_displayunusedgroup(long_t handle) {
    calls.push_back("displayunusedgroup " + std::to_string(handle));
}

void fake_main_frame::tv_treeview_selectionchanged(long_t before, long_t after) {
    calls.push_back("selectionchanged " + std::to_string(before) + " " + std::to_string(after));
}
