/*
 * Builds each statement's SQL by concatenating column names and '?' placeholders, adding every
 * parameter in the same order as its placeholder appears in the text so that binding lines up.
 * Write statements find their row by comparing columns with the values as read, through one helper
 * that chooses between an equality, an IS NULL test and a text comparison. run_one_row prepares,
 * binds and executes one such statement on the transaction's connection. It reports any
 * affected-row count other than one as a not-found state.
 */
#include "platform/row_statements.h"

namespace pb {

namespace {

// "col = ?" or "col IS NULL", as the value read requires.
void match(row_statement& s, const column_def& col, const cell& value, const std::string* fetched,
           comparison how = comparison::typed) {
    // Text comparison applies only in as_read_text mode, never to key columns, and only when there
    // is read text or a non-null text value. A null non-text column still falls through to IS
    // NULL.
    const bool by_text = how == comparison::as_read_text && !col.key &&
                         (fetched || (col.type == coltype::text && !is_null(value)));
    if (by_text) {
        const auto& c = col.name;
        // A BLOB is turned into its quoted form and any other value is cast to text, so the column
        // is compared as the driver read it. The parameter is bound as text, using the fetched
        // text when there is one.
        s.sql += "(CASE WHEN typeof(" + c + ") = 'blob' THEN quote(" + c + ") ELSE CAST(" + c +
                 " AS TEXT) END) = ?";
        s.params.add(column_def{c, coltype::text}, fetched ? cell(*fetched) : value);
    } else if (fetched) {
        s.sql += col.name + " = ?";
        s.params.add_fetched(col, *fetched);
    } else if (is_null(value)) {
        s.sql += col.name + " IS NULL";
    } else {
        s.sql += col.name + " = ?";
        s.params.add(col, value);
    }
}

bool changed_column(std::uint64_t changed, std::size_t column) {
    // Bit n stands for column n: a changed value of 0b101 marks columns 0 and 2.
    return changed & (std::uint64_t{1} << column);
}

} // namespace

std::string select_sql(const dataobject& object) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < object.columns.size(); ++i)
        sql += (i ? ", " : "") + object.columns[i].name;
    return sql + " FROM " + object.table;
}

row_statement select_by_key_statement(const dataobject& object, const stored_cell* key_cells,
                                      const fetched_text& fetched) {
    row_statement s{select_sql(object) + " WHERE ", {}};
    bool first = true;
    for (std::size_t i = 0; i < object.columns.size(); ++i) {
        // Only key columns are matched, joined by AND, with the first one written without it.
        if (!object.columns[i].key) continue;
        if (!first) s.sql += " AND ";
        match(s, object.columns[i], key_cells[i].value(), fetched(i));
        first = false;
    }
    return s;
}

row_statement delete_statement(const dataobject& object, const stored_cell* read,
                               const fetched_text& fetched, comparison how) {
    row_statement s{"DELETE FROM " + object.table + " WHERE ", {}};
    for (std::size_t i = 0; i < object.columns.size(); ++i) {
        if (i) s.sql += " AND ";
        // Every column, key or not, must still hold what was read, so a row changed since then is
        // not deleted.
        match(s, object.columns[i], read[i].value(), fetched(i), how);
    }
    return s;
}

row_statement insert_statement(const dataobject& object, const stored_cell* current) {
    row_statement s{"INSERT INTO " + object.table + " (", {}};
    std::string values;
    for (std::size_t i = 0; i < object.columns.size(); ++i) {
        s.sql += (i ? ", " : "") + object.columns[i].name;
        values += i ? ", ?" : "?";
        // Parameters are added in column order, matching the placeholders of the VALUES list.
        s.params.add(object.columns[i], current[i].value());
    }
    s.sql += ") VALUES (" + values + ")";
    return s;
}

row_statement copy_statement(const dataobject& object, const stored_cell* current,
                             std::uint64_t changed, const stored_cell* source,
                             const fetched_text& fetched, comparison how) {
    row_statement s{"INSERT INTO " + object.table + " (", {}};
    std::string values;
    for (std::size_t i = 0; i < object.columns.size(); ++i) {
        const auto& col = object.columns[i];
        s.sql += (i ? ", " : "") + col.name;
        values += i ? ", " : "";
        // An unchanged column is named in the SELECT list, so the new row takes the source row's
        // stored value as it is. With columns a and b and only b changed, this gives INSERT INTO t
        // (a, b) SELECT a, ? FROM t WHERE ...
        if (!changed_column(changed, i)) {
            values += col.name;
            continue;
        }
        // The server gives a parameter in a select list no type of its own.
        const char* type = col.type == coltype::decimal ? "NUMERIC"
                           : col.type == coltype::day   ? "DATE"
                                                        : "VARCHAR";
        // In as_read_text mode the placeholder is left without a cast.
        values += how == comparison::typed ? "CAST(? AS " + std::string(type) + ")" : "?";
        s.params.add(col, current[i].value());
    }
    // The WHERE parameters are added after those of the select list, which is the same order as
    // their placeholders in the text.
    s.sql += ") SELECT " + values + " FROM " + object.table + " WHERE ";
    for (std::size_t i = 0; i < object.columns.size(); ++i) {
        if (i) s.sql += " AND ";
        match(s, object.columns[i], source[i].value(), fetched(i), how);
    }
    return s;
}

row_statement update_statement(const dataobject& object, const stored_cell* current,
                               const stored_cell* read, std::uint64_t changed,
                               const fetched_text& fetched, comparison how) {
    row_statement s{"UPDATE " + object.table + " SET ", {}};
    bool first = true;
    for (std::size_t i = 0; i < object.columns.size(); ++i) {
        if (!changed_column(changed, i)) continue;
        s.sql += (first ? "" : ", ") + object.columns[i].name + " = ?";
        // Only columns whose bit is set in changed appear in SET, and each binds its current
        // value.
        s.params.add(object.columns[i], current[i].value());
        first = false;
    }
    // The row is the one of its key as read, and only while the columns this update changes
    // still hold what was read: another program's change is refused, not overwritten.
    s.sql += " WHERE ";
    first = true;
    for (std::size_t i = 0; i < object.columns.size(); ++i) {
        // A column joins the WHERE clause when it is a key or was changed. Unchanged non-key
        // columns are not compared, so another program's change to them does not block this
        // update.
        if (!object.columns[i].key && !changed_column(changed, i)) continue;
        if (!first) s.sql += " AND ";
        match(s, object.columns[i], read[i].value(), fetched(i), how);
        first = false;
    }
    return s;
}

bool run_one_row(transaction& t, row_statement& s) {
    odbc::statement stmt(t.dbc());
    if (!stmt) {
        // When no statement handle could be made, the diagnostics are read from the connection
        // handle instead.
        t.set_error_from(SQL_HANDLE_DBC, t.dbc());
        return false;
    }
    if (!odbc::succeeded(SQLPrepare(stmt.get(), (SQLCHAR*)s.sql.c_str(), SQL_NTS)) ||
        !odbc::succeeded(s.params.bind(stmt.get()))) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    // The write is noted before executing, so it is noted even when the execute below fails.
    t.note_write();
    SQLRETURN rc = SQLExecute(stmt.get());
    // ODBC returns SQL_NO_DATA when a searched UPDATE or DELETE touches no row, which here means
    // the row is gone or has changed.
    if (rc == SQL_NO_DATA) {
        t.set_not_found("Row changed between retrieve and update.");
        return false;
    }
    SQLLEN count = 0;
    if (!odbc::succeeded(rc) || !odbc::succeeded(SQLRowCount(stmt.get(), &count))) {
        t.set_error_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    // Zero rows and several rows both fail, because the statement was meant to touch exactly one.
    if (count != 1) {
        t.set_not_found("Row changed between retrieve and update.");
        return false;
    }
    return true;
}

} // namespace pb
