/*
 * Raises the object-model error for a null object, and shows a caught error as a stop-sign message
 * box that names its event.
 */
#include "platform/runtime_error.h"

#include "platform/messagebox.h"

namespace pb {

void null_object(const std::string& what) {
    throw object_error("Null object reference: " + what);
}

void report(const object_error& e, const std::string& event_name) {
    MessageBox("Application Execution Error",
               "Error in " + event_name + ":\n" + std::string(e.what()), icon::stopsign);
}

} // namespace pb
