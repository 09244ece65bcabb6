/*
 * Returns the main frame window held in w_main_frame, through deref with that name.
 */
#include "platform/main_frame.h"

#include "platform/globals.h"
#include "platform/runtime_error.h"

namespace pb {

main_frame& main_window() {
    return deref(w_main_frame, "w_main_frame");
}

} // namespace pb
