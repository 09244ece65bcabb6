#pragma once

#include "platform/row_values.h"
#include "platform/stored_cell.h"

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// Values between a row set and ODBC statements: result columns bound for fetching and read into
// cells, and statement parameters bound from cells.
namespace pb {

// A fetched value as the column's type; text that is no valid number or date reads as null.
// False when the cell holds the value only approximately (rounded, or a date without its time).
bool store_fetched(stored_cell& out, const column_def& col, const char* text, SQLLEN length);

// The result columns of a statement, each bound to a text buffer of its own that holds the
// longest value the column can have.
class column_buffers {
  public:
    explicit column_buffers(const std::vector<column_def>& columns);
    // SQL_SUCCESS, or the first failure of a column's binding.
    SQLRETURN bind(SQLHSTMT stmt);

    const char* text(std::size_t column) const { return buffers_[column].data(); }
    SQLLEN length(std::size_t column) const { return lengths_[column]; }
    // The longest value that fits, in bytes.
    std::size_t capacity(std::size_t column) const { return buffers_[column].size() - 1; }
    // Whether the column's value was cut off or the driver gave no usable length.
    bool cut_off(std::size_t column) const {
        const SQLLEN len = lengths_[column];
        return len != SQL_NULL_DATA && (len < 0 || len > static_cast<SQLLEN>(capacity(column)));
    }

  private:
    std::vector<std::vector<char>> buffers_;
    std::vector<SQLLEN> lengths_;
};

// The value of one unbound column of the current row, whole however long it is: read in pieces.
// `indicator` is SQL_NULL_DATA for null, else the length of `text`.
SQLRETURN get_whole(SQLHSTMT stmt, SQLUSMALLINT column, std::string& text, SQLLEN& indicator);

// The bytes a text column's buffer takes for `length` characters of up to 4 bytes each and the
// terminating zero, at least 1024; `length` from 0 to text_length_limit.
std::size_t text_buffer_size(int length);
constexpr int text_length_limit = (std::numeric_limits<int>::max() - 1) / 4;

// Parameters of one statement, with buffers that live until it has run.
class parameters {
  public:
    void add(const column_def& col, const cell& value);
    // A value as the database gave it, to be compared by the database itself.
    void add_fetched(const column_def& col, const std::string& text);
    // SQL_SUCCESS, or the first failure of a parameter's binding.
    SQLRETURN bind(SQLHSTMT stmt);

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

} // namespace pb
