/*
 * Stands in for the main window in tests. Its tree-view operations do nothing and report nothing
 * found (-1 or 0). Its position and size are fields a test can set, and it counts each scan-timer
 * restart and can run a test's callback then.
 */
#pragma once

#include "frame/main_frame.h"

#include <functional>

// A main window that stands where the tests put it and counts its scan-timer restarts.
class fake_main_frame : public pb::main_frame {
  public:
    pb::long_t tv_finditem(pb::nlong, pb::nlong) override { return -1; }
    pb::long_t tv_insertitem(pb::long_t, const tabulon::tap_data&) override { return -1; }
    void tv_settapdata(pb::long_t, const tabulon::tap_data&) override {}
    void tv_gettapdata(pb::long_t, tabulon::tap_data&) override {}
    pb::long_t tv_deletetap(pb::long_t, bool) override { return -1; }
    void tv_expanditem(pb::long_t) override {}
    void tv_selectitem(pb::long_t) override {}
    pb::long_t tv_getkyvtap(pb::long_t, pb::array<pb::long_t>&) override { return 0; }
    pb::long_t tv_getchildrentapitems(pb::long_t, pb::array<pb::long_t>&, bool) override {
        return 0;
    }

    // Report the fields below, so a test can place the window by assigning them.
    pb::long_t x_units() const override { return x_; }
    pb::long_t y_units() const override { return y_; }
    pb::long_t width_units() const override { return width_; }
    pb::long_t height_units() const override { return height_; }

    // The count is raised before the callback runs, so the callback sees the restart already
    // counted. An empty callback means the restart is only counted.
    void timerstart() override {
        ++timerstarts;
        if (on_timerstart) on_timerstart();
    }

    // Window units; the window defaults to the top-left corner and a size of 3000 by 2500.
    pb::long_t x_ = 0, y_ = 0, width_ = 3000, height_ = 2500;
    int timerstarts = 0;
    std::function<void()> on_timerstart;
};
