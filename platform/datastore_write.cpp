/*
 * Writes a row set's pending changes to its table and settles memory afterwards. update sends
 * copies first, then deletes, then the other inserts and updates, each built from a row's current
 * cells, its as-read cells and the database's text of values held only approximately; resetupdate
 * then clears the pending marks. reread_pending reads each pending row back by key and either
 * keeps the changes, or undoes them and takes the table's rows instead.
 */
#include "platform/datastore.h"

#include "platform/datastore_storage.h"
#include "platform/row_numbering.h"
#include "platform/row_statements.h"
#include "platform/runtime_error.h"
#include "platform/stored_cell.h"

#include <algorithm>

namespace pb {

namespace {

// Embedded databases find a row by the text as read, all others by typed values.
comparison compared(const transaction& t) {
    return t.embedded() ? comparison::as_read_text : comparison::typed;
}

} // namespace

// The row is found by its as-read cells and fetched text, not by its current cells.
bool datastore::send_delete(std::size_t id) {
    auto s = delete_statement(object_, as_read(id), fetched_of(id), compared(*trans_));
    return run_one_row(*trans_, s);
}

// A copy is written from its source's as-read values plus its own changed columns; a new row with
// no source is inserted whole.
bool datastore::send_insert(std::size_t id) {
    const auto& from = slots_[id].copy_of;
    auto s = from ? copy_statement(object_, cells_of(id), slots_[id].changed_columns,
                                   as_read(*from), fetched_of(*from), compared(*trans_))
                  : insert_statement(object_, cells_of(id));
    return run_one_row(*trans_, s);
}

bool datastore::send_update(std::size_t id) {
    auto s = update_statement(object_, cells_of(id), as_read(id), slots_[id].changed_columns,
                              fetched_of(id), compared(*trans_));
    return run_one_row(*trans_, s);
}

// Stops at the first statement that fails and returns -1, leaving later ones unsent and every
// pending mark in place; 1 means all were sent.
long_t datastore::update(bool reset_flags) {
    auto& t = deref(trans_, "transaction object of " + object_.name);
    if (!t.connected()) {
        t.set_error("Transaction not connected");
        return -1;
    }
    database_wait wait;
    // A row copied from another is made while its source is still there, as read: before the
    // deletes, which may take the source away in the same write (a move).
    const auto copied = [this](std::size_t id) {
        return slots_[id].alive && slots_[id].is_new && slots_[id].copy_of;
    };
    for (auto id : pending_)
        if (copied(id) && !send_insert(id)) return -1;
    for (auto id : pending_)
        if (slots_[id].pending_delete && !send_delete(id)) return -1;
    // Rows deleted above are no longer alive and copies went first, so both are skipped; an
    // existing row with no changed column sends nothing.
    for (auto id : pending_) {
        const auto& s = slots_[id];
        if (!s.alive || copied(id)) continue;
        if (s.is_new ? !send_insert(id) : (s.changed_columns != 0 && !send_update(id))) return -1;
    }
    if (reset_flags) resetupdate();
    t.set_success();
    return 1;
}

// Drops the database's text for every written column, which no longer describes the table; keys
// are id times width plus column, so with width 5, column 2 of row 3 is 17.
void datastore::resetupdate() {
    for (auto id : pending_) {
        auto& s = slots_[id];
        if (!as_fetched_.empty())
            for (std::size_t i = 0; i < width_; ++i)
                if (s.pending_delete || (s.changed_columns & (std::uint64_t{1} << i)))
                    as_fetched_.erase(id * width_ + i);
        // A deleted row keeps its slot, cleared and not alive.
        if (s.pending_delete) {
            s.pending_delete = false;
            clear_row(id);
        }
        s.original.reset();
        s.changed_columns = 0;
        s.is_new = false;
    }
    pending_.clear();
}

// The row leaves the index first because its key may change, and an id's key may change only while
// it is out; a dropped row comes alive again.
void datastore::take_row(std::size_t id, table_row& row) {
    auto& s = slots_[id];
    if (s.alive) index_remove(id);
    for (std::size_t i = 0; i < width_; ++i) {
        cells_of(id)[i] = std::move(row.cells[i]);
        as_fetched_.erase(id * width_ + i);
        if (row.approximate[i])
            as_fetched_.emplace(id * width_ + i, std::move(*row.approximate[i]));
    }
    if (!s.alive) {
        s.alive = true;
        alive_->add(id, 1);
    }
    index_insert(id);
}

// The index entry goes before the cells are cleared, while the row still shows its old key.
void datastore::drop_row(std::size_t id) {
    auto& s = slots_[id];
    if (!s.alive) return;
    index_remove(id);
    s.alive = false;
    alive_->add(id, -1);
    clear_row(id);
    for (std::size_t i = 0; i < width_; ++i)
        as_fetched_.erase(id * width_ + i);
}

// unknown means a read failed and memory is reverted; stored means the table holds every change
// and the marks are cleared; not_stored means memory is reverted, then shows the table's rows.
datastore::held datastore::reread_pending() {
    auto& t = deref(trans_, "transaction object of " + object_.name);
    struct reading {
        std::size_t id;
        bool is_new;
        std::optional<table_row> row; // what the table holds where memory's old row stands
    };
    std::vector<reading> readings;
    database_wait wait;
    bool stored = true, readable = t.connected();
    auto same = [&](const stored_cell* mine, const table_row& theirs, std::size_t i) {
        return mine[i].value() == theirs.cells[i].value();
    };
    for (auto id : pending_) {
        if (!readable) break;
        const auto& s = slots_[id];
        if (!s.pending()) continue;
        const auto* current = cells_of(id);
        const auto* read = as_read(id);
        auto& r = readings.emplace_back(reading{id, s.is_new, {}});
        // A delete held only if nothing is left under the key the row was read with.
        if (s.pending_delete) {
            readable = read_by_key(read, fetched_of(id), r.row);
            stored = stored && !r.row;
            continue;
        }
        // The row under the key that the change gives it.
        std::optional<table_row> now;
        // Changed columns hold values written from memory, so fetched text applies only to
        // unchanged ones.
        const fetched_text as_fetched_if_unchanged = [this, id](std::size_t column) {
            const auto& row_slot = slots_[id];
            const bool changed =
                row_slot.is_new || (row_slot.changed_columns & (std::uint64_t{1} << column));
            return changed ? nullptr : fetched_text_of(id, column);
        };
        if (!(readable = read_by_key(current, as_fetched_if_unchanged, now))) break;
        bool holds = now.has_value();
        bool key_changed = false;
        for (std::size_t i = 0; holds && i < width_; ++i) {
            const bool changed = s.is_new || (s.changed_columns & (std::uint64_t{1} << i));
            if (changed && object_.columns[i].key && !s.is_new) key_changed = true;
            if (changed && !same(current, *now, i)) holds = false;
        }
        // For an existing row whose key changed, the old key must be empty too; a row found there
        // is what memory's row becomes if the change did not hold.
        if (key_changed) {
            readable = read_by_key(read, fetched_of(id), r.row);
            holds = holds && !r.row;
        } else {
            r.row = std::move(now);
        }
        stored = stored && holds;
    }
    // finish_read may set the transaction's state, so the reads' state is saved first and put back
    // once it succeeds.
    const auto state = t.saved_state();
    if (readable) readable = t.finish_read();
    if (!readable) {
        undo_pending();
        return held::unknown;
    }
    t.restore(state);
    if (stored) {
        resetupdate();
        return held::stored;
    }
    undo_pending();
    // A new row that the table does not hold as written is gone again: a row found under its
    // key is another one, which memory already shows as it was read.
    for (auto& r : readings) {
        if (r.is_new) continue;
        if (r.row)
            take_row(r.id, *r.row);
        else
            drop_row(r.id);
    }
    return held::not_stored;
}

// New rows die, changed rows get their saved original cells back, deleted rows revive, and each
// surviving row re-enters the index under its restored key.
void datastore::undo_pending() {
    for (auto id : pending_) {
        auto& s = slots_[id];
        if (!s.pending()) continue;
        if (s.alive) index_remove(id);
        if (s.is_new) {
            s.alive = false;
            alive_->add(id, -1);
            clear_row(id);
        } else {
            if (s.original) std::move(s.original->begin(), s.original->end(), cells_of(id));
            if (s.pending_delete) {
                s.alive = true;
                alive_->add(id, 1);
            }
            index_insert(id);
        }
        s.original.reset();
        s.changed_columns = 0;
        s.is_new = false;
        s.pending_delete = false;
    }
    pending_.clear();
}

} // namespace pb
