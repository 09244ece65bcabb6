#pragma once

#include "communication/tap_line.h"

// The line to the test point selectors commanded directly over RS232.
class kyv_dll : public tap_line {
  public:
    kyv_dll();

    bool set_tap(tabulon::tap_data tap);
};
