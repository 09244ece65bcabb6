#pragma once

#include "tabulon/tap_data.h"

// Sends one input's command on the line that the active mode and the input's control select;
// false when no line applies.
bool cmd_transmit(tabulon::tap_data tap);
