#include "platform/datastore.h"

#include "platform/datastore_storage.h"
#include "platform/row_numbering.h"
#include "platform/row_statements.h"
#include "platform/runtime_error.h"
#include "platform/sql_binding.h"
#include "platform/stored_cell.h"

namespace pb {

namespace {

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

} // namespace pb
