#pragma once

#include "platform/array.h"
#include "platform/values.h"

namespace tabulon {

using pb::long_t;

// One input. A new record holds no value of its own: flags false, longs 0, strings empty.
struct tap_data {
    bool changed = false;
    bool from_database = false;
    long_t tree_item = 0;
    pb::nlong group_no = 0;
    pb::nlong tap_no = 0;
    pb::nstring tech_detail = "";
    pb::nlong level = 0;
    pb::nlong weight = 0;
    pb::ndate last_update = pb::default_date;
    pb::nstring client_alias = "";
    pb::nstring local_alias = "";
    pb::nstring control = "";
    pb::nstring address = "";
    pb::nstring status = "";
    pb::nlong parent_group_no = 0;
    pb::nlong parent_tap_no = 0;
    pb::nstring equipment_type = "";
    pb::nstring couleur = "";
    pb::nstring base_status = "";
    pb::nstring user_field1 = "";
    pb::nstring user_field2 = "";
    pb::nstring user_field3 = "";

    bool operator==(const tap_data&) const = default;
};

} // namespace tabulon
