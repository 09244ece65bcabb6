#include "app/equipment_menu.h"

// The equipment windows are not in the build yet. Once they are, each function below opens its
// window as the main window opens the settings windows (the window on the stack with the given
// parent, then pb::OpenWithParm for w_addnode, pb::Open for the others), and
// equipment_windows_wired() answers true.
namespace tapmanager {

bool equipment_windows_wired() {
    return false;
}

void open_addnode(QWidget*, pb::long_t) {}

void open_deletenode(QWidget*) {}

void open_config_kyv(QWidget*) {}

} // namespace tapmanager
