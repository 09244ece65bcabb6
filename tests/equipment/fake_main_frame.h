#pragma once

#include "frame/main_frame.h"
#include "tabulon/tap_data.h"

#include <string>
#include <vector>

// A main window that records the calls made on it, in order, and answers as the test sets it.
class FakeMainFrame : public pb::main_frame {
  public:
    // The comma operator records the call first and then returns -1 as the found handle.
    pb::long_t tv_finditem(pb::nlong, pb::nlong) override { return note("tv_finditem"), -1; }
    pb::long_t tv_insertitem(pb::long_t, const tabulon::tap_data&) override {
        return note("tv_insertitem"), -1;
    }
    void tv_settapdata(pb::long_t, const tabulon::tap_data&) override { note("tv_settapdata"); }
    void tv_gettapdata(pb::long_t, tabulon::tap_data&) override { note("tv_gettapdata"); }
    // Records the handle and whether only children go, e.g. "tv_deletetap 42 childonly", then
    // answers with delete_result.
    pb::long_t tv_deletetap(pb::long_t handle, bool childonly) override {
        note("tv_deletetap " + std::to_string(handle) + (childonly ? " childonly" : " all"));
        return delete_result;
    }
    void tv_expanditem(pb::long_t) override { note("tv_expanditem"); }
    void tv_selectitem(pb::long_t) override { note("tv_selectitem"); }
    pb::long_t tv_getkyvtap(pb::long_t, pb::array<pb::long_t>&) override {
        return note("tv_getkyvtap"), 0;
    }
    // Fills positions 1 to root_children with handles 101, 102 and so on, and returns their count.
    // With the default of 2 that is handles[1]=101, handles[2]=102, returning 2.
    pb::long_t tv_getchildrentapitems(pb::long_t handle, pb::array<pb::long_t>& handles,
                                      bool all) override {
        note("tv_getchildrentapitems " + std::to_string(handle) + (all ? " true" : " false"));
        for (pb::long_t i = 1; i <= root_children; ++i)
            handles.set(i, 100 + i);
        return root_children;
    }
    pb::long_t x_units() const override { return 0; }
    pb::long_t y_units() const override { return 0; }
    // The size is fixed at 3000 by 2000 units at origin 0,0.
    pb::long_t width_units() const override { return 3000; }
    pb::long_t height_units() const override { return 2000; }
    void lv_sequence_deletetreeitem(pb::long_t handle) override {
        note("deletetreeitem " + std::to_string(handle));
    }
    void tv_treeview_selectionchanged(pb::long_t before, pb::long_t after) override {
        note("selectionchanged " + std::to_string(before) + " " + std::to_string(after));
    }

    // The recorded calls in the order they came, for tests to compare whole.
    std::vector<std::string> calls;
    pb::long_t delete_result = 1;
    pb::long_t root_children = 2;

  private:
    void note(const std::string& call) { calls.push_back(call); }
};
