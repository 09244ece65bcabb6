/*
 * Keeps a table's rows in memory as one flat cell array, with width_ cells per slot id, and one
 * slot per id holding its change state. Row numbers count live slots only: alive_ weighs each id 0
 * or 1, select maps a row number to an id and prefix maps an id back, so a deleted row leaves a
 * tombstone slot instead of shifting cells. Every edit removes the row's index keys before the
 * change and adds them back after it, and records the id in pending_ for the later update.
 */
#include "platform/datastore.h"

#include "platform/datastore_storage.h"
#include "platform/row_index.h"
#include "platform/row_numbering.h"
#include "platform/row_statements.h"
#include "platform/runtime_error.h"
#include "platform/sql_binding.h"
#include "platform/stored_cell.h"

#include <algorithm>
#include <limits>

namespace pb {

// Column numbers start at 1; a result of 0 means there is no such column, which checked_column
// turns into an error.
int dataobject::column_number(const std::string& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i + 1);
    return 0;
}

cell row_ref::operator[](int column) const {
    // No bounds check is made here; callers pass column numbers that have already been checked.
    return cells_[column - 1].value();
}

nstring row_ref::text(int column) const {
    if (auto v = cells_[column - 1].text()) return std::string(*v);
    return std::nullopt;
}

struct datastore::index_def {
    std::vector<int> columns;
    key_function key;
    row_index ids;

    // Column 0 is the marker used when a whole row is inserted or removed, and every index covers
    // it.
    bool covers(int column) const {
        return column == 0 || std::find(columns.begin(), columns.end(), column) != columns.end();
    }
};

namespace {

// The limits the row set relies on, checked where a table is defined: a row's changed columns
// are one bit each of 64, and a text column's buffer size is a count that must not overflow.
const dataobject& within_limits(const dataobject& object) {
    // The limit is 64 columns, because changed_columns is a uint64_t with bit column-1 for each
    // column.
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

} // namespace

datastore::datastore(const dataobject& object)
    : object_(within_limits(object)), width_(object.columns.size()),
      cells_(std::make_unique<cell_vector>()), alive_(std::make_unique<row_numbering>()) {}

datastore::~datastore() = default;

std::size_t datastore::id_of(long_t row) const {
    // With ids 0, 1 and 2 where id 1 is dead, select(2) gives id 2 and prefix(3) gives 2, so the
    // two maps are inverses for live ids.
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
    // For a row edited since it was read, the saved original holds the cells as read, which is
    // what insertrow_copy copies.
    return s.original ? s.original->data() : cells_of(id);
}

void datastore::add_row() {
    // Dead slots are never reused by add_row, so every insert uses up an id even after deletes.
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

long_t datastore::find(const condition& c, long_t first, long_t last) const {
    // last is clamped to the row count and first raised to 1; when first ends up beyond last, the
    // loop does not run and the result is 0.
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
    // The index number returned is its position in indexes_, and find_indexed looks the index up
    // by that number.
    return static_cast<int>(indexes_.size() - 1);
}

long_t datastore::find_indexed(int index, index_key key, long_t first, long_t last,
                               const condition& also) const {
    const auto& ix = indexes_.at(static_cast<std::size_t>(index));
    last = std::min(last, rowcount());
    if (first < 1) first = 1;
    if (first > last) return 0;
    // front gives the lowest id with this key and rest the remaining ids. Ids grow with row order,
    // so the first match at or after from's id is the first matching row at or after first;
    // lower_bound relies on rest being sorted.
    const auto lowest = ix.ids.front(key);
    if (!lowest) return 0;
    const std::size_t front = *lowest;
    const std::size_t from = id_of(first);
    long_t found = 0;
    // True when the search ends at this id: found, or past the last row.
    auto ends_at = [&](std::size_t id) {
        long_t r = row_of(id);
        // Because ids ascend with rows, the first id beyond last ends the search with found still
        // at 0.
        if (r > last) return true;
        prefetch(id);
        if (also && !is_true(also(row(id)))) return false;
        found = r;
        return true;
    };
    // front is taken only when it does not lie before from; otherwise the search starts in rest at
    // from.
    if (front >= from && ends_at(front)) return found;
    const auto rest = ix.ids.rest(key);
    for (auto id = std::lower_bound(rest.begin(), rest.end(), from); id != rest.end(); ++id)
        if (ends_at(*id)) return found;
    return 0;
}

// The row a search finds is read next, column after column: asking for all its cache lines at
// once costs one memory latency instead of one for each line.
void datastore::prefetch(std::size_t id) const {
    // A table without columns has no cells, and end - 1 would point before the row.
    if (width_ == 0) return;
    const char* first = reinterpret_cast<const char*>(cells_of(id));
    const char* end = first + width_ * sizeof(stored_cell);
    // The loop takes one 64-byte cache line per step, and the last byte is fetched as well so that
    // the final line of an unaligned row is included.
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
    // The new row's keys are read from its cells while they are all still null.
    index_insert(id);
    pending_.insert(id);
    return rowcount();
}

long_t datastore::insertrow_copy(long_t source) {
    if (source < 1 || source > rowcount()) return -1;
    const auto from = id_of(source);
    add_row();
    const auto id = slots_.size() - 1;
    // The copy is taken from as_read, so it carries the values as read rather than unsent edits;
    // the database's text of approximate values is copied too.
    std::copy(as_read(from), as_read(from) + width_, cells_of(id));
    for (std::size_t i = 0; i < width_; ++i)
        if (const auto* text = fetched_text_of(from, i))
            as_fetched_.emplace(id * width_ + i, *text);
    slots_[id].is_new = true;
    // copy_of keeps the source id for the insert that is sent later.
    slots_[id].copy_of = from;
    index_insert(id);
    pending_.insert(id);
    return rowcount();
}

long_t datastore::deleterow(long_t r) {
    if (r < 1 || r > rowcount()) return -1;
    auto id = id_of(r);
    auto& s = slots_[id];
    // The keys come out while the cells still hold the values they were indexed under.
    index_remove(id);
    s.alive = false;
    alive_->add(id, -1);
    // A row that was never sent simply vanishes: its cells are nulled and it leaves pending_. A
    // row read from the table stays as a tombstone marked for deletion.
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
    // An invalid row or column gives -1 and leaves the row untouched.
    if (r < 1 || r > rowcount() || column < 1 || column > static_cast<int>(width_)) return -1;
    auto id = id_of(r);
    auto& s = slots_[id];
    const auto& col = object_.columns[static_cast<std::size_t>(column - 1)];
    if (!is_null(value)) {
        // A null fits every column type. Otherwise the value's alternative must match the column's
        // type, so a string set into a decimal column gives -1.
        bool fits = (col.type == coltype::decimal && std::holds_alternative<std::int64_t>(value)) ||
                    (col.type == coltype::text && std::holds_alternative<std::string>(value)) ||
                    (col.type == coltype::day && std::holds_alternative<date>(value));
        if (!fits) return -1;
    }
    index_remove(id, column);
    auto* c = cells_of(id);
    // The first change to a row read from the table saves all its cells as read; later changes
    // keep that first copy, and new rows get none.
    if (!s.is_new && !s.original)
        s.original = std::make_unique<std::vector<stored_cell>>(c, c + width_);
    c[column - 1].assign(value);
    // Setting column 3 sets bit 2, which has the value 4.
    s.changed_columns |= std::uint64_t{1} << (column - 1);
    pending_.insert(id);
    index_insert(id, column);
    return 1;
}

cell datastore::getitem(long_t r, int column) const {
    // Unlike setitem, which returns -1, getitem throws for an invalid row or column.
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
    // number gives null for a whole value that falls outside long_t.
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
        // This counts live rows that are new or have a changed column; a row deleted after being
        // edited is counted only by deletedcount.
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

std::optional<std::string> datastore::text_as_fetched(long_t row, int column) const {
    if (column < 1 || column > static_cast<int>(width_))
        throw object_error("Column " + std::to_string(column) + " out of range");
    if (const auto* text = fetched_text_of(checked_id(row), static_cast<std::size_t>(column - 1)))
        return *text;
    return std::nullopt;
}

fetched_text datastore::fetched_of(std::size_t id) const {
    // The function captures this and is valid only while the datastore lives.
    return [this, id](std::size_t column) { return fetched_text_of(id, column); };
}

const std::string* datastore::fetched_text_of(std::size_t id, std::size_t column) const {
    // The key is id * width_ + column: with a width of 4, column index 2 of id 3 is key 14. The
    // empty check skips the lookup when no approximate text is held.
    if (as_fetched_.empty()) return nullptr;
    auto it = as_fetched_.find(id * width_ + column);
    return it == as_fetched_.end() ? nullptr : &it->second;
}

} // namespace pb
