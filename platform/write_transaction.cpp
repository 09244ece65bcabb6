#include "platform/write_transaction.h"

#include "platform/row_statements.h"

namespace pb {

write_transaction::~write_transaction() {
    if (!ended_) take_back(true);
}

void write_transaction::take_back(bool keep_state) {
    ended_ = true;
    const auto failure = t_.saved_state();
    if (t_.connected()) t_.rollback();
    rows_.undo_pending();
    if (keep_state) t_.restore(failure);
}

write_transaction::outcome write_transaction::settle(bool commit_sent) {
    ended_ = true;
    const auto failure = t_.saved_state();
    // Rolled back where it was written, the change is not in the table, and reading that back
    // would only meet again a lock that made the write fail.
    if (t_.recover()) {
        rows_.undo_pending();
        t_.restore(failure);
        return outcome::failed;
    }
    // Otherwise what the driver reported cannot be taken as what the table holds: it may have
    // stored a statement on its own, or a COMMIT that failed to answer may have been carried out.
    const auto held = rows_.reread_pending();
    if (held == datastore::held::stored) {
        t_.set_success();
        return outcome::committed;
    }
    if (held == datastore::held::unknown && !t_.connected())
        t_.set_unreachable(failure, !commit_sent && !t_.embedded());
    else
        t_.restore(failure);
    return outcome::failed;
}

write_transaction::outcome write_transaction::commit(const std::function<bool()>& check) {
    database_wait wait;
    if (!t_.ready_to_write()) {
        take_back(true);
        return outcome::failed;
    }
    if (rows_.update(false) > 0) {
        if (check && !check()) {
            if (t_.SQLCode < 0) return settle(false);
            take_back(false);
            return outcome::vetoed;
        }
        t_.commit();
        if (t_.SQLCode >= 0) {
            ended_ = true;
            rows_.resetupdate();
            return outcome::committed;
        }
        return settle(true);
    }
    if (t_.SQLCode < 0) return settle(false);
    take_back(false);
    return t_.SQLCode < 0 ? outcome::failed : outcome::refused;
}

std::optional<bool> holds_key(transaction& t, const dataobject& object,
                              const std::vector<cell>& key) {
    row_statement s{"SELECT 1 FROM " + object.table + " WHERE ", {}};
    std::size_t k = 0;
    for (const auto& col : object.columns) {
        if (!col.key || k == key.size()) continue;
        const auto& value = key[k++];
        s.sql += (k > 1 ? " AND " : "") + col.name + (is_null(value) ? " IS NULL" : " = ?");
        if (!is_null(value)) s.params.add(col, value);
    }
    // The embedded database has one writer at a time, which this transaction already is.
    if (!t.embedded()) s.sql += " FOR KEY SHARE";
    odbc::statement stmt(t.dbc());
    if (!stmt) {
        t.set_error_from(SQL_HANDLE_DBC, t.dbc());
        return std::nullopt;
    }
    if (!odbc::succeeded(SQLPrepare(stmt.get(), (SQLCHAR*)s.sql.c_str(), SQL_NTS)) ||
        !odbc::succeeded(s.params.bind(stmt.get())) || !odbc::succeeded(SQLExecute(stmt.get()))) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return std::nullopt;
    }
    const SQLRETURN rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) return false;
    if (!odbc::succeeded(rc)) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return std::nullopt;
    }
    return true;
}

} // namespace pb
