/*
 * Exercises a datastore directly, with no database. Values set into cells read back unchanged
 * across the edges of how a row stores them, and texts overwrite each other in place. Rows keep
 * their values as the set grows and after a delete. Wrong types and out-of-range positions are
 * refused, and so are tables beyond the row set's limits when they are defined. Rows and columns
 * count from one, setitem returns 1 or -1, and reads out of range throw object_error.
 */
#include "platform/datastore.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A leap day, so the date column must keep a day that exists only in some years.
const pb::date leap_day{std::chrono::year{2024}, std::chrono::month{2}, std::chrono::day{29}};

// Column 1 holds numbers, column 2 texts of up to 200, and column 3 dates. The tests address them
// by these positions and by the names "n", "t" and "d".
pb::dataobject three_columns() {
    return {"d_test",
            "test",
            {{"n", pb::coltype::decimal, 0, true},
             {"t", pb::coltype::text, 200, false},
             {"d", pb::coltype::day, 0, false}}};
}

// column counts from one; an empty cell stands for null.
struct value_case {
    const char* name;
    int column;
    pb::cell value;
};

// Values at the edges of how a row keeps them: texts that just fit in place and just do not,
// numbers at the ends of their range, a text with a zero byte inside.
const value_case values[] = {
    {"null number", 1, {}},
    {"zero", 1, std::int64_t{0}},
    {"largest number", 1, std::numeric_limits<std::int64_t>::max()},
    {"smallest number", 1, std::numeric_limits<std::int64_t>::min()},
    {"null text", 2, {}},
    {"empty text", 2, std::string()},
    {"15 characters", 2, std::string("abcdefghijklmno")},
    {"16 characters", 2, std::string("abcdefghijklmnop")},
    {"200 characters", 2, std::string(200, 'x')},
    {"zero byte inside", 2,
     std::string("kyv\0"
                 "16",
                 6)},
    {"null date", 3, {}},
    {"date", 3, leap_day},
};

class RowSetValues : public ::testing::Test {
  protected:
    // Each test gets a fresh, empty datastore of the three columns.
    RowSetValues() : ds(three_columns()) {}
    pb::datastore ds;
};

TEST_F(RowSetValues, EveryValueReadsBackAsSet) {
    // Each value gets its own new row, so no case sees another's leftovers.
    for (const auto& c : values) {
        pb::long_t row = ds.insertrow();
        ASSERT_EQ(ds.setitem(row, c.column, c.value), 1) << c.name;
        EXPECT_EQ(ds.getitem(row, c.column), c.value) << c.name;
    }
}

// Only the text cases are paired: six values, so 36 pairs, each written over the other in the same
// cell. A short text after a long one, or the reverse, must read back exactly, with no stale
// bytes.
TEST_F(RowSetValues, ValuesReplaceEachOtherInPlace) {
    pb::long_t row = ds.insertrow();
    for (const auto& before : values)
        for (const auto& after : values) {
            if (before.column != 2 || after.column != 2) continue;
            ds.setitem(row, 2, before.value);
            ds.setitem(row, 2, after.value);
            EXPECT_EQ(ds.getitem(row, "t"), after.value) << before.name << " then " << after.name;
        }
}

// 5000 rows, each with a text over 100 characters, make the storage grow many times. Row i holds i
// in "n", so the checked rows prove that nothing moved or was lost.
TEST_F(RowSetValues, RowsKeepTheirValuesWhileTheRowSetGrows) {
    const std::string long_text(100, 'q');
    for (pb::long_t i = 1; i <= 5000; ++i) {
        pb::long_t row = ds.insertrow();
        ds.setitem(row, 1, std::int64_t{i});
        ds.setitem(row, 2, long_text + std::to_string(i));
        ds.setitem(row, 3, leap_day);
    }
    for (pb::long_t row : {1, 2, 1000, 4999, 5000}) {
        EXPECT_EQ(ds.getitemnumber(row, "n"), row);
        EXPECT_EQ(ds.getitemstring(row, "t"), long_text + std::to_string(row));
        EXPECT_EQ(ds.getitemdate(row, "d"), leap_day);
    }
    // Deleting row 1 renumbers the rest: the new row 1 is the old row 2.
    ds.deleterow(1);
    EXPECT_EQ(ds.getitemstring(1, "t"), long_text + "2") << "rows after a deleted row move up";
}

// Each refused set returns -1 and leaves the cell untouched: "kept" stays, and column 1 stays
// null. A number such as 20240229 is not taken as a date.
TEST_F(RowSetValues, ValuesOfAnotherTypeAreRefused) {
    pb::long_t row = ds.insertrow();
    ds.setitem(row, 2, std::string("kept"));
    const value_case wrong[] = {{"text in a number", 1, std::string("1")},
                                {"number in a text", 2, std::int64_t{1}},
                                {"date in a text", 2, leap_day},
                                {"number in a date", 3, std::int64_t{20240229}}};
    for (const auto& c : wrong)
        EXPECT_EQ(ds.setitem(row, c.column, c.value), -1) << c.name;
    EXPECT_EQ(ds.getitemstring(row, "t"), "kept");
    EXPECT_EQ(ds.getitem(row, 1), pb::cell{});
}

// With one row and three columns, row 2, column 4 and an unknown name throw on reading. setitem
// returns -1 instead of throwing, also for column 0, since columns start at 1.
TEST_F(RowSetValues, ReadsOutsideTheRowsAreObjectErrors) {
    ds.insertrow();
    EXPECT_THROW(ds.getitem(2, 1), pb::object_error);
    EXPECT_THROW(ds.getitem(1, 4), pb::object_error);
    EXPECT_THROW(ds.getitemstring(1, "nothing"), pb::object_error);
    EXPECT_EQ(ds.setitem(2, 1, std::int64_t{1}), -1);
    EXPECT_EQ(ds.setitem(1, 0, std::int64_t{1}), -1);
}

// A table is refused when it is defined if the row set cannot hold it: more columns than a
// row's change mask has bits, or a text column whose buffer size cannot be counted.
struct table_case {
    const char* name;
    // Number of columns in the table built by wide_table.
    std::size_t columns;
    // Buffer length of the first column, which is the only text column.
    int text_length;
    bool accepted;
};

// 64 columns is the most a row's change mask holds. The longest accepted text length is (INT_MAX -
// 1) / 4, and one more than that is refused, as is a negative length.
const table_case tables[] = {
    {"64 columns", 64, 10, true},
    {"65 columns", 65, 10, false},
    {"200 columns", 200, 10, false},
    {"empty text column", 1, 0, true},
    {"longest text column", 1, (std::numeric_limits<int>::max() - 1) / 4, true},
    {"text column too long", 1, (std::numeric_limits<int>::max() - 1) / 4 + 1, false},
    {"text column of negative length", 1, -1, false},
};

// Column 1 is a text of the given length; the others are numbers, named "c1" to "cN".
pb::dataobject wide_table(std::size_t columns, int text_length) {
    pb::dataobject d{"d_wide", "wide", {}};
    for (std::size_t i = 1; i <= columns; ++i)
        d.columns.push_back({"c" + std::to_string(i),
                             i == 1 ? pb::coltype::text : pb::coltype::decimal,
                             i == 1 ? text_length : 0, i == 1});
    return d;
}

TEST(RowSetLimits, TablesBeyondTheLimitsAreRefusedWhenDefined) {
    for (const auto& c : tables) {
        const auto object = wide_table(c.columns, c.text_length);
        if (!c.accepted) {
            EXPECT_THROW(pb::datastore{object}, pb::object_error) << c.name;
            continue;
        }
        // Every column of a table that is accepted keeps its change apart.
        pb::datastore ds(object);
        ds.insertrow();
        // Clears the state the insert left, so the count below reflects the single setitem.
        ds.resetupdate();
        ASSERT_EQ(
            ds.setitem(1, static_cast<int>(c.columns),
                       c.columns == 1 ? pb::cell{std::string("x")} : pb::cell{std::int64_t{7}}),
            1)
            << c.name;
        EXPECT_EQ(ds.modifiedcount(), 1) << c.name;
        // Undoing restores null, which shows that the last column's change was tracked on its own.
        ds.undo_pending();
        EXPECT_EQ(ds.getitem(1, static_cast<int>(c.columns)), pb::cell{}) << c.name;
    }
}

// The message names the table, its column count and the limit.
TEST(RowSetLimits, TheRefusalSaysWhy) {
    try {
        pb::datastore ds(wide_table(65, 10));
        FAIL() << "a table of 65 columns was accepted";
    } catch (const pb::object_error& e) {
        EXPECT_STREQ(e.what(), "d_wide has 65 columns; a row set holds at most 64");
    }
}

} // namespace
