#pragma once

#include <string>

// A network whose inputs form one chain under the root: input i is (i, 1), the child of
// (i - 1, 1), the first under the root; each a Quivera module "c<i>", ON, by FSK.
inline std::string chain_network(long length) {
    return "INSERT INTO system_vmx (sys_group_no, sys_tap_no, sys_alias1, equipment_type) VALUES "
           "(0, 0, 'Network', 'root');\n"
           "INSERT INTO system_vmx (sys_group_no, sys_tap_no, sys_alias1, sys_alias3, sys_status, "
           "base_status, equipment_type, parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no) WITH "
           "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(length) +
           ") SELECT i, 1, 'c' || i, 'FSK', 'ON', 'ON', 'qvm', i - 1, CASE WHEN i = 1 THEN 0 "
           "ELSE 1 END FROM n;\n";
}
