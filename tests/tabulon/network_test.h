#pragma once

#include "platform/conversions.h"
#include "platform/globals.h"
#include "tabulon/db_adressable.h"
#include "test_network.h"

#include <gtest/gtest.h>

// An open tap database on a fresh network of the current back end.
class OpenNetwork : public ::testing::Test {
  protected:
    explicit OpenNetwork(const std::optional<std::string>& data = std::nullopt) : net(data) {}
    void SetUp() override { ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText; }
    void TearDown() override { db.closedatabase(); }

    tabulon::tap_data read(long g, long t) {
        tabulon::tap_data tap;
        EXPECT_EQ(db.gettapdata(g, t, tap), 1) << g << "," << t;
        return tap;
    }
    // What the table itself holds in one column of one input.
    std::optional<std::string> stored(const std::string& column, long g, long t) {
        return net.sql().value("SELECT " + column + " FROM system_vmx WHERE sys_group_no = " +
                               std::to_string(g) + " AND sys_tap_no = " + std::to_string(t));
    }
    std::string count(const std::string& where = "1=1") {
        return net.sql().value("SELECT COUNT(*) FROM system_vmx WHERE " + where).value_or("?");
    }

    testing_support::test_network net;
    tabulon::db_adressable db;
};

// A row of system_vmx for a test's own network, every column named.
inline std::string input_row(const std::string& g, const std::string& t, const std::string& type,
                             const std::string& status, const std::string& pg,
                             const std::string& pt, const std::string& alias = "NULL") {
    return "INSERT INTO system_vmx (sys_group_no, sys_tap_no, sys_alias1, sys_status, "
           "equipment_type, parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no) VALUES (" +
           g + ", " + t + ", " + alias + ", " + status + ", " + type + ", " + pg + ", " + pt +
           ");\n";
}

using table_rows = std::vector<std::vector<std::optional<std::string>>>;

namespace tabulon {

// Every row as the row set shows it.
inline std::vector<tap_data> rows_in_memory(db_adressable& db) {
    std::vector<tap_data> out;
    for (pb::long_t r = 1; r <= db.gds_system_vmx->rowcount(); ++r)
        db.extracttapdata(r, out.emplace_back());
    return out;
}

// A new input of the type qvm under (1, 2), marked changed, for the insert tests.
inline tap_data new_input(long g, long t) {
    tap_data tap;
    tap.group_no = g;
    tap.tap_no = t;
    tap.equipment_type = "qvm";
    tap.status = "ON";
    tap.control = "FSK";
    tap.parent_group_no = 1;
    tap.parent_tap_no = 2;
    tap.changed = true;
    return tap;
}

} // namespace tabulon
