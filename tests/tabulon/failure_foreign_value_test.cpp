#include "write_failure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// Values that other programs stored and that the row set holds only approximately: the rows
// stay writable, and a write leaves such a value as it stands unless it changes it.
TEST_F(WriteFailure, RowsWrittenByOtherProgramsStayWritable) {
    const bool sqlite = current_backend() == backend::sqlite;
    struct row {
        const char* name;
        const char* column;
        const char* value;          // as stored by the other program
        const char* pg_schema;      // how another tool declared the column on PostgreSQL
        const char* stored;         // as the table then holds it, read as text
        bool embedded_only = false; // a value of another type than its column's
    };
    const row cases[] = {
        {"fraction", "sys_level", "12.7", "NUMERIC(12,1)", "12.7"},
        {"date with a time of day", "sys_up_date", "'2024-05-01 10:30:00'", "TIMESTAMP",
         "2024-05-01 10:30:00"},
        {"number beyond the long range", "sys_level", "5000000000", nullptr, "5000000000"},
        {"BLOB in a date column", "sys_up_date", "X'0102414243'", nullptr, "X'0102414243'", true},
        {"BLOB in a text column", "couleur", "X'00FF'", nullptr, "X'00FF'", true},
        {"text in a number column", "sys_weight", "'heavy'", nullptr, "heavy", true},
        {"text in a date column", "sys_up_date", "'infinity'", nullptr, "infinity", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.embedded_only && !sqlite) continue;
        if (!sqlite && c.pg_schema)
            net.sql().exec(std::string("ALTER TABLE system_vmx ALTER COLUMN ") + c.column +
                           " TYPE " + c.pg_schema);
        net.sql().exec(std::string("UPDATE system_vmx SET ") + c.column + " = " + c.value +
                       " WHERE sys_group_no = 20");
        db.closedatabase();
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        const auto stored_text = stored(c.column, 20, 3);
        ASSERT_TRUE(stored_text);
        EXPECT_NE(stored_text->find(c.stored), std::string::npos) << *stored_text;

        tap_data tap = read(20, 3);
        const bool was_on = tap.status == "ON";
        EXPECT_TRUE(was_on ? db.set_off(tap) : db.set_on(tap));
        EXPECT_FALSE(tap.changed) << sqlca.SQLErrText;
        EXPECT_EQ(stored("sys_status", 20, 3), was_on ? "OFF" : "ON");
        EXPECT_EQ(stored(c.column, 20, 3), stored_text) << "a status change leaves it";

        tap = read(20, 4);
        tap.client_alias = "renamed";
        tap.changed = true;
        EXPECT_EQ(db.settap(tap), 1) << sqlca.SQLErrText;
        EXPECT_EQ(stored(c.column, 20, 4), stored_text);

        tap = read(20, 5);
        tap.level = 8;
        tap.last_update =
            pb::date{std::chrono::year{2025}, std::chrono::month{1}, std::chrono::day{2}};
        tap.changed = true;
        EXPECT_EQ(db.settap(tap), 1) << "the row is found by what the table holds";
        EXPECT_EQ(pb::Real(stored("sys_level", 20, 5)), 8.0f);
        EXPECT_EQ(stored("sys_up_date", 20, 5).value_or("").substr(0, 10), "2025-01-02");

        tap = read(20, 6);
        EXPECT_EQ(db.deletetap(tap), 1) << sqlca.SQLErrText;
        EXPECT_EQ(count("sys_group_no = 20 AND sys_tap_no = 6"), "0");
        net.sql().exec(input_row("20", "6", "'kyv32'", "'ON'", "10", "3"));
    }
}

// Such a value is compared as the table holds it: when another program changes it after it was
// read, the delete is refused like any other change.
TEST_F(WriteFailure, ChangedValueOfAnotherTypeIsStillSeen) {
    if (current_backend() != backend::sqlite) GTEST_SKIP() << "the server keeps types apart";
    net.sql().exec("UPDATE system_vmx SET sys_up_date = X'0102' WHERE sys_group_no = 20");
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    net.sql().exec("UPDATE system_vmx SET sys_up_date = X'0103' WHERE sys_group_no = 20");
    tap_data tap = read(20, 7);
    EXPECT_EQ(db.deletetap(tap), -2);
    EXPECT_EQ(count("sys_group_no = 20 AND sys_tap_no = 7"), "1");
}

// A text longer than its column, stored by another program where the schema does not check
// lengths, is read whole: the network opens, and the text is never written back shortened.
TEST_F(WriteFailure, TextLongerThanItsColumnIsReadWholeAndKept) {
    if (current_backend() == backend::sqlite)
        net.sql().exec("PRAGMA ignore_check_constraints = ON");
    else
        net.sql().exec("ALTER TABLE system_vmx ALTER COLUMN user_field1 TYPE TEXT");
    const std::string long_text = std::string(3000, 'x') + "end";
    net.sql().exec("UPDATE system_vmx SET user_field1 = '" + long_text +
                   "' WHERE sys_group_no = 20 AND sys_tap_no = 3");
    db.closedatabase();
    db.messageactive(true);
    net.messages.shown.clear();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    EXPECT_TRUE(net.messages.shown.empty());
    EXPECT_EQ(db.totaltaps(), 69);
    tap_data tap = read(20, 3);
    EXPECT_EQ(tap.user_field1, long_text);

    tap.couleur = "blue";
    tap.changed = true;
    EXPECT_EQ(db.settap(tap), 1) << sqlca.SQLErrText;
    EXPECT_TRUE(db.set_on(tap));
    EXPECT_FALSE(tap.changed) << sqlca.SQLErrText;
    EXPECT_EQ(stored("couleur", 20, 3), "blue");
    EXPECT_EQ(stored("user_field1", 20, 3), long_text) << "never written back shortened";
    EXPECT_EQ(read(20, 3).user_field1, long_text);
}

} // namespace
