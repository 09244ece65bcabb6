#pragma once

#include "communication/tap_line.h"

// The line to the control unit, which commands selector inputs and Quivera modules by FSK.
class nrvx_dll : public tap_line {
  public:
    nrvx_dll();

    bool set_tap(tabulon::tap_data tap);

    bool debug = false;
};
