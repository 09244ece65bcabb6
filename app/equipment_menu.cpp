#include "app/equipment_menu.h"

#include "app/w_main_frame.h"
#include "equipment/w_addnode.h"
#include "equipment/w_config_kyv.h"
#include "equipment/w_deletenode.h"

namespace tapmanager {

void open_addnode(w_main_frame& frame, pb::long_t parm) {
    frame.switched.clear();
    bool status_change = false;
    {
        w_addnode w(&frame);
        pb::OpenWithParm(w, parm);
        status_change = w.ok_mode == 5;
    }
    // Inserting a selector switches showunconnectedinput on.
    frame.show_unconnected();
    // Only the operator's status change commands the equipment: a status that another mode
    // wrote (an input added over one the tree holds) switches nothing.
    if (status_change)
        frame.send_switch_commands();
    else
        frame.switched.clear();
}

void open_deletenode(w_main_frame& frame) {
    w_deletenode w(&frame);
    pb::Open(w);
}

void open_config_kyv(w_main_frame& frame) {
    w_config_kyv w(&frame);
    pb::Open(w);
}

} // namespace tapmanager
