#include "equipment/w_addnode.h"

#include "main_window_interface/main_frame.h"
#include "platform/conversions.h"
#include "platform/globals.h"
#include "tabulon/db_adressable.h"
#include "tabulon/globals.h"
#include "tabulon/kyv_data.h"

#include <utility>
#include <vector>

// What OK does in each mode: the write to the database and the matching change in the main
// window's tree.

using pb::long_t;
using tabulon::tap_data;

long_t w_addnode::cb_ok_clicked() {
    // Only the modes that take the selected input as the parent may start from the root.
    if (on_root_ && (ok_mode == 3 || ok_mode == 4 || ok_mode == 5 || ok_mode == 7)) {
        show_message("The root of the network cannot be changed");
        return 0;
    }
    if (ok_mode == 7) {
        // The type list offers selectors only, so the edited copy always names one: what counts
        // is what the input is.
        if (pb::is_false(base().is_kyv(tapinfo)) ||
            pb::is_false(base().is_kyv(applicationcurrenttap))) {
            show_message("The input is not a KYV");
            return 0;
        }
    } else if (pb::is_false(base().is_a_valid_tap(tapinfo))) {
        show_message("Invalid Input");
        return 0;
    }

    // The local alias stands in for an empty name only in what OK writes: a window that stays
    // open shows the name as the operator left it.
    const bool unnamed = tapinfo.client_alias == "";
    long_t status = 0;
    switch (ok_mode) {
    case 1:
    case 2:
        sle_alias_defaultalias();
        status = cb_ok_inserttap();
        break;
    case 3:
        sle_alias_defaultalias();
        status = cb_ok_modifytap();
        break;
    case 4:
        sle_alias_defaultalias();
        status = cb_ok_deletetap();
        break;
    case 5:
        sle_alias_defaultalias();
        status = cb_ok_settapstatus();
        break;
    case 6:
        status = cb_ok_insertgroup();
        break;
    case 7:
        status = cb_ok_modifygroup();
        break;
    default:
        show_message("Invalid window setup");
        status = -1;
        break;
    }
    if (status > 0) {
        pb::main_window().tv_selectitem(itemtap);
        Close();
    } else if (unnamed && tapinfo.client_alias != "") {
        tapinfo.client_alias = "";
        sle_alias_displayupdate();
    }
    return 0;
}

long_t w_addnode::cb_ok_inserttap() {
    tapinfo.base_status = tapinfo.status;
    const long_t status = base().inserttap(tapinfo);
    if (status < 1) return 0;
    auto& frame = pb::main_window();
    itemtap = frame.tv_finditem(tapinfo.group_no, tapinfo.tap_no);
    if (tapinfo.parent_group_no == 0 && tapinfo.parent_tap_no == 0) {
        frame.tv_insertitem(0, tapinfo);
        return 1;
    }
    itemparent = frame.tv_finditem(tapinfo.parent_group_no, tapinfo.parent_tap_no);
    if (itemparent < 1) {
        show_message("The parent Input is not in the Tree View");
        return -1;
    }
    if (itemtap > 0) {
        frame.tv_settapdata(itemtap, tapinfo);
    } else {
        frame.tv_insertitem(itemparent, tapinfo);
        frame.tv_expanditem(itemparent);
    }
    return 1;
}

long_t w_addnode::cb_ok_modifytap() {
    const long_t status = base().settap(tapinfo);
    if (status < 1) return 0;
    auto& frame = pb::main_window();
    itemtap = frame.tv_finditem(tapinfo.group_no, tapinfo.tap_no);
    if (itemtap < 1) {
        show_message("The input does not exist");
        return -1;
    }
    frame.tv_settapdata(itemtap, tapinfo);
    frame.lv_sequence_updatetreeitem(itemtap);
    return 1;
}

long_t w_addnode::cb_ok_deletetap() {
    const bool childonly = pb::is_true(base().is_kyv(tapinfo)) ? showunconnectedinput : false;
    auto& frame = pb::main_window();
    pb::array<long_t> below;
    if (childonly && frame.tv_getchildrentapitems(tapinfo.tree_item, below, false) == 0) {
        show_message("Nothing was deleted: while unconnected inputs are shown, a selector input "
                     "stays, only its sub-inputs are deleted, and it has none");
        return 0;
    }
    const long_t status = frame.tv_deletetap(tapinfo.tree_item, childonly);
    if (status < 1) {
        show_message("Unable to delete the INPUT");
        return status;
    }
    frame.lv_sequence_deletetreeitem(tapinfo.tree_item);
    return 1;
}

// The input and the neighbours that it switches OFF are stored together or not at all, and the
// tree shows them once they are.
long_t w_addnode::cb_ok_settapstatus() {
    const bool was_from_database = tapinfo.from_database;
    auto& frame = pb::main_window();
    pb::array<tap_data> updatedtap;
    long_t nbrtap = 0;
    long_t status = 0;
    {
        tabulon::write_action change(base());
        status = base().settap(tapinfo);
        if (status >= 1) {
            itemtap = frame.tv_finditem(tapinfo.group_no, tapinfo.tap_no);
            if (itemtap >= 1) nbrtap = base().updateneighbourstatus(tapinfo, updatedtap);
            status = change.end();
        }
    }
    if (status < 1) {
        tapinfo.changed = true;
        tapinfo.from_database = was_from_database;
        show_message("Unable to set this Input Status");
        return status;
    }
    if (itemtap < 1) {
        show_message("This Input does not exist");
        return itemtap;
    }
    frame.tv_settapdata(itemtap, tapinfo);
    for (long_t i = 1; i <= nbrtap; ++i) {
        itemtap = frame.tv_finditem(updatedtap[i].group_no, updatedtap[i].tap_no);
        if (itemtap >= 1) frame.tv_settapdata(itemtap, updatedtap[i]);
    }
    return 1;
}

long_t w_addnode::cb_ok_insertgroup() {
    auto& frame = pb::main_window();
    const long_t status = frame.tv_finditem(tapinfo.group_no, 0);
    if (status >= 1) {
        show_message("The group #" + pb::String(tapinfo.group_no).value_or("") + " already exist");
        return 0;
    }
    tapinfo.base_status = tapinfo.status;
    if (pb::is_false(base().is_kyv(tapinfo))) return 1;
    const long_t nbrtap = base().kyvsize(tapinfo);

    tabulon::kyv_data kyv;
    kyv.daditem = frame.tv_finditem(tapinfo.parent_group_no, tapinfo.parent_tap_no);
    if (kyv.daditem < 1) {
        show_message("The parent input is not valid");
        return -1;
    }
    const std::string my_alias = tapinfo.client_alias.value_or("");
    kyv.group_no = tapinfo.group_no.value_or(0);
    kyv.nbr_tap = nbrtap;

    tap_data tap = tapinfo;
    tap.changed = false;
    tap.from_database = false;
    tap.tech_detail = "";
    tap.address = "";
    for (long_t i = 1; i <= nbrtap; ++i) {
        tap.tap_no = i;
        tap.local_alias = base().buildlocalalias(tap);
        tap.client_alias = my_alias.empty() ? tap.local_alias : my_alias + pb::String(i);
        kyv.tap.set(i, tap);
    }
    // Every port is stored, or none, before the tree shows them; the first refusal ends it.
    const bool connect = cbx_connect->isChecked();
    pb::array<tap_data> written = kyv.tap;
    if (connect) {
        tabulon::write_action ports(base());
        for (long_t i = 1; i <= kyv.nbr_tap; ++i) {
            written[i].changed = true;
            if (base().inserttap(written[i]) < 1) break;
        }
        if (ports.end() < 1) return 0;
    }
    for (long_t i = 1; i <= kyv.nbr_tap; ++i) {
        const long_t itemno = frame.tv_insertitem(kyv.daditem, kyv.tap[i]);
        if (connect) frame.tv_settapdata(itemno, written[i]);
    }
    frame.tv_expanditem(kyv.daditem);
    showunconnectedinput = true;
    return 1;
}

// The new type and control of every port that has a row are stored together or not at all;
// the tree then shows what is stored, and a refusal leaves it as it was.
long_t w_addnode::cb_ok_modifygroup() {
    if (pb::is_false(base().is_kyv(tapinfo))) return 1;
    auto& frame = pb::main_window();
    const bool showunused = showunconnectedinput;
    if (showunused) frame.tv_treeview_hideunusedgroup(tapinfo.tree_item);
    const long_t nbrtap = base().kyvsize(tapinfo);
    pb::array<long_t> node;
    const long_t nbrnodes = frame.tv_getkyvtap(tapinfo.tree_item, node);
    std::vector<std::pair<long_t, tap_data>> kept;
    std::vector<long_t> dropped;
    tabulon::write_action ports(base());
    for (long_t i = 1; i <= nbrnodes; ++i) {
        tap_data tap;
        frame.tv_gettapdata(node[i], tap);
        if (tap.tap_no && *tap.tap_no > nbrtap && !tap.from_database) {
            dropped.push_back(node[i]);
            continue;
        }
        tap.changed = true;
        tap.control = tapinfo.control;
        tap.equipment_type = tapinfo.equipment_type;
        const pb::nstring name = base().buildlocalalias(tap);
        if (pb::is_true(pb::equal(tap.client_alias, tap.local_alias))) tap.client_alias = name;
        tap.local_alias = name;
        if (tap.from_database && base().settap(tap) < 0) break;
        kept.emplace_back(node[i], tap);
    }
    const long_t status = ports.end();
    if (status >= 1) {
        for (const long_t item : dropped)
            frame.tv_deletetap(item, false);
        for (const auto& [item, tap] : kept) {
            frame.tv_settapdata(item, tap);
            // The sequence list is told the input just rewritten, not the root.
            frame.lv_sequence_updatetreeitem(item);
        }
    }
    if (showunused) frame.tv_treeview_displayunusedgroup(tapinfo.tree_item);
    return status >= 1 ? 1 : 0;
}
