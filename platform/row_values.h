#pragma once

#include "platform/values.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What the parts of a row set share: a table's columns, a column's value and an index's key.
namespace pb {

enum class coltype { decimal, text, day }; // day: a calendar date

struct column_def {
    std::string name;
    coltype type = coltype::text;
    int length = 0; // characters, for text columns
    bool key = false;
};

// A DataWindow object used as a data definition: all columns of one table, in order.
struct dataobject {
    std::string name;
    std::string table;
    std::vector<column_def> columns;

    int column_number(const std::string& column) const; // from 1; 0 when there is none
};

// A column's value; monostate is null. Decimal columns hold whole numbers.
using cell = std::variant<std::monostate, std::int64_t, std::string, date>;

inline bool is_null(const cell& c) {
    return std::holds_alternative<std::monostate>(c);
}

// The key of a row in an index: one or two whole numbers.
struct index_key {
    std::int64_t first = 0;
    std::int64_t second = 0;
    bool operator==(const index_key&) const = default;
};

} // namespace pb
