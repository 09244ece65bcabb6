#pragma once

#include "platform/array.h"
#include "platform/datastore.h"
#include "tabulon/tap_data.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pb {
class write_transaction;
}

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
    // Besides the database's codes: text_too_long or parent_missing, refused before anything
    // is sent, with a message shown whatever the message switch.
    long_t modifytapdata(long_t row, tap_data& tap);
    static constexpr long_t text_too_long = -4;
    static constexpr long_t parent_missing = -5;
    long_t settap(tap_data& tap);
    long_t inserttap(tap_data& tap);
    long_t deletetap(tap_data& tap);
    // 1 done; -1 the source is not from the database, -2 the target already is; the insert's
    // own result when the new row was not written (nothing changed); -3 when the new row was
    // written but a child kept its old parent or the old row could not be deleted: what was
    // written stays written, and the row set shows what the table holds.
    long_t movetap(tap_data& from_tap, tap_data& to_tap);

    // code lists, defaults and the placement rule
    long_t getcontrolfromequipment(pb::array<pb::nstring>& list, const pb::nstring& equipment);
    long_t getcontrollist(pb::array<pb::nstring>& control_mode);
    long_t getequipmenttypelist(pb::array<pb::nstring>& equipment_type, pb::tribool filtre);
    long_t getjextypelist(pb::array<pb::nstring>& list);
    long_t getkyvtypelist(pb::array<pb::nstring>& list);
    long_t getqvmtypelist(pb::array<pb::nstring>& list);
    long_t getstatusfromequipment(pb::array<pb::nstring>& list, const pb::nstring& equipment);
    long_t getstatuslist(pb::array<pb::nstring>& status_type);
    std::string getdefaultcontrol(const tap_data& tap) const;
    std::string getdefaultstatus(const tap_data& tap) const;
    long_t getstatusid(const tap_data& tap);
    pb::tribool is_on(const tap_data& tap) const;
    pb::tribool is_off(const tap_data& tap) const;
    pb::tribool is_att(const tap_data& tap) const;
    pb::tribool is_fsk(const tap_data& tap) const;
    pb::tribool is_rs232(const tap_data& tap) const;
    pb::tribool is_kyv(const tap_data& tap) const;
    pb::tribool is_jex(const tap_data& tap) const;
    pb::tribool is_qvm(const tap_data& tap) const;
    long_t kyvsize(const tap_data& tap) const;
    pb::tribool is_a_valid_tap(const tap_data& tap);

    // status changes and propagation
    bool set_on(tap_data& tap);
    bool set_off(tap_data& tap);
    bool set_att(tap_data& tap);
    bool set_base_on(tap_data tap);
    bool set_base_off(tap_data tap);
    bool set_base_att(tap_data tap);
    pb::tribool setbackbasestatus(tap_data& tap);
    long_t updateneighbourstatus(tap_data tap, pb::array<tap_data>& modified);
    long_t updatetotopstatus(tap_data tap, pb::array<tap_data>& modified);

  private:
    pb::datastore& system_vmx();
    long_t find_key(pb::nlong group_no, pb::nlong tap_no);
    // Below 0 when a write of these changes to the row must not be sent; it then says why.
    long_t refused_write(pb::datastore& ds, long_t row, const tap_data& stored,
                         const std::vector<std::pair<int, pb::cell>>& changes);
    // Sends the row set's pending change and commits it, or rolls it back; the result code.
    long_t send_write(pb::write_transaction& write, const std::string& function_name);
    // The new row of a move: inserttap of `to_tap` on a copy of the row of `from_tap`, which
    // the database makes from that row, so that every value that the record does not hold
    // exactly is carried as stored.
    long_t insert_copy(const tap_data& from_tap, tap_data& to_tap);

    int key_index_ = -1;
    int parent_index_ = -1;

    // indexes of the placement rule and of the neighbour search
    void add_rule_indexes(pb::datastore& ds);
    int group_index_ = -1;
    int kyv_group_index_ = -1;
    int kyv_parent_index_ = -1;
    // One status setter: `field` of the record becomes `value` where the type allows it.
    bool set_status_field(tap_data& tap, pb::nstring tap_data::*field, const char* value,
                          bool allowed);
};

// The deployment's database password for an INI file that names none.
std::string default_database_password();

} // namespace tabulon
