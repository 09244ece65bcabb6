#pragma once

#include "platform/array.h"
#include "platform/values.h"
#include "tabulon/tap_data.h"

// What the libraries need of the main program's frame window; the main program implements it and
// sets the global w_main_frame while its window is open. Handles of tree nodes are longs.
namespace pb {

class main_frame {
  public:
    virtual ~main_frame() = default;

    virtual long_t tv_finditem(nlong group_no, nlong tap_no) = 0;
    virtual long_t tv_insertitem(long_t parent, const tabulon::tap_data& tap) = 0;
    virtual void tv_settapdata(long_t handle, const tabulon::tap_data& tap) = 0;
    virtual void tv_gettapdata(long_t handle, tabulon::tap_data& tap) = 0;
    virtual long_t tv_deletetap(long_t handle, bool childonly) = 0;
    virtual void tv_expanditem(long_t handle) = 0;
    virtual void tv_selectitem(long_t handle) = 0;
    virtual long_t tv_getkyvtap(long_t handle, array<long_t>& handles) = 0;
    virtual long_t tv_getchildrentapitems(long_t handle, array<long_t>& handles, bool all) = 0;

    // Position and size in window units.
    virtual long_t x_units() const = 0;
    virtual long_t y_units() const = 0;
    virtual long_t width_units() const = 0;
    virtual long_t height_units() const = 0;

    // Events: one without a script does nothing and the caller goes on.
    virtual void timerstart() {}
    virtual void lv_sequence_updatetreeitem(long_t) {}
    virtual void lv_sequence_deletetreeitem(long_t) {}
    virtual void tv_treeview_hideunusedgroup(long_t) {}
    virtual void tv_treeview_displayunusedgroup(long_t) {}
    virtual void tv_treeview_selectionchanged(long_t, long_t) {}
};

// The main window, or an object-model error when none is open.
main_frame& main_window();

} // namespace pb

// The open main window; none while it is not open (reach it through pb::main_window()).
extern pb::main_frame* w_main_frame;
