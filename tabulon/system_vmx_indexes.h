#pragma once

#include "platform/datastore.h"

// Index keys of the row set of system_vmx for the searches of the tap database. Rows with a
// null number in the key stay out: a search never matches a null.
namespace tabulon::system_vmx_indexes {

// "first=a and second=b" over two whole-number columns, as for the key and the parent key
pb::datastore::key_function number_pair(int first_column, int second_column);
// "sys_group_no=g"
pb::datastore::key_function group();
// "sys_group_no=g and Pos(equipment_type,'kyv')>0"
pb::datastore::key_function kyv_group();
// "parent_kyv_qvr_group_no=pg and parent_kyv_qvr_tap_no=pt and (Pos(equipment_type,'kyv')>0)"
pb::datastore::key_function kyv_parent();

pb::index_key key(pb::long_t group_no);
pb::index_key key(pb::long_t first, pb::long_t second);

} // namespace tabulon::system_vmx_indexes
