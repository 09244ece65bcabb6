#include "app/equipment_menu.h"

// The equipment windows are not in the build yet: each function below opens its window once it
// is, as the settings windows are opened (a window on the stack, pb::Open or pb::OpenWithParm),
// and equipment_windows_wired() then answers true.
namespace tapmanager {

bool equipment_windows_wired() {
    return false;
}

void open_addnode(pb::long_t) {}

void open_deletenode() {}

void open_config_kyv() {}

} // namespace tapmanager
