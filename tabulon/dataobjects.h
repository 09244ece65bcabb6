#pragma once

#include "platform/datastore.h"

namespace tabulon {

// The six DataWindow objects: every column of their table, in the table's order.
const pb::dataobject& d_system_vmx();
const pb::dataobject& d_equipment();
const pb::dataobject& d_control();
const pb::dataobject& d_status();
const pb::dataobject& d_type_status();
const pb::dataobject& d_equipment_control();

// Column positions of d_system_vmx, by which rows are written.
namespace col {
enum : int {
    sys_group_no = 1,
    sys_tap_no,
    sys_tech_detail,
    sys_level,
    sys_weight,
    sys_up_date,
    sys_alias1,
    sys_alias2,
    sys_alias3,
    sys_address,
    sys_status,
    equipment_type,
    couleur,
    parent_kyv_qvr_group_no,
    parent_kyv_qvr_tap_no,
    base_status,
    user_field1,
    user_field2,
    user_field3,
};
} // namespace col

} // namespace tabulon
