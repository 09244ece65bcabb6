/*
 * Moves values between ODBC statements and stored cells as character text, apart from whole-number
 * parameters. column_buffers binds one buffer per result column, store_fetched converts each
 * fetched text by the column's type, and get_whole reads an unbound value of any length in pieces.
 * parameters keeps every value with its own buffer and indicator, and bind hands their addresses
 * to the driver.
 */
#include "platform/sql_binding.h"

#include "platform/odbc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pb {

namespace {

// Whole numbers as the driver writes them, read without a detour through strtod; anything else,
// and numbers too long to stay exact in a double, take the general path.
bool plain_whole_number(const char* text, std::size_t length, std::int64_t& value) {
    // An optional minus, then 1 to 15 digits, so v stays far inside int64: "-123" gives 123,
    // returned as -123, while "", "-" or "+5" fail here.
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

} // namespace

bool store_fetched(stored_cell& out, const column_def& col, const char* text, SQLLEN length) {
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
        // from_chars must consume the whole text without error: "-42" passes, while "42.0" stops
        // at the point and goes on to strtod.
        if (plain_whole_number(text, size, n) ||
            std::from_chars(text, text + size, n) == std::from_chars_result{text + size, {}}) {
            out.set_number(n);
            return true;
        }
        // A fraction rounds to the nearest whole, "12.5" giving 13, and is reported inexact; text
        // that is no number, is infinite, or lies beyond about ±9.2e18, past what llround can
        // return, becomes null.
        std::string s(text, size);
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || !std::isfinite(v) || std::fabs(v) > 9.2e18)
            out.set_null();
        else
            out.set_number(static_cast<std::int64_t>(std::llround(v)));
        return false;
    }
    case coltype::day: {
        int y = 0;
        unsigned m = 0, d = 0, year = 0;
        bool exact = true;
        // Only yyyy-mm-dd in exactly 10 characters counts as exact; other text, such as a
        // timestamp with its time, goes to sscanf, which keeps the leading date.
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
        // Rejects parsed dates that name no real day, such as month 13.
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

// Each piece ends with a zero, so it holds 1023 bytes: for a 2500-byte value the calls report
// 2500, 1477 and 454, and append 1023, 1023 and 454.
SQLRETURN get_whole(SQLHSTMT stmt, SQLUSMALLINT column, std::string& text, SQLLEN& indicator) {
    text.clear();
    char piece[1024];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, piece, sizeof piece, &length);
        if (rc == SQL_NO_DATA) break; // the earlier pieces held it all
        if (!odbc::succeeded(rc)) return rc;
        if (length == SQL_NULL_DATA) {
            indicator = SQL_NULL_DATA;
            return SQL_SUCCESS;
        }
        // A piece that did not hold the rest fills the buffer up to its terminating zero.
        const bool more = rc == SQL_SUCCESS_WITH_INFO &&
                          (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof piece));
        text.append(piece, more ? sizeof piece - 1
                                : static_cast<std::size_t>(std::max<SQLLEN>(length, 0)));
        if (!more) break;
    }
    indicator = static_cast<SQLLEN>(text.size());
    return SQL_SUCCESS;
}

// Length 300 gives 1201 bytes; length 10 gives 41 and so 1024.
std::size_t text_buffer_size(int length) {
    return static_cast<std::size_t>(std::max(length * 4 + 1, 1024));
}

// Non-text columns get 64 bytes for a number or date in text form. Sizes are fixed here because
// bind gives the driver these addresses.
column_buffers::column_buffers(const std::vector<column_def>& columns)
    : buffers_(columns.size()), lengths_(columns.size()) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        buffers_[i].resize(columns[i].type == coltype::text ? text_buffer_size(columns[i].length)
                                                            : 64);
}

// Columns count from 1; each fetch writes into these buffers and lengths.
SQLRETURN column_buffers::bind(SQLHSTMT stmt) {
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        SQLRETURN rc =
            SQLBindCol(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, buffers_[i].data(),
                       static_cast<SQLLEN>(buffers_[i].size()), &lengths_[i]);
        if (!odbc::succeeded(rc)) return rc;
    }
    return SQL_SUCCESS;
}

void parameters::add(const column_def& col, const cell& value) {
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
    // A decimal column's indicator is 0, as SQL_C_SBIGINT has a fixed size; other columns give
    // their text's byte length.
    if (!is_null(value))
        p.indicator = col.type == coltype::decimal ? 0 : static_cast<SQLLEN>(p.text.size());
}

// A value as the database gave it, to be compared by the database itself.
void parameters::add_fetched(const column_def& col, const std::string& text) {
    items_.push_back({col.type, {}, text, 0, static_cast<SQLLEN>(text.size())});
    items_.back().fetched = true;
}

SQLRETURN parameters::bind(SQLHSTMT stmt) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto& p = items_[i];
        auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc;
        // Fetched text is declared as the column's SQL type so that the database converts it; an
        // empty text still declares a size of 1.
        if (p.fetched) {
            const auto sqltype =
                static_cast<SQLSMALLINT>(p.type == coltype::decimal ? SQL_DECIMAL
                                         : p.type == coltype::day   ? SQL_TYPE_TIMESTAMP
                                                                    : SQL_VARCHAR);
            p.text.reserve(1);
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqltype,
                                  std::max<std::size_t>(p.text.size(), 1), 0, p.text.data(),
                                  static_cast<SQLLEN>(p.text.size()), &p.indicator);
        } else if (p.type == coltype::decimal) {
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &p.number, 0, &p.indicator);
        } else {
            auto sqltype =
                static_cast<SQLSMALLINT>(p.type == coltype::day ? SQL_TYPE_DATE : SQL_VARCHAR);
            // Dates are declared with 10 characters; texts with their byte length, at least 1.
            SQLULEN size = p.type == coltype::day ? 10 : std::max<std::size_t>(p.text.size(), 1);
            p.text.reserve(1);
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqltype, size, 0,
                                  p.text.data(), static_cast<SQLLEN>(p.text.size()), &p.indicator);
        }
        if (!odbc::succeeded(rc)) return rc;
    }
    return SQL_SUCCESS;
}

} // namespace pb
