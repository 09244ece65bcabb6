#include "platform/datastore.h"

#include "platform/runtime_error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace pb {

int dataobject::column_number(const std::string& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i + 1);
    return 0;
}

namespace {

// Blocks of 2 MiB and more come aligned and marked for huge pages: a row set of 100,000 rows
// then costs a few dozen page faults instead of thousands, and a look-up misses the TLB less.
template <class T> struct large_allocator {
    using value_type = T;
    static constexpr std::size_t huge = std::size_t{2} << 20;

    large_allocator() = default;
    template <class U> large_allocator(const large_allocator<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < huge)
            return static_cast<T*>(::operator new (bytes, std::align_val_t{alignof(T)}));
        const std::size_t rounded = (bytes + huge - 1) / huge * huge;
        void* p = std::aligned_alloc(huge, rounded);
        if (!p) throw std::bad_alloc();
        madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < huge)
            ::operator delete (p, std::align_val_t{alignof(T)});
        else
            std::free(p);
    }
    template <class U> bool operator==(const large_allocator<U>&) const { return true; }
};

} // namespace

// One value in 16 bytes, so that a row's values lie side by side in a few cache lines: texts
// of up to 15 bytes, numbers and dates in place, a longer text in a block of its own.
class stored_cell {
  public:
    stored_cell() noexcept = default;
    explicit stored_cell(const cell& value) { assign(value); }
    stored_cell(const stored_cell& other) { copy_from(other); }
    stored_cell(stored_cell&& other) noexcept { steal(other); }
    stored_cell& operator=(const stored_cell& other) {
        if (this != &other) {
            release();
            copy_from(other);
        }
        return *this;
    }
    stored_cell& operator=(stored_cell&& other) noexcept {
        if (this != &other) {
            release();
            steal(other);
        }
        return *this;
    }
    ~stored_cell() { release(); }

    bool null() const { return kind_ == null_kind; }
    std::optional<std::int64_t> whole() const {
        if (kind_ != number_kind) return std::nullopt;
        std::int64_t n;
        std::memcpy(&n, bytes_, sizeof n);
        return n;
    }
    std::optional<std::string_view> text() const {
        if (kind_ <= short_limit)
            return std::string_view(reinterpret_cast<const char*>(bytes_), kind_);
        if (kind_ == long_text_kind) return std::string_view(*long_text());
        return std::nullopt;
    }
    std::optional<date> day() const {
        if (kind_ != date_kind) return std::nullopt;
        date d;
        std::memcpy(&d, bytes_, sizeof d);
        return d;
    }
    cell value() const {
        if (auto n = whole()) return *n;
        if (auto t = text()) return std::string(*t);
        if (auto d = day()) return *d;
        return {};
    }

    void set_null() {
        release();
        kind_ = null_kind;
    }
    void set_number(std::int64_t n) {
        release();
        std::memcpy(bytes_, &n, sizeof n);
        kind_ = number_kind;
    }
    void set_date(const date& d) {
        release();
        std::memcpy(bytes_, &d, sizeof d);
        kind_ = date_kind;
    }
    void set_text(std::string_view t) {
        release();
        if (t.size() <= short_limit) {
            std::memcpy(bytes_, t.data(), t.size());
            kind_ = static_cast<unsigned char>(t.size());
        } else {
            auto* s = new std::string(t);
            std::memcpy(bytes_, &s, sizeof s);
            kind_ = long_text_kind;
        }
    }
    void assign(const cell& value) {
        if (auto n = std::get_if<std::int64_t>(&value))
            set_number(*n);
        else if (auto s = std::get_if<std::string>(&value))
            set_text(*s);
        else if (auto d = std::get_if<date>(&value))
            set_date(*d);
        else
            set_null();
    }

  private:
    static constexpr unsigned char short_limit = 15; // kinds 0 to 15: a text of that length
    static constexpr unsigned char null_kind = 16;
    static constexpr unsigned char number_kind = 17;
    static constexpr unsigned char date_kind = 18;
    static constexpr unsigned char long_text_kind = 19;

    std::string* long_text() const {
        std::string* s;
        std::memcpy(&s, bytes_, sizeof s);
        return s;
    }
    void release() {
        if (kind_ == long_text_kind) delete long_text();
        kind_ = null_kind;
    }
    void copy_from(const stored_cell& other) {
        if (other.kind_ == long_text_kind) {
            set_text(*other.long_text());
        } else {
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            kind_ = other.kind_;
        }
    }
    void steal(stored_cell& other) {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        kind_ = other.kind_;
        other.kind_ = null_kind;
    }

    alignas(8) unsigned char bytes_[15] = {};
    unsigned char kind_ = null_kind;
};

static_assert(sizeof(stored_cell) == 16);

cell row_ref::operator[](int column) const {
    return cells_[column - 1].value();
}

std::optional<std::int64_t> row_ref::whole(int column) const {
    return cells_[column - 1].whole();
}

// A number beyond the run time's long reads as no value rather than as another number.
nlong row_ref::number(int column) const {
    if (auto v = cells_[column - 1].whole())
        if (*v >= std::numeric_limits<long_t>::min() && *v <= std::numeric_limits<long_t>::max())
            return static_cast<long_t>(*v);
    return std::nullopt;
}

nstring row_ref::text(int column) const {
    if (auto v = cells_[column - 1].text()) return std::string(*v);
    return std::nullopt;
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
        for (std::size_t i = id + 1; i < tree_.size(); i += i & (~i + 1))
            tree_[i] += delta;
        total_ += delta;
    }
    long_t prefix(std::size_t count) const { // live ids among the first `count`
        if (none_dead()) return static_cast<long_t>(count);
        long_t s = 0;
        for (std::size_t i = count; i > 0; i -= i & (~i + 1))
            s += tree_[i];
        return s;
    }
    std::size_t select(long_t k) const { // id of the k-th live row, k from 1
        if (none_dead()) return static_cast<std::size_t>(k - 1);
        std::size_t pos = 0, step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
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

struct datastore::cell_vector : std::vector<stored_cell, large_allocator<stored_cell>> {};

struct datastore::slot {
    std::unique_ptr<std::vector<stored_cell>> original; // as read, once a change is pending
    std::uint64_t changed_columns = 0;
    bool alive = true;
    bool is_new = false;
    bool pending_delete = false;

    bool pending() const { return is_new || pending_delete || changed_columns != 0; }
};

namespace {

std::uint64_t hash_of(const index_key& k) {
    auto h = static_cast<std::uint64_t>(k.first) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(k.second) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// The ids of one index by key, open-addressed with linear probing. A probe reads 8 bytes: part
// of the key's hash and its first id; the key itself is not stored but taken from that first
// row, which the search reads next anyway, so that a table of 100,000 keys stays small enough
// for the processor's caches. The full hash and the further ids of a key lie apart.
class key_table {
  public:
    using id = std::uint32_t;
    static constexpr id unused = 0xFFFFFFFF;
    static constexpr id emptied = 0xFFFFFFFE; // a key whose rows all left; skipped, then dropped
    static constexpr std::size_t id_limit = emptied;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Where a key stands, or npos; `key_of` gives the key of a row by id.
    template <class KeyOf> std::size_t find(const index_key& key, KeyOf key_of) const {
        if (probes_.empty()) return npos;
        const auto h = hash_of(key);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
            const auto& p = probes_[i];
            if (p.front == unused) return npos;
            if (p.front != emptied && p.tag == tag && key_of(p.front) == key) return i;
        }
    }
    id front(std::size_t at) const { return probes_[at].front; }
    const std::vector<id>& rest(std::size_t at) const {
        auto r = details_[at].rest;
        return r ? rests_[r - 1] : none_;
    }

    template <class KeyOf> void add(const index_key& key, std::size_t row_id, KeyOf key_of) {
        if ((used_ + 1) * 4 > probes_.size() * 3) grow();
        const auto h = hash_of(key);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        const auto i = static_cast<id>(row_id);
        std::size_t free = npos;
        for (std::size_t at = h & mask();; at = (at + 1) & mask()) {
            const auto& p = probes_[at];
            if (p.front == unused) {
                if (free == npos) {
                    free = at;
                    ++used_;
                }
                probes_[free] = {tag, i};
                details_[free] = {h, 0};
                return;
            }
            if (p.front == emptied) {
                if (free == npos) free = at;
            } else if (p.tag == tag && key_of(p.front) == key) {
                return add_to(at, i);
            }
        }
    }

    template <class KeyOf> void remove(const index_key& key, std::size_t row_id, KeyOf key_of) {
        const auto at = find(key, key_of);
        if (at == npos) return;
        auto& p = probes_[at];
        auto& r = details_[at].rest;
        const auto i = static_cast<id>(row_id);
        if (p.front == i) {
            if (!r) {
                p.front = emptied;
                return;
            }
            auto& more = rests_[r - 1];
            p.front = more.front();
            more.erase(more.begin());
        } else if (r) {
            auto& more = rests_[r - 1];
            auto it = std::lower_bound(more.begin(), more.end(), i);
            if (it != more.end() && *it == i) more.erase(it);
        }
        if (r && rests_[r - 1].empty()) {
            rests_[r - 1] = {};
            free_rests_.push_back(r);
            r = 0;
        }
    }

    void clear() {
        probes_.clear();
        details_.clear();
        rests_.clear();
        free_rests_.clear();
        used_ = 0;
    }

  private:
    struct probe {
        std::uint32_t tag = 0;
        id front = unused;
    };
    struct detail {
        std::uint64_t hash = 0;
        std::uint32_t rest = 0; // the further ids are rests_[rest - 1], in ascending order
    };

    std::size_t mask() const { return probes_.size() - 1; }

    void add_to(std::size_t at, id i) {
        auto& p = probes_[at];
        auto& r = details_[at].rest;
        if (i == p.front) return;
        if (!r) {
            if (free_rests_.empty()) {
                rests_.emplace_back();
                r = static_cast<std::uint32_t>(rests_.size());
            } else {
                r = free_rests_.back();
                free_rests_.pop_back();
            }
        }
        auto& more = rests_[r - 1];
        if (i < p.front) {
            more.insert(more.begin(), p.front);
            p.front = i;
        } else if (more.empty() || more.back() < i) {
            // Rows mostly arrive in id order, so most additions go to the end.
            more.push_back(i);
        } else {
            auto it = std::lower_bound(more.begin(), more.end(), i);
            if (*it != i) more.insert(it, i);
        }
    }

    void grow() {
        std::size_t live = 0;
        for (const auto& p : probes_)
            live += p.front < emptied;
        std::size_t size = 16;
        while ((live + 1) * 2 > size)
            size *= 2;
        std::vector<probe, large_allocator<probe>> old_probes(size);
        std::vector<detail, large_allocator<detail>> old_details(size);
        old_probes.swap(probes_);
        old_details.swap(details_);
        used_ = 0;
        for (std::size_t k = 0; k < old_probes.size(); ++k) {
            if (old_probes[k].front >= emptied) continue;
            std::size_t at = old_details[k].hash & mask();
            while (probes_[at].front != unused)
                at = (at + 1) & mask();
            probes_[at] = old_probes[k];
            details_[at] = old_details[k];
            ++used_;
        }
    }

    std::vector<probe, large_allocator<probe>> probes_;    // a power of two, at most 3/4 used
    std::vector<detail, large_allocator<detail>> details_; // beside the probes, by position
    std::size_t used_ = 0;
    std::vector<std::vector<id>> rests_;
    std::vector<std::uint32_t> free_rests_;
    static inline const std::vector<id> none_{};
};

} // namespace

struct datastore::index_def {
    std::vector<int> columns;
    key_function key;
    key_table ids;

    auto key_of(const datastore& ds) const {
        return [this, &ds](std::size_t id) { return key(ds.row(id)); };
    }
    bool covers(int column) const {
        return column == 0 || std::find(columns.begin(), columns.end(), column) != columns.end();
    }
};

datastore::datastore(const dataobject& object)
    : object_(object), width_(object.columns.size()), cells_(std::make_unique<cell_vector>()),
      alive_(std::make_unique<numbering>()) {}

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
    if (slots_.size() >= key_table::id_limit)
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

namespace {

// Whole numbers as the driver writes them, read without a detour through strtod; anything else,
// and numbers too long to stay exact in a double, take the general path.
bool plain_whole_number(const char* text, std::size_t length, std::int64_t& value) {
    std::size_t i = length > 0 && text[0] == '-' ? 1 : 0;
    if (length == i || length - i > 15) return false;
    std::int64_t v = 0;
    for (std::size_t k = i; k < length; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        v = v * 10 + (text[k] - '0');
    }
    value = i ? -v : v;
    return true;
}

bool digits(const char* text, int count, unsigned& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

// A fetched value as the column's type; text that is no valid number or date reads as null.
// False when the cell holds the value only approximately (rounded, or a date without its time).
bool store(stored_cell& out, const column_def& col, const char* text, SQLLEN length) {
    if (length == SQL_NULL_DATA) {
        out.set_null();
        return true;
    }
    const auto size = static_cast<std::size_t>(length);
    switch (col.type) {
    case coltype::text:
        out.set_text(std::string_view(text, size));
        return true;
    case coltype::decimal: {
        std::int64_t n = 0;
        if (plain_whole_number(text, size, n) ||
            std::from_chars(text, text + size, n) == std::from_chars_result{text + size, {}}) {
            out.set_number(n);
            return true;
        }
        std::string s(text, size);
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || !std::isfinite(v) || std::fabs(v) > 9.2e18)
            out.set_null();
        else
            out.set_number(static_cast<std::int64_t>(std::llround(v)));
        return false;
    }
    case coltype::date: {
        int y = 0;
        unsigned m = 0, d = 0, year = 0;
        bool exact = true;
        if (size == 10 && text[4] == '-' && text[7] == '-' && digits(text, 4, year) &&
            digits(text + 5, 2, m) && digits(text + 8, 2, d)) {
            y = static_cast<int>(year);
        } else {
            exact = false;
            std::string s(text, size);
            if (std::sscanf(s.c_str(), "%d-%u-%u", &y, &m, &d) != 3) {
                out.set_null();
                return false;
            }
        }
        date dt{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
        if (!dt.ok()) {
            out.set_null();
            return false;
        }
        out.set_date(dt);
        return exact;
    }
    }
    out.set_null();
    return false;
}

// Parameters of one statement, with buffers that live until it has run.
class parameters {
  public:
    void add(const column_def& col, const cell& value) {
        items_.push_back({col.type, value, {}, 0, 0});
        auto& p = items_.back();
        if (is_null(value))
            p.indicator = SQL_NULL_DATA;
        else if (auto n = std::get_if<std::int64_t>(&value))
            p.number = *n;
        else if (auto s = std::get_if<std::string>(&value))
            p.text = *s;
        else
            p.text = to_text(std::get<date>(value));
        if (!is_null(value))
            p.indicator = col.type == coltype::decimal ? 0 : static_cast<SQLLEN>(p.text.size());
    }
    // A value as the database gave it, to be compared by the database itself.
    void add_fetched(const column_def& col, const std::string& text) {
        items_.push_back({col.type, {}, text, 0, static_cast<SQLLEN>(text.size())});
        items_.back().fetched = true;
    }

    bool bind(SQLHSTMT stmt) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            auto& p = items_[i];
            auto number = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc;
            if (p.fetched) {
                const SQLSMALLINT sqltype = p.type == coltype::decimal ? SQL_DECIMAL
                                            : p.type == coltype::date  ? SQL_TYPE_TIMESTAMP
                                                                       : SQL_VARCHAR;
                p.text.reserve(1);
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqltype,
                                      std::max<std::size_t>(p.text.size(), 1), 0, p.text.data(),
                                      static_cast<SQLLEN>(p.text.size()), &p.indicator);
            } else if (p.type == coltype::decimal) {
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                      0, &p.number, 0, &p.indicator);
            } else {
                auto sqltype = p.type == coltype::date ? SQL_TYPE_DATE : SQL_VARCHAR;
                SQLULEN size =
                    p.type == coltype::date ? 10 : std::max<std::size_t>(p.text.size(), 1);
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
        bool fetched = false;
    };
    std::vector<item> items_; // filled before binding, never resized after
};

// "col = ?" or "col IS NULL", as the value read requires.
void match(std::string& sql, parameters& params, const column_def& col, const cell& value,
           const std::string* fetched) {
    if (fetched) {
        sql += col.name + " = ?";
        params.add_fetched(col, *fetched);
    } else if (is_null(value)) {
        sql += col.name + " IS NULL";
    } else {
        sql += col.name + " = ?";
        params.add(col, value);
    }
}

} // namespace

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
        stmt.reset();
        t.finish_read();
        return -1;
    }
    const auto n = width_;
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
        add_row();
        const auto id = slots_.size() - 1;
        auto* row = cells_of(id);
        for (std::size_t i = 0; i < n; ++i) {
            SQLLEN len = lengths[i];
            // A value cut off by the buffer would be written back shortened: the read fails.
            if (len != SQL_NULL_DATA &&
                (len < 0 || len >= static_cast<SQLLEN>(buffers[i].size()))) {
                t.set_error_from(SQL_HANDLE_STMT, stmt.get());
                t.SQLErrText += "\n(column " + object_.columns[i].name + " of row " +
                                std::to_string(slots_.size()) + ": longer than " +
                                std::to_string(buffers[i].size() - 1) + " bytes)";
                stmt.reset();
                t.finish_read();
                clear();
                return -1;
            }
            if (!store(row[i], object_.columns[i], buffers[i].data(), len))
                as_fetched_.emplace(id * width_ + i,
                                    std::string(buffers[i].data(), static_cast<std::size_t>(len)));
        }
    }
    if (rc != SQL_NO_DATA) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        stmt.reset();
        t.finish_read();
        clear();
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
    for (long_t r = first; r <= last; ++r)
        if (is_true(c(row(id_of(r))))) return r;
    return 0;
}

void datastore::build_index(index_def& ix) {
    ix.ids.clear();
    for (std::size_t id = 0; id < slots_.size(); ++id)
        if (slots_[id].alive)
            if (auto k = ix.key(row(id))) ix.ids.add(*k, id, ix.key_of(*this));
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
    // The first row of the key is read to confirm it, and is mostly the row wanted.
    const auto at = ix.ids.find(key, [&](std::size_t id) {
        prefetch(id);
        return ix.key(row(id));
    });
    if (at == key_table::npos) return 0;
    const std::size_t front = ix.ids.front(at);
    const std::size_t from = id_of(first);
    long_t found = 0;
    // True when the search ends at this id: found, or past the last row.
    auto ends_at = [&](std::size_t id) {
        long_t r = row_of(id);
        if (r > last) return true;
        if (id != front) prefetch(id);
        if (also && !is_true(also(row(id)))) return false;
        found = r;
        return true;
    };
    if (front >= from && ends_at(front)) return found;
    const auto& rest = ix.ids.rest(at);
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
            if (auto k = ix.key(row(id))) ix.ids.add(*k, id, ix.key_of(*this));
}

void datastore::index_remove(std::size_t id, int column) {
    for (auto& ix : indexes_)
        if (ix.covers(column))
            if (auto k = ix.key(row(id))) ix.ids.remove(*k, id, ix.key_of(*this));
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

long_t datastore::setitem(long_t r, int column, cell value) {
    if (r < 1 || r > rowcount() || column < 1 || column > static_cast<int>(width_)) return -1;
    auto id = id_of(r);
    auto& s = slots_[id];
    const auto& col = object_.columns[static_cast<std::size_t>(column - 1)];
    if (!is_null(value)) {
        bool fits = (col.type == coltype::decimal && std::holds_alternative<std::int64_t>(value)) ||
                    (col.type == coltype::text && std::holds_alternative<std::string>(value)) ||
                    (col.type == coltype::date && std::holds_alternative<date>(value));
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

bool datastore::send_delete(std::size_t id) {
    std::string sql = "DELETE FROM " + object_.table + " WHERE ";
    parameters params;
    const auto* read = as_read(id);
    for (std::size_t i = 0; i < width_; ++i) {
        if (i) sql += " AND ";
        match(sql, params, object_.columns[i], read[i].value(), fetched_text(id, i));
    }
    return run_one_row(*trans_, sql, params);
}

bool datastore::send_insert(std::size_t id) {
    std::string sql = "INSERT INTO " + object_.table + " (", values;
    parameters params;
    const auto* current = cells_of(id);
    for (std::size_t i = 0; i < width_; ++i) {
        sql += (i ? ", " : "") + object_.columns[i].name;
        values += i ? ", ?" : "?";
        params.add(object_.columns[i], current[i].value());
    }
    sql += ") VALUES (" + values + ")";
    return run_one_row(*trans_, sql, params);
}

bool datastore::send_update(std::size_t id) {
    const auto& s = slots_[id];
    std::string sql = "UPDATE " + object_.table + " SET ", where;
    parameters params;
    const auto* current = cells_of(id);
    bool first = true;
    for (std::size_t i = 0; i < width_; ++i) {
        if (!(s.changed_columns & (std::uint64_t{1} << i))) continue;
        sql += (first ? "" : ", ") + object_.columns[i].name + " = ?";
        params.add(object_.columns[i], current[i].value());
        first = false;
    }
    // The row is the one of its key as read, and only while the columns this update changes
    // still hold what was read: another program's change is refused, not overwritten.
    const auto* read = as_read(id);
    sql += " WHERE ";
    first = true;
    for (std::size_t i = 0; i < width_; ++i) {
        bool changed = s.changed_columns & (std::uint64_t{1} << i);
        if (!object_.columns[i].key && !changed) continue;
        if (!first) sql += " AND ";
        match(sql, params, object_.columns[i], read[i].value(), fetched_text(id, i));
        first = false;
    }
    return run_one_row(*trans_, sql, params);
}

const std::string* datastore::fetched_text(std::size_t id, std::size_t column) const {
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
    for (auto id : pending_)
        if (slots_[id].pending_delete && !send_delete(id)) return -1;
    for (auto id : pending_) {
        const auto& s = slots_[id];
        if (!s.alive) continue;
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
