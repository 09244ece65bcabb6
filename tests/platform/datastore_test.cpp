#include "platform/datastore.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const pb::date leap_day{std::chrono::year{2024}, std::chrono::month{2}, std::chrono::day{29}};

pb::dataobject three_columns() {
    return {"d_test",
            "test",
            {{"n", pb::coltype::decimal, 0, true},
             {"t", pb::coltype::text, 200, false},
             {"d", pb::coltype::date, 0, false}}};
}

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
    RowSetValues() : ds(three_columns()) {}
    pb::datastore ds;
};

TEST_F(RowSetValues, EveryValueReadsBackAsSet) {
    for (const auto& c : values) {
        long row = ds.insertrow();
        ASSERT_EQ(ds.setitem(row, c.column, c.value), 1) << c.name;
        EXPECT_EQ(ds.getitem(row, c.column), c.value) << c.name;
    }
}

TEST_F(RowSetValues, ValuesReplaceEachOtherInPlace) {
    long row = ds.insertrow();
    for (const auto& before : values)
        for (const auto& after : values) {
            if (before.column != 2 || after.column != 2) continue;
            ds.setitem(row, 2, before.value);
            ds.setitem(row, 2, after.value);
            EXPECT_EQ(ds.getitem(row, "t"), after.value) << before.name << " then " << after.name;
        }
}

TEST_F(RowSetValues, RowsKeepTheirValuesWhileTheRowSetGrows) {
    const std::string long_text(100, 'q');
    for (long i = 1; i <= 5000; ++i) {
        long row = ds.insertrow();
        ds.setitem(row, 1, std::int64_t{i});
        ds.setitem(row, 2, long_text + std::to_string(i));
        ds.setitem(row, 3, leap_day);
    }
    for (long row : {1L, 2L, 1000L, 4999L, 5000L}) {
        EXPECT_EQ(ds.getitemnumber(row, "n"), row);
        EXPECT_EQ(ds.getitemstring(row, "t"), long_text + std::to_string(row));
        EXPECT_EQ(ds.getitemdate(row, "d"), leap_day);
    }
    ds.deleterow(1);
    EXPECT_EQ(ds.getitemstring(1, "t"), long_text + "2") << "rows after a deleted row move up";
}

TEST_F(RowSetValues, ValuesOfAnotherTypeAreRefused) {
    long row = ds.insertrow();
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

TEST_F(RowSetValues, ReadsOutsideTheRowsAreObjectErrors) {
    ds.insertrow();
    EXPECT_THROW(ds.getitem(2, 1), pb::object_error);
    EXPECT_THROW(ds.getitem(1, 4), pb::object_error);
    EXPECT_THROW(ds.getitemstring(1, "nothing"), pb::object_error);
    EXPECT_EQ(ds.setitem(2, 1, std::int64_t{1}), -1);
    EXPECT_EQ(ds.setitem(1, 0, std::int64_t{1}), -1);
}

} // namespace
