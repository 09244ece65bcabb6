/*
 * Tests how db_adressable turns rows of its system_vmx row set into tap_data records, on small
 * networks that the fixtures write. Records holds a root, a row with nothing but its keys, and a
 * row with every field named; StoredValues holds a long text, a fractional level and a negative
 * weight. The tests cover rows out of range, null columns, the column-to-field mapping, values
 * after undone changes, and the local alias rule. Tests without a fixture use a db_adressable that
 * never opened a database.
 */
#include "network_test.h"
#include "tabulon/dataobjects.h"

using tabulon::tap_data;

namespace {

class Records : public OpenNetwork {
  protected:
    Records()
        : OpenNetwork(input_row("0", "0", "'root'", "'none'", "0", "0") +
                      "INSERT INTO system_vmx (sys_group_no, sys_tap_no) VALUES (5, 1);\n" +
                      input_row("5", "2", "'qvm'", "'ON'", "NULL", "NULL", "'named'") +
                      "UPDATE system_vmx SET sys_level = 3, sys_weight = 4, sys_up_date = "
                      "'2024-02-29', sys_alias2 = 'qvm@5_2' WHERE sys_tap_no = 2;\n") {}
};

TEST_F(Records, RowsOutsideTheRowSetLeaveTheRecordUntouched) {
    tap_data tap;
    tap.changed = true;
    tap.client_alias = "mine";
    const tap_data before = tap;
    // The row set holds three rows, so 4 is one past the end, and 0 and -1 lie before the first.
    for (pb::long_t row : {0, -1, 4}) {
        db.extracttapdata(row, tap);
        EXPECT_EQ(tap, before) << "row " << row;
    }
}

TEST_F(Records, ReadingSetsTheFlags) {
    tap_data tap;
    tap.changed = true;
    tap.from_database = false;
    tap.tree_item = 42;
    // Reading row 1 clears changed and sets from_database, while tree_item keeps its 42 because no
    // column feeds it.
    db.extracttapdata(1, tap);
    EXPECT_FALSE(tap.changed);
    EXPECT_TRUE(tap.from_database);
    EXPECT_EQ(tap.tree_item, 42) << "not a column";
}

TEST_F(Records, NullTextsReadEmptyAndNullNumbersAsTheRulesSay) {
    // (5, 1) was inserted with its keys only, so every other column is NULL.
    tap_data tap = read(5, 1);
    for (const auto* s : {&tap.tech_detail, &tap.client_alias, &tap.local_alias, &tap.control,
                          &tap.address, &tap.status, &tap.equipment_type, &tap.couleur,
                          &tap.base_status, &tap.user_field1, &tap.user_field2, &tap.user_field3})
        EXPECT_EQ(*s, pb::nstring("")) << "string fields are never null";
    // NULL parent keys read as -1, while a NULL level, weight or date stays without a value.
    EXPECT_EQ(tap.parent_group_no, -1);
    EXPECT_EQ(tap.parent_tap_no, -1);
    EXPECT_EQ(tap.level, std::nullopt);
    EXPECT_EQ(tap.weight, std::nullopt);
    EXPECT_EQ(tap.last_update, std::nullopt);
}

TEST_F(Records, ColumnsReachTheirFields) {
    tap_data tap = read(5, 2);
    EXPECT_EQ(tap.level, 3);
    EXPECT_EQ(tap.weight, 4);
    EXPECT_EQ(tap.last_update,
              (pb::date{std::chrono::year{2024}, std::chrono::month{2}, std::chrono::day{29}}));
    EXPECT_EQ(tap.client_alias, "named");
    EXPECT_EQ(tap.local_alias, "qvm@5_2");
    EXPECT_EQ(tap.status, "ON");
    EXPECT_EQ(tap.equipment_type, "qvm");
}

// A network holding such a row is not opened (identity_test.cpp); a row of the row set reads so
// all the same.
TEST_F(Records, NullKeysReadAsMinusOne) {
    // The row is inserted in memory only and never sent, so the network itself stays valid to
    // open.
    auto& ds = *db.gds_system_vmx;
    const auto row = ds.insertrow();
    ds.setitem(row, tabulon::col::sys_group_no, pb::cell{});
    tap_data tap;
    db.extracttapdata(row, tap);
    EXPECT_EQ(tap.group_no, -1);
    EXPECT_EQ(tap.tap_no, -1);
}

// Values as the row set keeps them: texts too long to stay in place, a number the database
// holds with a fraction, a negative number, all as read again after changes that are undone.
class StoredValues : public OpenNetwork {
  protected:
    // 110 'w' plus "-tail" makes 115 characters.
    static std::string long_text() { return std::string(110, 'w') + "-tail"; }
    StoredValues()
        : OpenNetwork(input_row("0", "0", "'root'", "'none'", "0", "0") +
                      input_row("5", "2", "'qvm'", "'ON'", "0", "0", "'sixteen chars ok'") +
                      "UPDATE system_vmx SET sys_level = 12.7, sys_weight = -7, sys_up_date = "
                      "'1999-12-31', user_field1 = '" +
                      long_text() + "', sys_address = 'fifteen chars..' WHERE sys_tap_no = 2;\n") {}
};

TEST_F(StoredValues, ReadAsTheTableHoldsThem) {
    tap_data tap = read(5, 2);
    EXPECT_EQ(tap.user_field1, long_text());
    EXPECT_EQ(tap.client_alias, "sixteen chars ok");
    EXPECT_EQ(tap.address, "fifteen chars..");
    // The table holds 12.7; the record holds the whole number 13.
    EXPECT_EQ(tap.level, 13) << "whole numbers are rounded";
    EXPECT_EQ(tap.weight, -7);
    EXPECT_EQ(tap.last_update,
              (pb::date{std::chrono::year{1999}, std::chrono::month{12}, std::chrono::day{31}}));
}

TEST_F(StoredValues, UndoneChangesAndDeletesShowTheValuesAsRead) {
    auto& ds = *db.gds_system_vmx;
    const tap_data before = read(5, 2);
    // Row 2 is (5, 2). Its user_field1 is shortened, its client alias grows to 80 characters, its
    // level becomes NULL and the root row is deleted; undo_pending must bring back all of it,
    // including the deleted row.
    ds.setitem(2, tabulon::col::user_field1, std::string("short now"));
    ds.setitem(2, tabulon::col::sys_alias1, std::string(80, 'a'));
    ds.setitem(2, tabulon::col::sys_level, pb::cell{});
    ds.deleterow(1);
    ds.undo_pending();
    EXPECT_EQ(ds.rowcount(), 2);
    EXPECT_EQ(read(5, 2), before);
    EXPECT_EQ(ds.modifiedcount(), 0);
    EXPECT_EQ(ds.deletedcount(), 0);
}

TEST(LocalAlias, Rule) {
    tabulon::db_adressable db;
    struct row {
        const char* name;
        pb::nstring type;
        pb::nlong group, tap;
        pb::nstring alias;
    };
    // The alias is "<type>@<group>_<tap>", with negative numbers written as they are; any null
    // part makes the whole alias null.
    const row cases[] = {
        {"plain", "kyv16", 12, 3, "kyv16@12_3"},
        {"group zero", "jex01", 0, 7, "jex01@0_7"},
        {"negative numbers", "jex01", -1, -1, "jex01@-1_-1"},
        {"null type", std::nullopt, 1, 1, std::nullopt},
        {"null group", "qvm", std::nullopt, 1, std::nullopt},
        {"null tap", "qvm", 1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        tap_data tap;
        tap.equipment_type = c.type;
        tap.group_no = c.group;
        tap.tap_no = c.tap;
        EXPECT_EQ(db.buildlocalalias(tap), c.alias) << c.name;
    }
}

TEST(LocalAlias, UpdateMarksChangedEvenWhenTheAliasStays) {
    tabulon::db_adressable db;
    tap_data tap;
    tap.equipment_type = "qvm";
    tap.group_no = 2;
    tap.tap_no = 1;
    tap.local_alias = "qvm@2_1";
    // The alias the rule builds equals the one already held, yet the record is still marked
    // changed.
    db.updatelocalalias(tap);
    EXPECT_TRUE(tap.changed);
    EXPECT_EQ(tap.local_alias, "qvm@2_1");
}

TEST(RecordValues, NewRecordHoldsNoValueOfItsOwn) {
    tap_data tap;
    EXPECT_FALSE(tap.changed);
    EXPECT_FALSE(tap.from_database);
    EXPECT_EQ(tap.group_no, 0);
    EXPECT_EQ(tap.status, "");
    EXPECT_EQ(tap.last_update, pb::default_date);
}

TEST(RecordValues, WithoutRowSetsReadingIsAnObjectErrorAndChangesNothing) {
    tabulon::db_adressable db;
    tap_data tap;
    tap.client_alias = "kept";
    // Before opendatabase there is no row set, so reading throws pb::object_error and the record
    // keeps its alias.
    EXPECT_THROW(db.extracttapdata(1, tap), pb::object_error);
    EXPECT_EQ(tap.client_alias, "kept");
    tap.changed = false;
    EXPECT_EQ(db.modifytapdata(1, tap), 0) << "an unchanged record returns before any row set";
}

} // namespace
