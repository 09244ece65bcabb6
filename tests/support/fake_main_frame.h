#pragma once

#include "main_window_interface/main_frame.h"
#include "tabulon/tap_data.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The main window as the other windows use it: a tree of nodes holding records, a position and
// size that the test sets, and every call written down in order ("insertitem 7 10,3"), events
// and scan-timer restarts included.
class fake_main_frame : public pb::main_frame {
  public:
    struct node {
        pb::long_t parent;
        tabulon::tap_data tap;
    };

    // Puts a node into the tree without writing the call down; 0 is the top of the tree.
    pb::long_t add(pb::long_t parent, const tabulon::tap_data& tap);
    // The node that holds the input, or -1.
    pb::long_t handle_of(pb::nlong group_no, pb::nlong tap_no) const;
    const tabulon::tap_data& tap_at(pb::long_t handle) const { return nodes.at(handle).tap; }
    std::vector<pb::long_t> children_of(pb::long_t parent) const;

    pb::long_t tv_finditem(pb::nlong group_no, pb::nlong tap_no) override;
    pb::long_t tv_insertitem(pb::long_t parent, const tabulon::tap_data& tap) override;
    void tv_settapdata(pb::long_t handle, const tabulon::tap_data& tap) override;
    void tv_gettapdata(pb::long_t handle, tabulon::tap_data& tap) override;
    pb::long_t tv_deletetap(pb::long_t handle, bool childonly) override;
    void tv_expanditem(pb::long_t handle) override;
    void tv_selectitem(pb::long_t handle) override;
    pb::long_t tv_getkyvtap(pb::long_t handle, pb::array<pb::long_t>& handles) override;
    pb::long_t tv_getchildrentapitems(pb::long_t handle, pb::array<pb::long_t>& handles,
                                      bool all) override;

    pb::long_t x_units() const override { return x; }
    pb::long_t y_units() const override { return y; }
    pb::long_t width_units() const override { return width; }
    pb::long_t height_units() const override { return height; }

    void timerstart() override;
    void lv_sequence_updatetreeitem(pb::long_t handle) override;
    void lv_sequence_deletetreeitem(pb::long_t handle) override;
    void tv_treeview_hideunusedgroup(pb::long_t handle) override;
    void tv_treeview_displayunusedgroup(pb::long_t handle) override;
    void tv_treeview_selectionchanged(pb::long_t before, pb::long_t after) override;

    std::map<pb::long_t, node> nodes;
    std::vector<std::string> calls;
    // What tv_deletetap answers; a node is removed only when it answers above 0.
    pb::long_t delete_answer = 1;
    pb::long_t x = 0, y = 0, width = 3000, height = 2500;
    // Runs at each scan-timer restart, once the call is written down.
    std::function<void()> on_timerstart;

  private:
    void remove_children(pb::long_t handle);
    void below(pb::long_t handle, bool all, std::vector<pb::long_t>& found) const;
    pb::long_t next_ = 100;
};
