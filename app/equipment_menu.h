#pragma once

#include "platform/values.h"

class QWidget;

// Where the main window opens the equipment windows of equipment/. Their menu items stay
// disabled while equipment_windows_wired() answers false.
namespace tapmanager {

bool equipment_windows_wired();
// Each opens its window over the main window (parent) and returns when it has closed.
// w_addnode is opened with list kind x 100 + mode.
void open_addnode(QWidget* parent, pb::long_t parm);
void open_deletenode(QWidget* parent);
void open_config_kyv(QWidget* parent);

} // namespace tapmanager
