/*
 * Shows the current input's name, group and number for confirmation and, on Yes, deletes it
 * through the main window. The globals applicationcurrenttap and applicationcurrentitem say which
 * input is meant. cb_ok_clicked asks gestion_base whether that input is a selector; if it is, only
 * its sub-inputs go and the node itself stays. The sequence list drops the item before the tree
 * deletes it. Afterwards the current item is cleared when the tree has no top-level items left.
 */
#include "equipment/w_deletenode.h"

#include "equipment/labels.h"
#include "main_window_interface/main_frame.h"
#include "platform/conversions.h"
#include "platform/messagebox.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"
#include "widgets/window_units.h"

using pb::placed;

w_deletenode::w_deletenode(QWidget* parent)
    : pb::window({pb::window_type::response, true, true}, parent),
      st_warning_2(label(0, 133, 1281, 101, "and all SUB-INPUTS", this, 16)),
      st_warning(label(0, 21, 1281, 101, "This will DELETE the INPUT", this, 16)),
      st_reallydelete(
          label(46, 597, 1166, 197, "Do you really want to delete this input?", this, 16)),
      st_tap(label(46, 501, 1166, 77, "Input:  ", this)),
      st_group(label(46, 389, 1166, 77, "Group:  ", this)),
      st_client_alias(label(46, 285, 1166, 77, "Name:  ", this)),
      cb_cancel(placed<QPushButton>(705, 825, 243, 109, "No", this)),
      cb_ok(placed<QPushButton>(298, 825, 243, 109, "Yes", this)) {
    setWindowTitle(QStringLiteral("Delete Input"));
    pb::place(*this, 1070, 485, 1281, 1117);
    // No is the default button, so pressing Enter closes the window without deleting anything.
    set_default_button(cb_cancel);
    pb::tab_order({cb_cancel, cb_ok});
    // Yes runs its handler through pb::run_event under the name "clicked"; No is connected
    // straight to its handler.
    connect(cb_ok, &QPushButton::clicked, this,
            [this] { pb::run_event("clicked", [this] { cb_ok_clicked(); }); });
    connect(cb_cancel, &QPushButton::clicked, this, &w_deletenode::cb_cancel_clicked);
}

void w_deletenode::open_event() {
    // The texts are rebuilt from the current input at every opening and replace the placeholders
    // set in the constructor.
    const tabulon::tap_data tap = applicationcurrenttap;
    show_text(*st_client_alias, pb::join({"Name :  ", tap.client_alias}));
    show_text(*st_group, pb::join({"Group:  ", pb::String(tap.group_no)}));
    show_text(*st_tap, pb::join({"Input:  ", pb::String(tap.tap_no)}));
}

void w_deletenode::cb_ok_clicked() {
    // A true childonly makes tv_deletetap keep this node and remove only what lies below it.
    const bool childonly =
        pb::is_true(pb::deref(gestion_base, "gestion_base").is_kyv(applicationcurrenttap));
    pb::main_frame& frame = pb::main_window();
    // The window says that the input goes: where nothing would, the operator is told why.
    pb::array<pb::long_t> below;
    // For a selector, a sub-input count of zero means there is nothing to delete, so the window
    // closes before the sequence list or the tree is touched.
    if (childonly && frame.tv_getchildrentapitems(applicationcurrentitem, below, false) == 0) {
        pb::MessageBox("Delete Input", "Nothing was deleted: a selector input stays, only its "
                                       "sub-inputs are deleted, and it has none");
        Close();
        return;
    }
    // The sequence list drops its entry for the item before tv_deletetap removes the item from the
    // tree.
    frame.lv_sequence_deletetreeitem(applicationcurrentitem);
    const pb::long_t status = frame.tv_deletetap(applicationcurrentitem, childonly);
    // A status below 1 means failure; the operator is told, and the window still goes on and
    // closes.
    if (status < 1) pb::MessageBox("Delete Input", "Unable to delete the Input");
    if (childonly) {
        const pb::long_t itemno = applicationcurrentitem;
        // The node survived, so its own handle is reported as both the old and the new selection.
        frame.tv_treeview_selectionchanged(itemno, itemno);
    }
    pb::array<pb::long_t> root;
    // Handle 0 with all=true counts the items at the top of the tree; with none left, -1 marks
    // that no item is current.
    const pb::long_t nbrroot = frame.tv_getchildrentapitems(0, root, true);
    if (nbrroot < 1) applicationcurrentitem = -1;
    Close();
}

void w_deletenode::cb_cancel_clicked() {
    Close();
}
