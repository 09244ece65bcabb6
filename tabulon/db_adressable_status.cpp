/*
 * Changes the status and base status of inputs held in tap_data records, and spreads a switch-on
 * up the tree of inputs. Every setter goes through set_status_field, which changes only records
 * read from the database whose field differs, marks them changed and writes them with settap
 * unless a scan has started. updatetotopstatus walks from an input up through its parents. At each
 * level it calls updateneighbourstatus to switch off ON neighbours, then switches the parent ON.
 * It reports the written records only when its write_action ends with a positive result.
 */
#include "tabulon/db_adressable.h"

#include "platform/globals.h"
#include "tabulon/dataobjects.h"
#include "tabulon/system_vmx_indexes.h"

#include <set>
#include <utility>

namespace tabulon {

namespace {

bool holds(const pb::nstring& field, const char* value) {
    return pb::is_true(pb::equal(field, pb::nstring(value)));
}

} // namespace

// Returns true only when the record came from the database, the caller allows the type, and the
// field is non-null and holds another value. For example, a status of "OFF" set to "ON" marks the
// record changed, stores "ON" and writes it; a null field or an equal value returns false with
// nothing touched.
bool db_adressable::set_status_field(tap_data& tap, pb::nstring tap_data::*field, const char* value,
                                     bool allowed) {
    if (!tap.from_database || !allowed) return false;
    auto& current = tap.*field;
    if (!current || *current == value) return false;
    tap.changed = true;
    current = value;
    // During a scan the record changes in memory only, yet the caller still gets true.
    if (!scanning_started) settap(tap);
    return true;
}

bool db_adressable::set_on(tap_data& tap) {
    return set_status_field(tap, &tap_data::status, "ON",
                            pb::is_true(is_kyv(tap)) || pb::is_true(is_qvm(tap)));
}

bool db_adressable::set_off(tap_data& tap) {
    return set_status_field(tap, &tap_data::status, "OFF",
                            pb::is_true(is_kyv(tap)) || pb::is_true(is_qvm(tap)));
}

// ATT is accepted only where is_qvm is true, while ON and OFF also accept a kyv input.
bool db_adressable::set_att(tap_data& tap) {
    return set_status_field(tap, &tap_data::status, "ATT", pb::is_true(is_qvm(tap)));
}

// The base status lives only in the row, so a change that a scan keeps from being written
// would be lost: during a scan the base status is refused rather than reported as changed.
bool db_adressable::set_base_on(tap_data tap) {
    // The record is taken by value, so only the written row gets the new base status; the caller's
    // record keeps its old one.
    if (scanning_started) return false;
    return set_status_field(tap, &tap_data::base_status, "ON",
                            pb::is_true(is_kyv(tap)) || pb::is_true(is_qvm(tap)));
}

bool db_adressable::set_base_off(tap_data tap) {
    if (scanning_started) return false;
    return set_status_field(tap, &tap_data::base_status, "OFF",
                            pb::is_true(is_kyv(tap)) || pb::is_true(is_qvm(tap)));
}

bool db_adressable::set_base_att(tap_data tap) {
    if (scanning_started) return false;
    return set_status_field(tap, &tap_data::base_status, "ATT", pb::is_true(is_qvm(tap)));
}

// Returns false for a record not from the database or whose status already equals its base status,
// and null when either field is null. Otherwise it copies base_status into status and writes the
// row, even during a scan.
pb::tribool db_adressable::setbackbasestatus(tap_data& tap) {
    if (!tap.from_database) return false;
    if (!tap.status || !tap.base_status) return std::nullopt;
    if (*tap.status == *tap.base_status) return false;
    tap.changed = true;
    tap.status = tap.base_status;
    settap(tap);
    return true;
}

long_t db_adressable::updateneighbourstatus(tap_data tap, pb::array<tap_data>& modified) {
    // Only an ON kyv input has neighbours to switch off; a null answer from is_kyv or is_on is not
    // false, so it goes on.
    if (pb::is_false(is_kyv(tap)) || pb::is_false(is_on(tap))) return 0;
    auto& ds = system_vmx();
    long_t n = ds.rowcount();

    pb::array<tap_data> candidates;
    long_t found = 0;
    if (tap.parent_group_no && tap.parent_tap_no) {
        const auto key = system_vmx_indexes::key(*tap.parent_group_no, *tap.parent_tap_no);
        // Finds every kyv row under the same parent through the parent index, resuming one row
        // after each hit; a result outside 1..n ends the search, and a null parent key gives no
        // candidates.
        for (long_t start = 1; start <= n;) {
            long_t row = ds.find_indexed(kyv_parent_index_, key, start, n);
            if (row < 1 || row > n) break;
            tap_data candidate;
            extracttapdata(row, candidate);
            candidates.set(++found, candidate);
            start = row + 1;
        }
    }

    // All of them OFF or none: a neighbour left ON beside the input breaks the one-ON rule.
    write_action switch_off(*this);
    pb::array<tap_data> written;
    long_t count = 0;
    for (long_t i = 1; i <= found; ++i) {
        auto& candidate = candidates[i];
        // The input itself is skipped; a null number makes tri_and not true, so such a candidate
        // counts as another input.
        bool itself = pb::is_true(pb::tri_and(pb::equal(candidate.group_no, tap.group_no),
                                              pb::equal(candidate.tap_no, tap.tap_no)));
        if (itself || !holds(candidate.status, "ON")) continue;
        candidate.changed = true;
        candidate.status = "OFF";
        // Only candidates that settap reports as written, above 0, are kept for the caller.
        if (settap(candidate) > 0) written.set(++count, candidate);
    }
    // If the write_action ends below 1, nothing is put in modified and 0 is returned, even though
    // candidates were changed.
    if (switch_off.end() < 1) return 0;
    for (long_t i = 1; i <= count; ++i)
        modified.set(i, written[i]);
    return count;
}

long_t db_adressable::updatetotopstatus(tap_data tap, pb::array<tap_data>& modified) {
    write_action walk(*this);
    pb::array<tap_data> written;
    tap_data current = std::move(tap);
    long_t count = 0;
    // Holds each key reached, starting with the input's own, so a parent loop ends the walk
    // instead of cycling.
    std::set<std::pair<pb::nlong, pb::nlong>> visited{{current.group_no, current.tap_no}};
    for (;;) {
        pb::array<tap_data> neighbours;
        long_t switched = updateneighbourstatus(current, neighbours);
        for (long_t i = 1; i <= switched; ++i)
            written.set(++count, neighbours[i]);

        // A parent group of 0 is the root and ends the walk, as for input 1 of a chain whose
        // parent is (0, 0); a null parent group goes on to the checks below.
        if (pb::is_true(pb::equal(current.parent_group_no, pb::nlong(0)))) break;
        std::pair<pb::nlong, pb::nlong> parent{current.parent_group_no, current.parent_tap_no};
        if (visited.count(parent) != 0) break;
        // gettapdata overwrites current with the parent's record, which becomes the next level of
        // the walk; a failed read ends it.
        if (gettapdata(parent.first, parent.second, current) <= 0) break;
        visited.insert(parent);

        bool switchable = pb::is_true(is_qvm(current)) || pb::is_true(is_kyv(current));
        // Only a switchable parent whose status is non-null and not already ON is set and written,
        // whether or not a scan has started.
        if (switchable && current.status && *current.status != "ON") {
            current.changed = true;
            current.status = "ON";
            if (settap(current) > 0) written.set(++count, current);
        }
    }
    // As in updateneighbourstatus, a failed end reports nothing and returns 0.
    if (walk.end() < 1) return 0;
    for (long_t i = 1; i <= count; ++i)
        modified.set(i, written[i]);
    return count;
}

} // namespace tabulon
