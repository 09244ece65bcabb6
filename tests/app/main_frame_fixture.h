/*
 * Fixture that opens the test network's database, installs it as gestion_base, clears the
 * current-item globals and builds the main window. TearDown undoes these steps in reverse. Helpers
 * find tree items by group and tap number, read their tap data and list their children. Others
 * count system_vmx rows over the network's own SQL connection and give the selected handle, and
 * row writes an INSERT statement for seeding a network.
 */
#pragma once

#include "app/w_main_frame.h"
#include "platform/globals.h"
#include "tabulon/globals.h"
#include "test_network.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace testing_support;
using pb::long_t;
using tabulon::tap_data;

// The main window over a fresh network of the test's own (the demo network when none given).
class MainFrame : public ::testing::Test {
  protected:
    // With no data, net is the demo network.
    explicit MainFrame(const std::optional<std::string>& data = std::nullopt) : net(data) {}

    void SetUp() override {
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        gestion_base = &db;
        // Reset here because an earlier test may have left a current item or a running scan
        // behind.
        applicationcurrenttap = tap_data{};
        applicationcurrentitem = 0;
        scanning_started = false;
        frame = std::make_unique<tapmanager::w_main_frame>();
    }
    void TearDown() override {
        // The window goes before gestion_base is cleared and the database closed.
        frame.reset();
        gestion_base = nullptr;
        scanning_started = false;
        db.closedatabase();
    }

    long_t item(long g, long t) { return frame->tv_finditem(g, t); }
    tap_data data(long_t handle) {
        tap_data tap;
        // A value tv_gettapdata cannot produce as-is, so a read that filled nothing still shows
        // "untouched".
        tap.client_alias = "untouched";
        frame->tv_gettapdata(handle, tap);
        return tap;
    }
    std::vector<long_t> children(long_t handle, bool all) {
        pb::array<long_t> handles;
        long_t n = frame->tv_getchildrentapitems(handle, handles, all);
        std::vector<long_t> out;
        // The array counts from 1, so for n = 3 the loop reads handles[1] to handles[3].
        for (long_t i = 1; i <= n; ++i)
            out.push_back(handles[i]);
        return out;
    }
    std::vector<std::pair<long, long>> keys(const std::vector<long_t>& handles) {
        std::vector<std::pair<long, long>> out;
        for (long_t h : handles) {
            auto tap = data(h);
            // A missing group or tap number becomes -1.
            out.emplace_back(tap.group_no.value_or(-1), tap.tap_no.value_or(-1));
        }
        return out;
    }
    std::string rows(const std::string& where) {
        // "?" when the query gives no value, which never equals a count.
        return net.sql().value("SELECT COUNT(*) FROM system_vmx WHERE " + where).value_or("?");
    }
    long_t selected() {
        auto* item = frame->tv_treeview->currentItem();
        // Each tree item keeps its handle under Qt::UserRole in column 0. With no current item,
        // the result is 0.
        return item ? static_cast<long_t>(item->data(0, Qt::UserRole).toLongLong()) : 0;
    }

    test_network net;
    tabulon::db_adressable db;
    std::unique_ptr<tapmanager::w_main_frame> frame;
};

// For example, row(20, 5, "port", 10, 3) inserts group 20, tap 5, alias 'n20_5', with the type
// quoted and parent group 10, tap 3.
inline std::string row(long g, long t, const std::string& type, long pg, long pt) {
    return "INSERT INTO system_vmx (sys_group_no, sys_tap_no, sys_alias1, equipment_type, "
           "parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no) VALUES (" +
           std::to_string(g) + ", " + std::to_string(t) + ", 'n" + std::to_string(g) + "_" +
           std::to_string(t) + "', '" + type + "', " + std::to_string(pg) + ", " +
           std::to_string(pt) + ");\n";
}
