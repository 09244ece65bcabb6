#pragma once

#include "tabulon/tap_data.h"

// An input as the lines see it; a null field where the text is nullptr.
inline tabulon::tap_data tapInput(const char* type, const char* control, const char* status,
                                  long group = 10, long tap = 3) {
    tabulon::tap_data t;
    const auto text = [](const char* s) { return s ? pb::nstring(s) : pb::nstring(); };
    t.equipment_type = text(type);
    t.control = text(control);
    t.status = text(status);
    t.group_no = group;
    t.tap_no = tap;
    return t;
}
