#pragma once

#include "platform/datastore.h"

#include <string>

// Index keys of the row set of system_vmx for the searches of the placement rule and of the
// neighbour rule. Rows with a null number in the key stay out: a search never matches a null.
namespace tabulon::system_vmx_indexes {

// "sys_group_no=g"
pb::datastore::key_function group();
// "sys_group_no=g and Pos(equipment_type,'kyv')>0"
pb::datastore::key_function kyv_group();
// "parent_kyv_qvr_group_no=pg and parent_kyv_qvr_tap_no=pt and (Pos(equipment_type,'kyv')>0)"
pb::datastore::key_function kyv_parent();

std::string key(pb::long_t group_no);
std::string key(pb::long_t first, pb::long_t second);

} // namespace tabulon::system_vmx_indexes
