#pragma once

#include "platform/values.h"

// Where the main window opens the equipment windows of equipment/. Their menu items stay
// disabled while equipment_windows_wired() answers false.
namespace tapmanager {

bool equipment_windows_wired();
// w_addnode, opened with list kind x 100 + mode.
void open_addnode(pb::long_t parm);
void open_deletenode();
void open_config_kyv();

} // namespace tapmanager
