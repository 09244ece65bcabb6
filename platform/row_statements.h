#pragma once

#include "platform/row_values.h"
#include "platform/sql_binding.h"
#include "platform/stored_cell.h"
#include "platform/transaction.h"

#include <cstdint>
#include <functional>
#include <string>

// The SQL of a row set: the SELECT that reads its table and the statements that write one row.
namespace pb {

std::string select_sql(const dataobject& object);

// A statement with its parameters.
struct row_statement {
    std::string sql;
    parameters params;
};

// The database's own text of a column's value as read, where a cell holds it only
// approximately; null elsewhere.
using fetched_text = std::function<const std::string*(std::size_t column)>;

// Every column of the row whose key columns hold what `key_cells` hold.
row_statement select_by_key_statement(const dataobject& object, const stored_cell* key_cells,
                                      const fetched_text& fetched);

// How the columns other than the key are compared with the values as read. The embedded
// database keeps any value in any column and its driver reads a BLOB as its quoted hex: there a
// value is compared as the driver read it, by its text, so that a value of another type that
// another program stored still matches itself.
enum class comparison { typed, as_read_text };

// The row as read, every column compared.
row_statement delete_statement(const dataobject& object, const stored_cell* read,
                               const fetched_text& fetched, comparison how = comparison::typed);
row_statement insert_statement(const dataobject& object, const stored_cell* current);
// A new row copied in SQL from the source row as read, every column of the source compared: the
// columns of `changed` take their current values, the others the source's values exactly as the
// table holds them, whatever the row set reads them as.
row_statement copy_statement(const dataobject& object, const stored_cell* current,
                             std::uint64_t changed, const stored_cell* source,
                             const fetched_text& fetched, comparison how);
// The columns of `changed` (bit 0 for the first) set to their current values.
row_statement update_statement(const dataobject& object, const stored_cell* current,
                               const stored_cell* read, std::uint64_t changed,
                               const fetched_text& fetched, comparison how = comparison::typed);

// Runs one statement; true when it ran and touched exactly one row. A statement that touches
// none leaves the transaction's state at "not found": the row changed since it was read.
bool run_one_row(transaction& t, row_statement& s);

} // namespace pb
