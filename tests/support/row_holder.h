#pragma once

#include "test_network.h"

#include <string>

namespace testing_support {

// Another session that keeps the program from writing one row of system_vmx while it lives:
// the row alone on the server, the whole file on the embedded database (whose COMMIT cannot
// take the file while another connection reads it).
class row_holder {
  public:
    row_holder(const std::string& connection_string, long g, long t) : session_(connection_string) {
        session_.exec("BEGIN");
        if (current_backend() == backend::sqlite)
            session_.exec("SELECT COUNT(*) FROM system_vmx");
        else
            session_.exec("SELECT * FROM system_vmx WHERE sys_group_no = " + std::to_string(g) +
                          " AND sys_tap_no = " + std::to_string(t) + " FOR UPDATE");
    }
    ~row_holder() { session_.exec("ROLLBACK"); }
    row_holder(const row_holder&) = delete;
    row_holder& operator=(const row_holder&) = delete;

  private:
    sql_session session_;
};

} // namespace testing_support
