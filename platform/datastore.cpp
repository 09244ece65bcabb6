#include "platform/datastore.h"

#include "platform/row_index.h"
#include "platform/row_numbering.h"
#include "platform/row_statements.h"
#include "platform/runtime_error.h"
#include "platform/sql_binding.h"
#include "platform/stored_cell.h"

#include <algorithm>
#include <limits>

namespace pb {

int dataobject::column_number(const std::string& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i + 1);
    return 0;
}

cell row_ref::operator[](int column) const {
    return cells_[column - 1].value();
}

nstring row_ref::text(int column) const {
    if (auto v = cells_[column - 1].text()) return std::string(*v);
    return std::nullopt;
}

struct datastore::cell_vector : std::vector<stored_cell> {};

struct datastore::slot {
    std::unique_ptr<std::vector<stored_cell>> original; // as read, once a change is pending
    std::uint64_t changed_columns = 0;
    bool alive = true;
    bool is_new = false;
    bool pending_delete = false;
    std::optional<std::size_t> copy_of; // the id of the row that a new row is copied from

    bool pending() const { return is_new || pending_delete || changed_columns != 0; }
};

struct datastore::index_def {
    std::vector<int> columns;
    key_function key;
    row_index ids;

    bool covers(int column) const {
        return column == 0 || std::find(columns.begin(), columns.end(), column) != columns.end();
    }
};

namespace {

// The limits the row set relies on, checked where a table is defined: a row's changed columns
// are one bit each of 64, and a text column's buffer size is a count that must not overflow.
const dataobject& within_limits(const dataobject& object) {
    constexpr std::size_t most_columns = std::numeric_limits<std::uint64_t>::digits;
    if (object.columns.size() > most_columns)
        throw object_error(object.name + " has " + std::to_string(object.columns.size()) +
                           " columns; a row set holds at most " + std::to_string(most_columns));
    for (const auto& col : object.columns)
        if (col.type == coltype::text && (col.length < 0 || col.length > text_length_limit))
            throw object_error("Column " + col.name + " of " + object.name + " is " +
                               std::to_string(col.length) + " characters long; a text column " +
                               "holds from 0 to " + std::to_string(text_length_limit));
    return object;
}

comparison compared(const transaction& t) {
    return t.embedded() ? comparison::as_read_text : comparison::typed;
}

// Reads the current row of a statement into `cells`, each value whole however long;
// `approximate` hears the database's own text of each value that a cell holds only approximately.
SQLRETURN fetch_whole(SQLHSTMT stmt, const dataobject& object, stored_cell* cells,
                      const std::function<void(std::size_t, const std::string&)>& approximate) {
    std::string text;
    for (std::size_t i = 0; i < object.columns.size(); ++i) {
        SQLLEN length = 0;
        const SQLRETURN rc = get_whole(stmt, static_cast<SQLUSMALLINT>(i + 1), text, length);
        if (!odbc::succeeded(rc)) return rc;
        if (!store_fetched(cells[i], object.columns[i], text.data(), length)) approximate(i, text);
    }
    return SQL_SUCCESS;
}

} // namespace

datastore::datastore(const dataobject& object)
    : object_(within_limits(object)), width_(object.columns.size()),
      cells_(std::make_unique<cell_vector>()), alive_(std::make_unique<row_numbering>()) {}

datastore::~datastore() = default;

std::size_t datastore::id_of(long_t row) const {
    return alive_->select(row);
}

long_t datastore::row_of(std::size_t id) const {
    return alive_->prefix(id + 1);
}

std::size_t datastore::checked_id(long_t row) const {
    if (row < 1 || row > rowcount())
        throw object_error("Row " + std::to_string(row) + " out of range");
    return id_of(row);
}

stored_cell* datastore::cells_of(std::size_t id) {
    return cells_->data() + id * width_;
}

const stored_cell* datastore::cells_of(std::size_t id) const {
    return cells_->data() + id * width_;
}

const stored_cell* datastore::as_read(std::size_t id) const {
    const auto& s = slots_[id];
    return s.original ? s.original->data() : cells_of(id);
}

void datastore::add_row() {
    if (slots_.size() >= row_index::id_limit)
        throw object_error("Too many rows in " + object_.name);
    cells_->resize(cells_->size() + width_);
    slots_.emplace_back();
    alive_->push(1);
}

void datastore::clear_row(std::size_t id) {
    auto* c = cells_of(id);
    for (std::size_t i = 0; i < width_; ++i)
        c[i].set_null();
}

long_t datastore::rowcount() const {
    return alive_->total();
}

long_t datastore::retrieve() {
    auto& t = deref(trans_, "transaction object of " + object_.name);
    auto clear = [this] {
        slots_.clear();
        cells_->clear();
        pending_.clear();
        as_fetched_.clear();
        alive_->clear();
        rebuild_indexes();
    };
    clear();
    if (!t.connected()) {
        t.set_error("Transaction not connected");
        return -1;
    }
    database_wait wait;
    odbc::statement stmt(t.dbc());
    if (!stmt) {
        t.set_error_from(SQL_HANDLE_DBC, t.dbc());
        return -1;
    }
    // A read that fails ends its transaction all the same, and the state stays the failure's.
    auto fail = [&](const std::string& more = {}) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        t.SQLErrText += more;
        const auto failure = t.saved_state();
        stmt = {};
        t.finish_read();
        t.restore(failure);
        clear();
        return -1;
    };
    const auto sql = select_sql(object_);
    if (!odbc::succeeded(SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS))) return fail();
    const auto n = width_;
    column_buffers buffers(object_.columns);
    if (!odbc::succeeded(buffers.bind(stmt.get()))) return fail();
    SQLRETURN rc;
    // Rows holding a value longer than its buffer, which another program may have stored where
    // the schema does not enforce lengths: they are read again whole, so that nothing is shown
    // or written back shortened.
    std::vector<std::size_t> cut_off;
    while (odbc::succeeded(rc = SQLFetch(stmt.get()))) {
        add_row();
        const auto id = slots_.size() - 1;
        auto* row = cells_of(id);
        for (std::size_t i = 0; i < n; ++i) {
            if (buffers.cut_off(i)) {
                if (cut_off.empty() || cut_off.back() != id) cut_off.push_back(id);
                continue;
            }
            const SQLLEN len = buffers.length(i);
            if (!store_fetched(row[i], object_.columns[i], buffers.text(i), len))
                as_fetched_.emplace(id * width_ + i,
                                    std::string(buffers.text(i), static_cast<std::size_t>(len)));
        }
    }
    if (rc != SQL_NO_DATA || !odbc::succeeded(stmt.free())) return fail();
    // Read again by key, a row could meet another that reads alike (keys that another program
    // left null or stored as fractions): the table is read again as a whole instead.
    if (!cut_off.empty() && !retrieve_whole(t)) {
        const auto failure = t.saved_state();
        t.finish_read();
        t.restore(failure);
        clear();
        return -1;
    }
    if (!t.finish_read()) {
        clear();
        return -1;
    }
    t.set_success();
    rebuild_indexes();
    return rowcount();
}

bool datastore::retrieve_whole(transaction& t) {
    slots_.clear();
    cells_->clear();
    as_fetched_.clear();
    alive_->clear();
    odbc::statement stmt(t.dbc());
    if (!stmt) {
        t.set_error_from(SQL_HANDLE_DBC, t.dbc());
        return false;
    }
    const auto sql = select_sql(object_);
    if (!odbc::succeeded(SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS))) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    SQLRETURN rc;
    while (odbc::succeeded(rc = SQLFetch(stmt.get()))) {
        add_row();
        const auto id = slots_.size() - 1;
        if (!odbc::succeeded(fetch_whole(stmt.get(), object_, cells_of(id),
                                         [&](std::size_t column, const std::string& text) {
                                             as_fetched_.emplace(id * width_ + column, text);
                                         }))) {
            t.set_error_from(SQL_HANDLE_STMT, stmt.get());
            return false;
        }
    }
    if (rc != SQL_NO_DATA) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    return true;
}

long_t datastore::find(const condition& c, long_t first, long_t last) const {
    last = std::min(last, rowcount());
    if (first < 1) first = 1;
    for (long_t r = first; r <= last; ++r)
        if (is_true(c(row(id_of(r))))) return r;
    return 0;
}

void datastore::build_index(index_def& ix) {
    ix.ids.clear();
    for (std::size_t id = 0; id < slots_.size(); ++id)
        if (slots_[id].alive)
            if (auto k = ix.key(row(id))) ix.ids.add(*k, static_cast<row_index::id>(id));
}

int datastore::add_index(std::vector<int> columns, key_function key) {
    indexes_.push_back({std::move(columns), std::move(key), {}});
    build_index(indexes_.back());
    return static_cast<int>(indexes_.size() - 1);
}

long_t datastore::find_indexed(int index, index_key key, long_t first, long_t last,
                               const condition& also) const {
    const auto& ix = indexes_.at(static_cast<std::size_t>(index));
    last = std::min(last, rowcount());
    if (first < 1) first = 1;
    if (first > last) return 0;
    const auto lowest = ix.ids.front(key);
    if (!lowest) return 0;
    const std::size_t front = *lowest;
    const std::size_t from = id_of(first);
    long_t found = 0;
    // True when the search ends at this id: found, or past the last row.
    auto ends_at = [&](std::size_t id) {
        long_t r = row_of(id);
        if (r > last) return true;
        prefetch(id);
        if (also && !is_true(also(row(id)))) return false;
        found = r;
        return true;
    };
    if (front >= from && ends_at(front)) return found;
    const auto rest = ix.ids.rest(key);
    for (auto id = std::lower_bound(rest.begin(), rest.end(), from); id != rest.end(); ++id)
        if (ends_at(*id)) return found;
    return 0;
}

// The row a search finds is read next, column after column: asking for all its cache lines at
// once costs one memory latency instead of one for each line.
void datastore::prefetch(std::size_t id) const {
    if (width_ == 0) return;
    const char* first = reinterpret_cast<const char*>(cells_of(id));
    const char* end = first + width_ * sizeof(stored_cell);
    for (const char* p = first; p < end; p += 64)
        __builtin_prefetch(p);
    __builtin_prefetch(end - 1);
}

void datastore::index_insert(std::size_t id, int column) {
    for (auto& ix : indexes_)
        if (ix.covers(column))
            if (auto k = ix.key(row(id))) ix.ids.add(*k, static_cast<row_index::id>(id));
}

void datastore::index_remove(std::size_t id, int column) {
    for (auto& ix : indexes_)
        if (ix.covers(column))
            if (auto k = ix.key(row(id))) ix.ids.remove(*k, static_cast<row_index::id>(id));
}

void datastore::rebuild_indexes() {
    for (auto& ix : indexes_)
        build_index(ix);
}

long_t datastore::insertrow() {
    add_row();
    auto id = slots_.size() - 1;
    slots_[id].is_new = true;
    index_insert(id);
    pending_.insert(id);
    return rowcount();
}

long_t datastore::insertrow_copy(long_t source) {
    if (source < 1 || source > rowcount()) return -1;
    const auto from = id_of(source);
    add_row();
    const auto id = slots_.size() - 1;
    std::copy(as_read(from), as_read(from) + width_, cells_of(id));
    for (std::size_t i = 0; i < width_; ++i)
        if (const auto* text = fetched_text_of(from, i))
            as_fetched_.emplace(id * width_ + i, *text);
    slots_[id].is_new = true;
    slots_[id].copy_of = from;
    index_insert(id);
    pending_.insert(id);
    return rowcount();
}

long_t datastore::deleterow(long_t r) {
    if (r < 1 || r > rowcount()) return -1;
    auto id = id_of(r);
    auto& s = slots_[id];
    index_remove(id);
    s.alive = false;
    alive_->add(id, -1);
    if (s.is_new) {
        clear_row(id);
        s.is_new = false;
        s.changed_columns = 0;
        pending_.erase(id);
    } else {
        s.pending_delete = true;
        pending_.insert(id);
    }
    return 1;
}

long_t datastore::setitem(long_t r, int column, const cell& value) {
    if (r < 1 || r > rowcount() || column < 1 || column > static_cast<int>(width_)) return -1;
    auto id = id_of(r);
    auto& s = slots_[id];
    const auto& col = object_.columns[static_cast<std::size_t>(column - 1)];
    if (!is_null(value)) {
        bool fits = (col.type == coltype::decimal && std::holds_alternative<std::int64_t>(value)) ||
                    (col.type == coltype::text && std::holds_alternative<std::string>(value)) ||
                    (col.type == coltype::day && std::holds_alternative<date>(value));
        if (!fits) return -1;
    }
    index_remove(id, column);
    auto* c = cells_of(id);
    if (!s.is_new && !s.original)
        s.original = std::make_unique<std::vector<stored_cell>>(c, c + width_);
    c[column - 1].assign(value);
    s.changed_columns |= std::uint64_t{1} << (column - 1);
    pending_.insert(id);
    index_insert(id, column);
    return 1;
}

cell datastore::getitem(long_t r, int column) const {
    auto id = checked_id(r);
    if (column < 1 || column > static_cast<int>(width_))
        throw object_error("Column " + std::to_string(column) + " out of range");
    return cells_of(id)[column - 1].value();
}

namespace {

int checked_column(const dataobject& object, const std::string& column) {
    int number = object.column_number(column);
    if (number == 0) throw object_error("No column " + column + " in " + object.name);
    return number;
}

} // namespace

cell datastore::getitem(long_t r, const std::string& column) const {
    return getitem(r, checked_column(object_, column));
}

nlong datastore::getitemnumber(long_t r, const std::string& column) const {
    int c = checked_column(object_, column);
    return row(checked_id(r)).number(c);
}

nstring datastore::getitemstring(long_t r, const std::string& column) const {
    int c = checked_column(object_, column);
    return row(checked_id(r)).text(c);
}

ndate datastore::getitemdate(long_t r, const std::string& column) const {
    int c = checked_column(object_, column);
    return cells_of(checked_id(r))[c - 1].day();
}

long_t datastore::modifiedcount() const {
    long_t n = 0;
    for (auto id : pending_) {
        const auto& s = slots_[id];
        n += s.alive && (s.is_new || s.changed_columns != 0);
    }
    return n;
}

long_t datastore::deletedcount() const {
    long_t n = 0;
    for (auto id : pending_)
        n += slots_[id].pending_delete;
    return n;
}

bool datastore::send_delete(std::size_t id) {
    auto s = delete_statement(object_, as_read(id), fetched_of(id), compared(*trans_));
    return run_one_row(*trans_, s);
}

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

std::optional<std::string> datastore::text_as_fetched(long_t row, int column) const {
    if (column < 1 || column > static_cast<int>(width_))
        throw object_error("Column " + std::to_string(column) + " out of range");
    if (const auto* text = fetched_text_of(checked_id(row), static_cast<std::size_t>(column - 1)))
        return *text;
    return std::nullopt;
}

fetched_text datastore::fetched_of(std::size_t id) const {
    return [this, id](std::size_t column) { return fetched_text_of(id, column); };
}

const std::string* datastore::fetched_text_of(std::size_t id, std::size_t column) const {
    if (as_fetched_.empty()) return nullptr;
    auto it = as_fetched_.find(id * width_ + column);
    return it == as_fetched_.end() ? nullptr : &it->second;
}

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
    for (auto id : pending_) {
        const auto& s = slots_[id];
        if (!s.alive || copied(id)) continue;
        if (s.is_new ? !send_insert(id) : (s.changed_columns != 0 && !send_update(id))) return -1;
    }
    if (reset_flags) resetupdate();
    t.set_success();
    return 1;
}

void datastore::resetupdate() {
    for (auto id : pending_) {
        auto& s = slots_[id];
        if (!as_fetched_.empty())
            for (std::size_t i = 0; i < width_; ++i)
                if (s.pending_delete || (s.changed_columns & (std::uint64_t{1} << i)))
                    as_fetched_.erase(id * width_ + i);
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

bool datastore::read_by_key(const stored_cell* key_cells, const fetched_text& fetched,
                            std::optional<table_row>& out) {
    auto& t = *trans_;
    out.reset();
    auto s = select_by_key_statement(object_, key_cells, fetched);
    odbc::statement stmt(t.dbc());
    if (!stmt) {
        t.set_error_from(SQL_HANDLE_DBC, t.dbc());
        return false;
    }
    if (!odbc::succeeded(SQLPrepare(stmt.get(), (SQLCHAR*)s.sql.c_str(), SQL_NTS)) ||
        !odbc::succeeded(s.params.bind(stmt.get())) || !odbc::succeeded(SQLExecute(stmt.get()))) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    const SQLRETURN rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) return true;
    if (!odbc::succeeded(rc)) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    table_row row{std::vector<stored_cell>(width_),
                  std::vector<std::optional<std::string>>(width_)};
    if (!odbc::succeeded(fetch_whole(stmt.get(), object_, row.cells.data(),
                                     [&](std::size_t column, const std::string& text) {
                                         row.approximate[column] = text;
                                     }))) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    out = std::move(row);
    return true;
}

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
        if (s.pending_delete) {
            readable = read_by_key(read, fetched_of(id), r.row);
            stored = stored && !r.row;
            continue;
        }
        // The row under the key that the change gives it.
        std::optional<table_row> now;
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
        if (key_changed) {
            readable = read_by_key(read, fetched_of(id), r.row);
            holds = holds && !r.row;
        } else {
            r.row = std::move(now);
        }
        stored = stored && holds;
    }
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
