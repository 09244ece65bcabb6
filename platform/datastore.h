#pragma once

#include "platform/row_statements.h"
#include "platform/row_values.h"
#include "platform/stored_cell.h"
#include "platform/transaction.h"
#include "platform/values.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pb {

class row_numbering;

// Read access to one row for search conditions. Index keys read every row through it, so the
// plain reads are inline.
class row_ref {
  public:
    explicit row_ref(const stored_cell* cells) : cells_(cells) {}
    cell operator[](int column) const;
    std::optional<std::int64_t> whole(int column) const { return cells_[column - 1].whole(); }
    // As the run time's long: a number beyond it reads as no value rather than as another.
    nlong number(int column) const {
        if (auto v = whole(column))
            if (*v >= std::numeric_limits<long_t>::min() &&
                *v <= std::numeric_limits<long_t>::max())
                return static_cast<long_t>(*v);
        return std::nullopt;
    }
    nstring text(int column) const;
    // Valid while the row stands as it is.
    std::optional<std::string_view> text_view(int column) const {
        return cells_[column - 1].text();
    }

  private:
    const stored_cell* cells_;
};

// A search condition: true, false or null, met only by true.
using condition = std::function<tribool(const row_ref&)>;

// Rows of one table in memory with the changes not yet sent: the DataStore of the old run time.
// Rows are numbered from 1 in the order read; appended rows go to the end.
class datastore {
  public:
    explicit datastore(const dataobject& object);
    ~datastore();
    datastore(const datastore&) = delete;
    datastore& operator=(const datastore&) = delete;

    const dataobject& object() const { return object_; }
    void settransobject(transaction& t) { trans_ = &t; }

    // Replaces the rows with those of the table; the row count, or -1 on a database error.
    long_t retrieve();
    long_t rowcount() const;

    // The first row from first to last, in row order, that meets the condition; 0 when none.
    long_t find(const condition& c, long_t first, long_t last) const;

    // An index answers searches for one key without a scan; `key` gives a row's key, or
    // nothing for rows the index leaves out, from the `columns` named and no others. It is
    // kept in step with every change of a row.
    using key_function = std::function<std::optional<index_key>(const row_ref&)>;
    int add_index(std::vector<int> columns, key_function key);
    // As find over the rows whose key is `key`, with an optional further condition.
    long_t find_indexed(int index, index_key key, long_t first, long_t last,
                        const condition& also = {}) const;

    long_t insertrow(); // appends an empty row: its number, below 1 on failure
    // Appends a copy of a row as read, sent as a new row that the database copies from that row
    // (every column compared, as for a delete): the columns set afterwards take their new
    // values, the others carry what the table holds. Its number, or -1 without such a row.
    long_t insertrow_copy(long_t source);
    long_t deleterow(long_t row);                              // 1, or -1 when there is no such row
    long_t setitem(long_t row, int column, const cell& value); // 1, or -1
    cell getitem(long_t row, int column) const;                // an index out of bounds throws
    cell getitem(long_t row, const std::string& column) const;
    nlong getitemnumber(long_t row, const std::string& column) const;
    nstring getitemstring(long_t row, const std::string& column) const;
    ndate getitemdate(long_t row, const std::string& column) const;

    // The database's own text of a value that the row holds only approximately (a fraction in
    // a whole-number column, a date with a time of day, a value of another type); nothing
    // where the row holds the value as stored.
    std::optional<std::string> text_as_fetched(long_t row, int column) const;

    long_t modifiedcount() const;
    long_t deletedcount() const;

    // Sends every pending change; 1 when all were accepted, -1 otherwise (all stay pending).
    // Without `reset_flags` the changes stay pending after they were accepted, until
    // resetupdate: a COMMIT that fails afterwards can still put the rows back.
    long_t update(bool reset_flags = true);
    // Takes the sent changes as what the table now holds.
    void resetupdate();
    // Forgets every pending change: the rows stand again as they were last read or written.
    void undo_pending();

    // After a write whose outcome is in doubt (its COMMIT or a statement failed, and the driver
    // may have stored some of it all the same): reads the rows of the pending changes back by
    // key, and memory then shows what the table holds; nothing stays pending.
    enum class held {
        stored,     // the table holds every change: they count as written
        not_stored, // it does not
        unknown,    // the table cannot be read: the changes are dropped, as uncommitted
    };
    held reread_pending();

  private:
    struct slot;
    struct index_def;
    struct cell_vector;

    std::size_t id_of(long_t row) const;
    long_t row_of(std::size_t id) const;
    std::size_t checked_id(long_t row) const;
    stored_cell* cells_of(std::size_t id);
    const stored_cell* cells_of(std::size_t id) const;
    const stored_cell* as_read(std::size_t id) const;
    row_ref row(std::size_t id) const { return row_ref(cells_of(id)); }
    void prefetch(std::size_t id) const;
    void add_row();
    void clear_row(std::size_t id);
    // The indexes that read `column`; column 0 stands for every index.
    void index_insert(std::size_t id, int column = 0);
    void index_remove(std::size_t id, int column = 0);
    void build_index(index_def& ix);
    void rebuild_indexes();
    // One row of the table as it stands, every value whole.
    struct table_row {
        std::vector<stored_cell> cells;
        std::vector<std::optional<std::string>> approximate; // the database's text, where held
    };
    // Replaces the rows with those of the table, each value read whole however long; false,
    // with the transaction's state set, when the read fails.
    bool retrieve_whole(transaction& t);
    // The row whose key columns hold what `key_cells` hold, or nothing; false when the read
    // fails, with the transaction's state set.
    bool read_by_key(const stored_cell* key_cells, const fetched_text& fetched,
                     std::optional<table_row>& out);
    // Memory takes a row as the table holds it, or drops it; no change stays pending.
    void take_row(std::size_t id, table_row& row);
    void drop_row(std::size_t id);
    bool send_delete(std::size_t id);
    bool send_insert(std::size_t id);
    bool send_update(std::size_t id);

    dataobject object_;
    std::size_t width_; // columns per row
    transaction* trans_ = nullptr;
    std::vector<slot> slots_;            // by id, in row order; dead slots stay as tombstones
    std::unique_ptr<cell_vector> cells_; // width_ values per id, rows side by side
    std::unique_ptr<row_numbering> alive_;
    std::vector<index_def> indexes_;
    std::set<std::size_t> pending_; // ids of the slots with a change not yet sent, in row order
    // The database's own text of values read that a cell holds only approximately (a fraction
    // in a whole-number column, a date with a time of day), by id * width_ + column index: a
    // row is identified by what the table holds, not by the approximation.
    std::unordered_map<std::size_t, std::string> as_fetched_;
    const std::string* fetched_text_of(std::size_t id, std::size_t column) const;
    std::function<const std::string*(std::size_t)> fetched_of(std::size_t id) const;
};

} // namespace pb
