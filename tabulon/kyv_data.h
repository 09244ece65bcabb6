#pragma once

#include "tabulon/tap_data.h"

namespace tabulon {

// A test point selector with its inputs (group_no, 1) to (group_no, nbr_tap).
struct kyv_data {
    long_t daditem = 0;
    long_t group_no = 0;
    long_t nbr_tap = 0;
    pb::array<tap_data> tap;
};

} // namespace tabulon
