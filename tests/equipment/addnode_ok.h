/*
 * Helpers shared by the OK-button tests: ok clicks OK and runs posted events, h formats a tree
 * handle as it appears in the recorded tree calls, calls_starting counts calls by prefix, and
 * addnode_ok can add a group that exists in the tree only.
 */
#pragma once

#include "addnode_fixture.h"

#include "platform/globals.h"

#include <algorithm>
#include <string>
#include <vector>

using strings = std::vector<std::string>;
using tabulon::tap_data;

inline std::string h(pb::long_t handle) {
    return std::to_string(handle);
}

inline void ok(w_addnode& w) {
    w.cb_ok->click();
    run_posted();
}

inline long calls_starting(const strings& calls, const std::string& start) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& c) { return c.rfind(start, 0) == 0; });
}

class addnode_ok : public addnode_test {
  protected:
    // The selector group 40 under the module (3,1), shown in the tree but not in the database.
    void add_unconnected_group() {
        tap_data tap;
        tap.group_no = 40;
        tap.parent_group_no = 3;
        tap.parent_tap_no = 1;
        tap.equipment_type = "kyv16";
        tap.control = "FSK";
        tap.status = "OFF";
        // Two ports are enough for the group to exist in the tree.
        for (pb::long_t i = 1; i <= 2; ++i) {
            tap.tap_no = i;
            tap.local_alias = tap.client_alias = "kyv16@40_" + std::to_string(i);
            tree.add(tree.handle_of(3, 1), tap);
        }
    }
};
