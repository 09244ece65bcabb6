/*
 * Reports the rows of a system_vmx row set whose key columns are not exact whole numbers, or whose
 * key repeats another row's key. fault checks one column, as_stored renders a value as it was
 * fetched for the message, and named labels a row by its key and sys_alias1. rows_without_identity
 * checks the four key columns of each row in order and stops at the first fault. It then looks for
 * duplicates among the rows that passed and returns one line per bad row.
 */
#include "tabulon/stored_keys.h"

#include "tabulon/dataobjects.h"

#include <absl/container/flat_hash_map.h>

#include <tuple>
#include <utility>
#include <variant>

namespace tabulon {

namespace {

// What is wrong with one key column of a row, or nothing; a parent may be null, and then
// reads as -1 like the parent of no input.
const char* fault(const pb::datastore& rows, pb::long_t row, int column, bool may_be_null) {
    // A column whose fetched text was kept is never reported as missing; it is always reported as
    // out of range.
    const bool approximate = rows.text_as_fetched(row, column).has_value();
    if (pb::is_null(rows.getitem(row, column)) && !approximate)
        return may_be_null ? nullptr : "has no value";
    // A non-null item that getitemnumber cannot read by the column's name is out of range too;
    // columns count from 1, hence column - 1.
    if (approximate || !rows.getitemnumber(row, rows.object().columns[column - 1].name))
        return "is not a whole number from -2147483648 to 2147483647";
    return nullptr;
}

std::string as_stored(const pb::datastore& rows, pb::long_t row, int column) {
    // The fetched text comes first, so the message shows the stored value rather than a rounded
    // one; any other non-integer item reads NULL.
    if (auto text = rows.text_as_fetched(row, column)) return *text;
    const auto value = rows.getitem(row, column);
    if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
    return "NULL";
}

std::string named(const pb::datastore& rows, pb::long_t row) {
    const auto name = rows.getitemstring(row, "sys_alias1");
    return "(" + as_stored(rows, row, col::sys_group_no) + ", " +
           as_stored(rows, row, col::sys_tap_no) + ") " +
           (name ? "\"" + *name + "\"" : std::string("without a name"));
}

} // namespace

std::string rows_without_identity(const pb::datastore& rows) {
    std::string out;
    // Only the rows whose key is whole: the key index holds the others rounded.
    absl::flat_hash_map<std::pair<std::int64_t, std::int64_t>, pb::long_t> first_with_key;
    first_with_key.reserve(static_cast<std::size_t>(rows.rowcount()));
    for (pb::long_t row = 1; row <= rows.rowcount(); ++row) {
        std::string why;
        // Only the first fault is reported. For example, a row with a null group number and a
        // fractional tap number reads "its group number has no value".
        for (auto [column, what, may_be_null] :
             {std::tuple{col::sys_group_no, "its group number", false},
              {col::sys_tap_no, "its tap number", false},
              {col::parent_kyv_qvr_group_no, "its parent's group number", true},
              {col::parent_kyv_qvr_tap_no, "its parent's tap number", true}})
            if (const char* f = fault(rows, row, column, may_be_null)) {
                why = std::string(what) + " " + f;
                break;
            }
        if (why.empty()) {
            const std::pair key{std::get<std::int64_t>(rows.getitem(row, col::sys_group_no)),
                                std::get<std::int64_t>(rows.getitem(row, col::sys_tap_no))};
            // The first row with a key keeps it, so each later row with the same key names that
            // first row in its message.
            const auto [first, unique] = first_with_key.emplace(key, row);
            if (!unique) why = "another row has the same key: " + named(rows, first->second);
        }
        if (!why.empty()) out += named(rows, row) + ": " + why + "\n";
    }
    return out;
}

} // namespace tabulon
