/*
 * Answers the questions that forms and the status logic ask about equipment codes, reading the
 * small code tables and the inputs table held by db_adressable. The list getters fill a 1-based
 * pb::array from a whole column or from the rows a condition finds, and return how many positions
 * they wrote. The type tests match text in the record's status, control or equipment type.
 * is_a_valid_tap applies the placement rule through the indexes that add_rule_indexes registers,
 * so add_rule_indexes must run on the inputs table before it; until then the index fields hold -1.
 */
#include "tabulon/db_adressable.h"

#include "platform/conversions.h"
#include "platform/globals.h"
#include "tabulon/dataobjects.h"
#include "tabulon/system_vmx_indexes.h"

namespace tabulon {

namespace {

// The search loop of the code lists: every row that meets the condition, in row order, its
// `column` text stored from position 1 on.
long_t list_by_search(pb::datastore& ds, const pb::condition& c, const std::string& column,
                      pb::array<pb::nstring>& list) {
    long_t n = ds.rowcount();
    long_t count = 0;
    // Each search starts one row past the last hit, so each matching row is listed once. For 6
    // rows where rows 2 and 5 match, list[1] and list[2] get their text and 2 is returned.
    // Positions above the count are not written here.
    for (long_t start = 1; start <= n;) {
        long_t row = ds.find(c, start, n);
        // A result outside 1..n (no match, or an error code) ends the search.
        if (row < 1 || row > n) break;
        list.set(++count, ds.getitemstring(row, column));
        start = row + 1;
    }
    return count;
}

long_t whole_column(pb::datastore& ds, const std::string& column, pb::array<pb::nstring>& list) {
    // The list position equals the row number, and an empty table returns 0.
    long_t n = ds.rowcount();
    for (long_t row = 1; row <= n; ++row)
        list.set(row, ds.getitemstring(row, column));
    return n;
}

pb::condition text_equals(const pb::datastore& ds, const std::string& column,
                          const pb::nstring& value) {
    // The column number is resolved once, when the condition is built, not on each row tested.
    int c = ds.object().column_number(column);
    return [c, value](const pb::row_ref& r) { return pb::equal(r.text(c), value); };
}

pb::condition text_contains(const pb::datastore& ds, const std::string& column,
                            const std::string& code) {
    int c = ds.object().column_number(column);
    return [c, code](const pb::row_ref& r) { return pb::contains(r.text(c), code); };
}

long_t type_list(pb::datastore& ds, const char* code, pb::array<pb::nstring>& list) {
    // The match is by substring, so any type containing the code, such as "kyv08", is listed.
    return list_by_search(ds, text_contains(ds, "equipment_type", code), "equipment_type", list);
}

pb::tribool equals_code(const pb::nstring& field, const char* code) {
    return pb::equal(field, pb::nstring(code));
}

} // namespace

// Registers the index ids used by is_a_valid_tap (group and kyv_group) and the kyv_parent index
// for the neighbour search.
void db_adressable::add_rule_indexes(pb::datastore& ds) {
    namespace ix = system_vmx_indexes;
    group_index_ = ds.add_index({col::sys_group_no}, ix::group());
    kyv_group_index_ = ds.add_index({col::sys_group_no, col::equipment_type}, ix::kyv_group());
    kyv_parent_index_ = ds.add_index(
        {col::parent_kyv_qvr_group_no, col::parent_kyv_qvr_tap_no, col::equipment_type},
        ix::kyv_parent());
}

long_t db_adressable::getcontrolfromequipment(pb::array<pb::nstring>& list,
                                              const pb::nstring& equipment) {
    auto& ds = pb::deref(gds_equipment_control.get(), "gds_equipment_control");
    return list_by_search(ds, text_equals(ds, "equipment_type", equipment), "control_port", list);
}

long_t db_adressable::getstatusfromequipment(pb::array<pb::nstring>& list,
                                             const pb::nstring& equipment) {
    auto& ds = pb::deref(gds_type_status.get(), "gds_type_status");
    return list_by_search(ds, text_equals(ds, "equipment_type", equipment), "status_type", list);
}

long_t db_adressable::getcontrollist(pb::array<pb::nstring>& control_mode) {
    return whole_column(pb::deref(gds_control.get(), "gds_control"), "control_port", control_mode);
}

long_t db_adressable::getstatuslist(pb::array<pb::nstring>& status_type) {
    return whole_column(pb::deref(gds_status.get(), "gds_status"), "status_type", status_type);
}

long_t db_adressable::getequipmenttypelist(pb::array<pb::nstring>& equipment_type,
                                           pb::tribool filtre) {
    auto& ds = pb::deref(gds_equipment.get(), "gds_equipment");
    // Only a true filter limits the list to kyv types; false and unknown both list every type
    // except "root".
    if (pb::is_true(filtre)) return type_list(ds, "kyv", equipment_type);
    auto is_root = text_equals(ds, "equipment_type", std::string("root"));
    return list_by_search(
        ds, [is_root](const pb::row_ref& r) { return pb::operator_not(is_root(r)); },
        "equipment_type", equipment_type);
}

long_t db_adressable::getjextypelist(pb::array<pb::nstring>& list) {
    return type_list(pb::deref(gds_equipment.get(), "gds_equipment"), "jex", list);
}

long_t db_adressable::getkyvtypelist(pb::array<pb::nstring>& list) {
    return type_list(pb::deref(gds_equipment.get(), "gds_equipment"), "kyv", list);
}

long_t db_adressable::getqvmtypelist(pb::array<pb::nstring>& list) {
    return type_list(pb::deref(gds_equipment.get(), "gds_equipment"), "qvm", list);
}

std::string db_adressable::getdefaultcontrol(const tap_data& tap) const {
    // kyv is tested first, so a type containing both kyv and qvm takes the kyv default.
    if (pb::is_true(is_kyv(tap))) return serialport_mode_active ? "RS232" : "FSK";
    if (pb::is_true(is_qvm(tap))) return "FSK";
    if (pb::is_true(is_jex(tap))) return "PASSIVE";
    return "none";
}

std::string db_adressable::getdefaultstatus(const tap_data& tap) const {
    if (pb::is_true(is_kyv(tap))) return "OFF";
    if (pb::is_true(is_qvm(tap))) return "ON";
    if (pb::is_true(is_jex(tap))) return "DISP";
    return "none";
}

// The id is the status row number in gds_status: the first row whose status_type equals the
// record's status, or -1 when the status is null or not found.
long_t db_adressable::getstatusid(const tap_data& tap) {
    auto& ds = pb::deref(gds_status.get(), "gds_status");
    if (!tap.status) return -1;
    long_t n = ds.rowcount();
    for (long_t row = 1; row <= n; ++row)
        if (pb::is_true(pb::equal(ds.getitemstring(row, "status_type"), tap.status))) return row;
    return -1;
}

pb::tribool db_adressable::is_on(const tap_data& tap) const {
    return equals_code(tap.status, "ON");
}
pb::tribool db_adressable::is_off(const tap_data& tap) const {
    return equals_code(tap.status, "OFF");
}
pb::tribool db_adressable::is_att(const tap_data& tap) const {
    return equals_code(tap.status, "ATT");
}
pb::tribool db_adressable::is_fsk(const tap_data& tap) const {
    return equals_code(tap.control, "FSK");
}
pb::tribool db_adressable::is_rs232(const tap_data& tap) const {
    return equals_code(tap.control, "RS232");
}
pb::tribool db_adressable::is_kyv(const tap_data& tap) const {
    return pb::contains(tap.equipment_type, "kyv");
}
pb::tribool db_adressable::is_jex(const tap_data& tap) const {
    return pb::contains(tap.equipment_type, "jex");
}
pb::tribool db_adressable::is_qvm(const tap_data& tap) const {
    return pb::contains(tap.equipment_type, "qvm");
}

long_t db_adressable::kyvsize(const tap_data& tap) const {
    if (!pb::is_true(is_kyv(tap))) return 0;
    const std::string& type = *tap.equipment_type;
    if (type.size() < 4) return 0;
    // The two characters after the first three are read as the size: "kyv08" gives 8 and "kyv8"
    // gives 8, while a type shorter than 4 gives 0.
    return pb::Long(type.substr(3, 2));
}

pb::tribool db_adressable::is_a_valid_tap(const tap_data& tap) {
    auto& ds = system_vmx();
    long_t n = ds.rowcount();

    // At the top of the tree (parent 0, 0), a record with a type other than exactly "jex" is
    // refused.
    if (pb::is_true(pb::equal(tap.parent_group_no, pb::nlong(0))) &&
        pb::is_true(pb::equal(tap.parent_tap_no, pb::nlong(0))) && tap.equipment_type &&
        *tap.equipment_type != "jex")
        return false;

    auto first_of_group = [&](int index) -> long_t {
        // With no group number no row is looked up, so a non-kyv record then passes.
        if (!tap.group_no) return 0;
        long_t row = ds.find_indexed(index, system_vmx_indexes::key(*tap.group_no), 1, n);
        return (row < 1 || row > n) ? 0 : row;
    };

    // A non-kyv input is valid only where the kyv_group index finds no row for its group.
    if (!pb::is_true(is_kyv(tap))) return first_of_group(kyv_group_index_) == 0;

    long_t row = first_of_group(group_index_);
    // An empty group accepts any kyv as its first input.
    if (row == 0) return true;
    tap_data first;
    extracttapdata(row, first);
    if (!pb::is_true(is_kyv(first))) return false;

    // Without tap number or parent the rule cannot be judged, so the answer is unknown.
    if (!tap.tap_no || !tap.parent_group_no || !tap.parent_tap_no) return std::nullopt;
    // The new kyv must share the first row's parent and exact type, and fit its size: under a
    // first row of "kyv08", tap numbers 1 to 8 pass and 9 fails.
    return first.parent_group_no == tap.parent_group_no &&
           first.parent_tap_no == tap.parent_tap_no && first.equipment_type == tap.equipment_type &&
           *tap.tap_no >= 1 && *tap.tap_no <= kyvsize(first);
}

} // namespace tabulon
