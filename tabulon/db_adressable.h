#pragma once

#include "platform/array.h"
#include "platform/datastore.h"
#include "tabulon/tap_data.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pb {
class database_wait;
class write_transaction;
} // namespace pb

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
    // 1 done; -1 the source is not from the database, -2 the target already is; otherwise the
    // result of the write that failed: the new row, the children and the old row are stored
    // together or not at all, and then both records are as they were given.
    long_t movetap(tap_data& from_tap, tap_data& to_tap);

    // One operator action that writes several rows, as one transaction. From begin_action to
    // end_action each write changes the rows in memory and is checked as always, answering as
    // if it were stored; end_action sends them all and commits them, or takes every one back
    // (memory then shows what the table holds) and answers the failure. A write refused inside
    // the action fails all of it. Actions nest; only the outermost sends. write_action holds
    // one for a scope.
    void begin_action();
    long_t end_action(const std::string& function_name);
    void abandon_action();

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
    // Inside the write's transaction: whether every input that the pending change places under
    // a parent still finds its parent in the table; the first one missing is kept in `missing`.
    bool parents_stored(std::optional<std::pair<pb::nlong, pb::nlong>>& missing);
    void fail_action(long_t code);
    long_t refuse_missing_parent(const pb::nlong& group, const pb::nlong& tap);

    int action_depth_ = 0;
    long_t action_result_ = 1; // the first failure inside the open action
    std::unique_ptr<pb::database_wait> action_wait_;
    // The keys of the inputs that the pending change places under a parent.
    std::vector<std::pair<long_t, long_t>> parent_checks_;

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

// One action of db_adressable for the scope that holds it: left without end, whatever it wrote
// is taken back.
class write_action {
  public:
    explicit write_action(db_adressable& db) : db_(db) { db_.begin_action(); }
    ~write_action() {
        if (!ended_) db_.abandon_action();
    }
    write_action(const write_action&) = delete;
    write_action& operator=(const write_action&) = delete;

    long_t end(const std::string& function_name = "ModifyTapData") {
        ended_ = true;
        return db_.end_action(function_name);
    }

  private:
    db_adressable& db_;
    bool ended_ = false;
};

// The deployment's database password for an INI file that names none.
std::string default_database_password();

} // namespace tabulon
