#include "communication/cmd_transmit.h"

#include "communication/globals.h"
#include "platform/globals.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface passes the record by value
bool cmd_transmit(tabulon::tap_data tap) {
    // The database object is asked only by the step that needs it: with neither mode active
    // nothing is consulted.
    if (fsk_mode_active && pb::is_true(pb::deref(gestion_base, "gestion_base").is_fsk(tap)))
        return pb::deref(nrvxport, "nrvxport").set_tap(tap);
    if (serialport_mode_active &&
        pb::is_true(pb::deref(gestion_base, "gestion_base").is_rs232(tap)))
        return pb::deref(kyvport, "kyvport").set_tap(tap);
    return false;
}
