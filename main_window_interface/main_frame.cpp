/*
 * Holds the global pointer to the open main window and an accessor that raises an error instead of
 * returning it while the pointer is null.
 */
#include "main_window_interface/main_frame.h"

#include "platform/runtime_error.h"

pb::main_frame* w_main_frame = nullptr;

namespace pb {

main_frame& main_window() {
    return deref(w_main_frame, "w_main_frame");
}

} // namespace pb
