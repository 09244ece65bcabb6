#pragma once

#include "platform/values.h"

namespace tapmanager {

class w_main_frame;

// The equipment windows, each opened over the main window; each returns when its window has
// closed. w_addnode is opened with list kind x 100 + mode; in "Change Status" the commands of
// the inputs it switched go out once it has closed.
void open_addnode(w_main_frame& frame, pb::long_t parm);
void open_deletenode(w_main_frame& frame);
void open_config_kyv(w_main_frame& frame);

} // namespace tapmanager
