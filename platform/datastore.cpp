#include "platform/datastore.h"

#include "platform/runtime_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pb {

int dataobject::column_number(const std::string& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i + 1);
    return 0;
}

nlong row_ref::number(int column) const {
    const auto& c = (*this)[column];
    if (auto v = std::get_if<std::int64_t>(&c)) return static_cast<long_t>(*v);
    return std::nullopt;
}

nstring row_ref::text(int column) const {
    const auto& c = (*this)[column];
    if (auto v = std::get_if<std::string>(&c)) return *v;
    return std::nullopt;
}

std::string key_of(std::initializer_list<cell> values) {
    std::string key;
    for (const auto& v : values) {
        if (is_null(v)) key += 'N';
        else if (auto n = std::get_if<std::int64_t>(&v)) key += 'I' + std::to_string(*n);
        else if (auto s = std::get_if<std::string>(&v))
            key += 'S' + std::to_string(s->size()) + ':' + *s;
        else key += 'D' + to_text(std::get<date>(v));
        key += '|';
    }
    return key;
}

// Row numbers of live rows over ids: a Fenwick tree of alive flags, so that numbering a row
// and finding the row of a number cost O(log n) however many rows were deleted before it.
class datastore::numbering {
  public:
    void push(int alive) {
        tree_.push_back(0);
        std::size_t i = tree_.size() - 1;
        tree_[i] = alive + prefix(i - 1) - prefix(i - (i & (~i + 1)));
        total_ += alive;
    }
    void add(std::size_t id, int delta) {
        for (std::size_t i = id + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
        total_ += delta;
    }
    long_t prefix(std::size_t count) const { // live ids among the first `count`
        if (none_dead()) return static_cast<long_t>(count);
        long_t s = 0;
        for (std::size_t i = count; i > 0; i -= i & (~i + 1)) s += tree_[i];
        return s;
    }
    std::size_t select(long_t k) const { // id of the k-th live row, k from 1
        if (none_dead()) return static_cast<std::size_t>(k - 1);
        std::size_t pos = 0, step = 1;
        while (step * 2 < tree_.size()) step *= 2;
        for (; step > 0; step /= 2)
            if (pos + step < tree_.size() && tree_[pos + step] < k) {
                pos += step;
                k -= tree_[pos];
            }
        return pos; // 1-based position pos + 1, id pos
    }
    long_t total() const { return total_; }
    void clear() {
        tree_.assign(1, 0);
        total_ = 0;
    }

  private:
    // Until a row dies, a row's number is its id plus one: no walk of the tree is needed.
    bool none_dead() const { return static_cast<std::size_t>(total_) + 1 == tree_.size(); }
    std::vector<long_t> tree_{0};
    long_t total_ = 0;
};

struct datastore::slot {
    std::vector<cell> current;
    std::unique_ptr<std::vector<cell>> original; // as read, once a change is pending
    std::uint64_t changed_columns = 0;
    bool alive = true;
    bool is_new = false;
    bool pending_delete = false;

    bool pending() const { return is_new || pending_delete || changed_columns != 0; }
    const std::vector<cell>& as_read() const { return original ? *original : current; }
};

namespace {

// The ids of one key in ascending order. Most keys name one row, which is kept in place so
// that a search for it touches no further memory.
class id_list {
  public:
    const std::size_t* begin() const { return size_ == 1 ? &one_ : many_.data(); }
    const std::size_t* end() const { return begin() + size_; }
    bool empty() const { return size_ == 0; }

    void add(std::size_t id) {
        if (size_ == 0) {
            one_ = id;
        } else {
            if (size_ == 1) many_.assign(1, one_);
            // Rows mostly arrive in id order, so most additions go to the end.
            if (many_.back() < id) many_.push_back(id);
            else many_.insert(std::lower_bound(many_.begin(), many_.end(), id), id);
        }
        ++size_;
    }
    void remove(std::size_t id) {
        if (size_ == 1) {
            if (one_ == id) size_ = 0;
            return;
        }
        auto at = std::lower_bound(many_.begin(), many_.end(), id);
        if (at == many_.end() || *at != id) return;
        many_.erase(at);
        if (--size_ == 1) {
            one_ = many_.front();
            many_ = {};
        }
    }

  private:
    std::size_t size_ = 0;
    std::size_t one_ = 0;
    std::vector<std::size_t> many_;
};

} // namespace

struct datastore::index_def {
    std::vector<int> columns;
    key_function key;
    std::unordered_map<std::string, id_list> ids;

    void add(const std::string& k, std::size_t id) { ids[k].add(id); }
    void remove(const std::string& k, std::size_t id) {
        auto it = ids.find(k);
        if (it == ids.end()) return;
        it->second.remove(id);
        if (it->second.empty()) ids.erase(it);
    }
};

datastore::datastore(const dataobject& object)
    : object_(object), alive_(std::make_unique<numbering>()) {}

datastore::~datastore() = default;

std::size_t datastore::id_of(long_t row) const { return alive_->select(row); }

long_t datastore::row_of(std::size_t id) const { return alive_->prefix(id + 1); }

datastore::slot& datastore::slot_of_row(long_t row) {
    if (row < 1 || row > rowcount()) throw object_error("Row " + std::to_string(row) + " out of range");
    return slots_[id_of(row)];
}

const datastore::slot& datastore::slot_of_row(long_t row) const {
    return const_cast<datastore*>(this)->slot_of_row(row);
}

long_t datastore::rowcount() const { return alive_->total(); }

namespace {

// A fetched value as the column's type; text that is no valid number or date reads as null.
cell to_cell(const column_def& col, const char* text, SQLLEN length) {
    if (length == SQL_NULL_DATA) return {};
    std::string s(text, static_cast<std::size_t>(length));
    switch (col.type) {
    case coltype::text: return s;
    case coltype::decimal: {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || !std::isfinite(v) || std::fabs(v) > 9.2e18) return {};
        return static_cast<std::int64_t>(std::llround(v));
    }
    case coltype::date: {
        int y = 0;
        unsigned m = 0, d = 0;
        if (std::sscanf(s.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return {};
        date dt{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
        if (!dt.ok()) return {};
        return dt;
    }
    }
    return {};
}

// Parameters of one statement, with buffers that live until it has run.
class parameters {
  public:
    void add(const column_def& col, const cell& value) {
        items_.push_back({col.type, value, {}, 0, 0});
        auto& p = items_.back();
        if (is_null(value)) p.indicator = SQL_NULL_DATA;
        else if (auto n = std::get_if<std::int64_t>(&value)) p.number = *n;
        else if (auto s = std::get_if<std::string>(&value)) p.text = *s;
        else p.text = to_text(std::get<date>(value));
        if (!is_null(value))
            p.indicator = col.type == coltype::decimal ? 0 : static_cast<SQLLEN>(p.text.size());
    }

    bool bind(SQLHSTMT stmt) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            auto& p = items_[i];
            auto number = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc;
            if (p.type == coltype::decimal) {
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                      0, &p.number, 0, &p.indicator);
            } else {
                auto sqltype = p.type == coltype::date ? SQL_TYPE_DATE : SQL_VARCHAR;
                SQLULEN size = p.type == coltype::date ? 10 : std::max<std::size_t>(p.text.size(), 1);
                p.text.reserve(1);
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqltype, size, 0,
                                      p.text.data(), static_cast<SQLLEN>(p.text.size()),
                                      &p.indicator);
            }
            if (!odbc::succeeded(rc)) return false;
        }
        return true;
    }

  private:
    struct item {
        coltype type;
        cell value;
        std::string text;
        SQLBIGINT number;
        SQLLEN indicator;
    };
    std::vector<item> items_; // filled before binding, never resized after
};

// "col = ?" or "col IS NULL", as the value read requires.
void match(std::string& sql, parameters& params, const column_def& col, const cell& value) {
    if (is_null(value)) {
        sql += col.name + " IS NULL";
    } else {
        sql += col.name + " = ?";
        params.add(col, value);
    }
}

} // namespace

long_t datastore::retrieve() {
    auto& t = deref(trans_, "transaction object of " + object_.name);
    slots_.clear();
    pending_.clear();
    alive_->clear();
    rebuild_indexes();
    if (!t.connected()) {
        t.set_error("Transaction not connected");
        return -1;
    }
    odbc::handle stmt(SQL_HANDLE_STMT, t.dbc());
    if (!stmt) {
        t.set_error_from(SQL_HANDLE_DBC, t.dbc());
        return -1;
    }
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < object_.columns.size(); ++i)
        sql += (i ? ", " : "") + object_.columns[i].name;
    sql += " FROM " + object_.table;
    if (!odbc::succeeded(SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS))) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return -1;
    }
    const auto n = object_.columns.size();
    std::vector<std::vector<char>> buffers(n);
    std::vector<SQLLEN> lengths(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& col = object_.columns[i];
        buffers[i].resize(col.type == coltype::text ? std::max(col.length * 4 + 1, 1024) : 64);
        SQLBindCol(stmt.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, buffers[i].data(),
                   static_cast<SQLLEN>(buffers[i].size()), &lengths[i]);
    }
    SQLRETURN rc;
    while (odbc::succeeded(rc = SQLFetch(stmt.get()))) {
        slot s;
        s.current.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            SQLLEN len = lengths[i];
            if (len != SQL_NULL_DATA && (len < 0 || len >= static_cast<SQLLEN>(buffers[i].size())))
                len = static_cast<SQLLEN>(std::strlen(buffers[i].data()));
            s.current.push_back(to_cell(object_.columns[i], buffers[i].data(), len));
        }
        slots_.push_back(std::move(s));
        alive_->push(1);
    }
    if (rc != SQL_NO_DATA) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        rebuild_indexes();
        return -1;
    }
    stmt.reset();
    t.finish_read();
    t.set_success();
    rebuild_indexes();
    return rowcount();
}

long_t datastore::find(const condition& c, long_t first, long_t last) const {
    last = std::min(last, rowcount());
    if (first < 1) first = 1;
    for (long_t row = first; row <= last; ++row) {
        const auto& s = slots_[id_of(row)];
        if (is_true(c(row_ref(object_, s.current)))) return row;
    }
    return 0;
}

int datastore::add_index(std::vector<int> columns, key_function key) {
    indexes_.push_back({std::move(columns), std::move(key), {}});
    auto& ix = indexes_.back();
    for (std::size_t id = 0; id < slots_.size(); ++id)
        if (slots_[id].alive)
            if (auto k = ix.key(row_ref(object_, slots_[id].current))) ix.add(*k, id);
    return static_cast<int>(indexes_.size() - 1);
}

long_t datastore::find_indexed(int index, const std::string& key, long_t first, long_t last,
                               const condition& also) const {
    const auto& ix = indexes_.at(static_cast<std::size_t>(index));
    last = std::min(last, rowcount());
    if (first < 1) first = 1;
    if (first > last) return 0;
    auto it = ix.ids.find(key);
    if (it == ix.ids.end()) return 0;
    const auto& list = it->second;
    for (auto id = std::lower_bound(list.begin(), list.end(), id_of(first)); id != list.end();
         ++id) {
        long_t row = row_of(*id);
        if (row > last) break;
        if (!also || is_true(also(row_ref(object_, slots_[*id].current)))) return row;
    }
    return 0;
}

void datastore::index_insert(std::size_t id) {
    for (auto& ix : indexes_)
        if (auto k = ix.key(row_ref(object_, slots_[id].current))) ix.add(*k, id);
}

void datastore::index_remove(std::size_t id) {
    for (auto& ix : indexes_)
        if (auto k = ix.key(row_ref(object_, slots_[id].current))) ix.remove(*k, id);
}

void datastore::rebuild_indexes() {
    for (auto& ix : indexes_) {
        ix.ids.clear();
        ix.ids.reserve(static_cast<std::size_t>(rowcount()));
        for (std::size_t id = 0; id < slots_.size(); ++id)
            if (slots_[id].alive)
                if (auto k = ix.key(row_ref(object_, slots_[id].current))) ix.add(*k, id);
    }
}

long_t datastore::insertrow() {
    slot s;
    s.current.resize(object_.columns.size());
    s.is_new = true;
    slots_.push_back(std::move(s));
    alive_->push(1);
    index_insert(slots_.size() - 1);
    pending_.insert(slots_.size() - 1);
    return rowcount();
}

long_t datastore::deleterow(long_t row) {
    if (row < 1 || row > rowcount()) return -1;
    auto id = id_of(row);
    auto& s = slots_[id];
    index_remove(id);
    s.alive = false;
    alive_->add(id, -1);
    if (s.is_new) {
        s.current.clear();
        s.current.shrink_to_fit();
        s.is_new = false;
        s.changed_columns = 0;
        pending_.erase(id);
    } else {
        s.pending_delete = true;
        pending_.insert(id);
    }
    return 1;
}

long_t datastore::setitem(long_t row, int column, cell value) {
    if (row < 1 || row > rowcount() || column < 1 ||
        column > static_cast<int>(object_.columns.size()))
        return -1;
    auto id = id_of(row);
    auto& s = slots_[id];
    const auto& col = object_.columns[static_cast<std::size_t>(column - 1)];
    if (!is_null(value)) {
        bool fits = (col.type == coltype::decimal && std::holds_alternative<std::int64_t>(value)) ||
                    (col.type == coltype::text && std::holds_alternative<std::string>(value)) ||
                    (col.type == coltype::date && std::holds_alternative<date>(value));
        if (!fits) return -1;
    }
    bool indexed = false;
    for (const auto& ix : indexes_)
        for (int c : ix.columns) indexed |= c == column;
    if (indexed) index_remove(id);
    if (!s.is_new && !s.original) s.original = std::make_unique<std::vector<cell>>(s.current);
    s.current[static_cast<std::size_t>(column - 1)] = std::move(value);
    s.changed_columns |= std::uint64_t{1} << (column - 1);
    pending_.insert(id);
    if (indexed) index_insert(id);
    return 1;
}

const cell& datastore::getitem(long_t row, int column) const {
    const auto& s = slot_of_row(row);
    if (column < 1 || column > static_cast<int>(s.current.size()))
        throw object_error("Column " + std::to_string(column) + " out of range");
    return s.current[static_cast<std::size_t>(column - 1)];
}

const cell& datastore::getitem(long_t row, const std::string& column) const {
    int number = object_.column_number(column);
    if (number == 0) throw object_error("No column " + column + " in " + object_.name);
    return getitem(row, number);
}

nlong datastore::getitemnumber(long_t row, const std::string& column) const {
    const auto& c = getitem(row, column);
    if (auto v = std::get_if<std::int64_t>(&c)) return static_cast<long_t>(*v);
    return std::nullopt;
}

nstring datastore::getitemstring(long_t row, const std::string& column) const {
    const auto& c = getitem(row, column);
    if (auto v = std::get_if<std::string>(&c)) return *v;
    return std::nullopt;
}

ndate datastore::getitemdate(long_t row, const std::string& column) const {
    const auto& c = getitem(row, column);
    if (auto v = std::get_if<date>(&c)) return *v;
    return std::nullopt;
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
    for (auto id : pending_) n += slots_[id].pending_delete;
    return n;
}

namespace {

// Runs one statement; true when it ran and touched exactly one row. A statement that touches
// none leaves the transaction's state at "not found": the row changed since it was read.
bool run_one_row(transaction& t, const std::string& sql, parameters& params) {
    odbc::handle stmt(SQL_HANDLE_STMT, t.dbc());
    if (!stmt) {
        t.set_error_from(SQL_HANDLE_DBC, t.dbc());
        return false;
    }
    if (!odbc::succeeded(SQLPrepare(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS)) ||
        !params.bind(stmt.get())) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    t.note_write();
    SQLRETURN rc = SQLExecute(stmt.get());
    if (rc == SQL_NO_DATA) {
        t.set_not_found("Row changed between retrieve and update.");
        return false;
    }
    if (!odbc::succeeded(rc)) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    SQLLEN count = 0;
    SQLRowCount(stmt.get(), &count);
    if (count != 1) {
        t.set_not_found("Row changed between retrieve and update.");
        return false;
    }
    return true;
}

} // namespace

bool datastore::send_delete(const slot& s) {
    std::string sql = "DELETE FROM " + object_.table + " WHERE ";
    parameters params;
    const auto& read = s.as_read();
    for (std::size_t i = 0; i < object_.columns.size(); ++i) {
        if (i) sql += " AND ";
        match(sql, params, object_.columns[i], read[i]);
    }
    return run_one_row(*trans_, sql, params);
}

bool datastore::send_insert(const slot& s) {
    std::string sql = "INSERT INTO " + object_.table + " (", values;
    parameters params;
    for (std::size_t i = 0; i < object_.columns.size(); ++i) {
        sql += (i ? ", " : "") + object_.columns[i].name;
        values += i ? ", ?" : "?";
        params.add(object_.columns[i], s.current[i]);
    }
    sql += ") VALUES (" + values + ")";
    return run_one_row(*trans_, sql, params);
}

bool datastore::send_update(const slot& s) {
    std::string sql = "UPDATE " + object_.table + " SET ", where;
    parameters params;
    bool first = true;
    for (std::size_t i = 0; i < object_.columns.size(); ++i) {
        if (!(s.changed_columns & (std::uint64_t{1} << i))) continue;
        sql += (first ? "" : ", ") + object_.columns[i].name + " = ?";
        params.add(object_.columns[i], s.current[i]);
        first = false;
    }
    // The row is the one of its key as read, and only while the columns this update changes
    // still hold what was read: another program's change is refused, not overwritten.
    const auto& read = s.as_read();
    sql += " WHERE ";
    first = true;
    for (std::size_t i = 0; i < object_.columns.size(); ++i) {
        bool changed = s.changed_columns & (std::uint64_t{1} << i);
        if (!object_.columns[i].key && !changed) continue;
        if (!first) sql += " AND ";
        match(sql, params, object_.columns[i], read[i]);
        first = false;
    }
    return run_one_row(*trans_, sql, params);
}

long_t datastore::update() {
    auto& t = deref(trans_, "transaction object of " + object_.name);
    if (!t.connected()) {
        t.set_error("Transaction not connected");
        return -1;
    }
    for (auto id : pending_)
        if (slots_[id].pending_delete && !send_delete(slots_[id])) return -1;
    for (auto id : pending_) {
        const auto& s = slots_[id];
        if (!s.alive) continue;
        if (s.is_new ? !send_insert(s) : (s.changed_columns != 0 && !send_update(s))) return -1;
    }
    for (auto id : pending_) {
        auto& s = slots_[id];
        if (s.pending_delete) {
            s.pending_delete = false;
            s.current.clear();
            s.current.shrink_to_fit();
        }
        s.original.reset();
        s.changed_columns = 0;
        s.is_new = false;
    }
    pending_.clear();
    t.set_success();
    return 1;
}

void datastore::undo_pending() {
    for (auto id : pending_) {
        auto& s = slots_[id];
        if (!s.pending()) continue;
        if (s.alive) index_remove(id);
        if (s.is_new) {
            s.alive = false;
            alive_->add(id, -1);
            s.current.clear();
            s.current.shrink_to_fit();
        } else {
            if (s.original) s.current = std::move(*s.original);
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
