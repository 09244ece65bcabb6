#pragma once

#include "platform/array.h"
#include "platform/datastore.h"
#include "tabulon/tap_data.h"

#include <memory>
#include <string>

namespace tabulon {

// The tap database: the network's six tables in memory row sets from opendatabase to
// closedatabase, and every query and write on the tree of inputs.
class db_adressable {
  public:
    db_adressable();
    ~db_adressable();
    db_adressable(const db_adressable&) = delete;
    db_adressable& operator=(const db_adressable&) = delete;

    std::unique_ptr<pb::datastore> gds_system_vmx;
    std::unique_ptr<pb::datastore> gds_status;
    std::unique_ptr<pb::datastore> gds_equipment;
    std::unique_ptr<pb::datastore> gds_control;
    std::unique_ptr<pb::datastore> gds_type_status;
    std::unique_ptr<pb::datastore> gds_equipment_control;
    bool db_messageactive = false;
    long_t db_status = 1;
    std::string db_title = "DataBase.";

    // events
    long_t opendatabase();
    long_t closedatabase();
    void messageactive(bool active);
    void messageactivetoggle();
    bool messageactivestatus() const;

    long_t errormanagement(const std::string& function_name);

    // records and names
    void extracttapdata(long_t item_no, tap_data& tap);
    pb::nstring buildlocalalias(const tap_data& tap) const;
    void updatelocalalias(tap_data& tap);

    // reading and writing inputs
    long_t gettapdata(pb::nlong group_no, pb::nlong tap_no, tap_data& tap);
    long_t getchildrentap(pb::nlong dadgroup, pb::nlong dadtap, pb::array<tap_data>& children);
    long_t totaltaps();
    long_t modifytapdata(long_t row, tap_data& tap);
    long_t settap(tap_data& tap);
    long_t inserttap(tap_data& tap);
    long_t deletetap(tap_data& tap);
    long_t movetap(tap_data& from_tap, tap_data& to_tap);

  private:
    pb::datastore& system_vmx();
    long_t find_key(pb::nlong group_no, pb::nlong tap_no);
    // Sends the row set's pending change and commits it, or rolls it back.
    long_t send_write(const std::string& function_name);

    int key_index_ = -1;
    int parent_index_ = -1;
};

// The deployment's database password for an INI file that names none.
std::string default_database_password();

} // namespace tabulon
