/*
 * Tests the writes that db_adressable refuses before any SQL is sent: texts longer than their
 * column, and parent keys that name no row. Each case takes a snapshot of the table through the
 * test's own session and of the records in memory, then runs the write. expect_refused then checks
 * the return code, a single shown message titled ModifyTapData that holds the expected text, and
 * both snapshots unchanged. Alongside the refusals, the same paths are shown to succeed with texts
 * that fit and with parents that exist.
 */
#include "network_test.h"

#include <functional>

using namespace testing_support;
using tabulon::db_adressable;
using tabulon::new_input;
using tabulon::tap_data;

namespace {

// Writes that the program refuses before anything is sent: the answer says why, the message is
// shown whatever the switch, and neither the table nor memory changes.
class Refusal : public OpenNetwork {
  protected:
    table_rows table() {
        return net.sql().rows("SELECT * FROM system_vmx ORDER BY sys_group_no, sys_tap_no");
    }
    std::vector<tap_data> memory() { return tabulon::rows_in_memory(db); }
    void expect_refused(long answer, long expected, const std::string& text_part,
                        const table_rows& table_before,
                        const std::vector<tap_data>& memory_before) {
        EXPECT_EQ(answer, expected);
        // The message must appear even though the test network leaves the message switch off.
        ASSERT_EQ(net.messages.shown.size(), 1u) << "shown with the message switch off";
        EXPECT_EQ(net.messages.shown[0].title, "ModifyTapData");
        EXPECT_NE(net.messages.shown[0].text.find(text_part), std::string::npos)
            << net.messages.shown[0].text;
        EXPECT_EQ(table(), table_before) << "nothing was sent";
        EXPECT_EQ(memory(), memory_before);
        EXPECT_EQ(db.gds_system_vmx->modifiedcount(), 0);
    }
};

// One text field of a record, with the column that holds it, the column's length and the name
// that the refusal gives it: the field's in the editing window, else the column's.
struct text_field {
    const char* column;
    pb::nstring tap_data::*field;
    // The column's limit in characters, which the refusal text quotes.
    std::size_t length;
    const char* named;
};

const text_field text_fields[] = {
    {"sys_tech_detail", &tap_data::tech_detail, 80, "Notes"},
    {"sys_alias1", &tap_data::client_alias, 80, "Name"},
    {"sys_alias2", &tap_data::local_alias, 80, "sys_alias2"},
    {"sys_alias3", &tap_data::control, 80, "Control Type"},
    {"sys_address", &tap_data::address, 120, "Address"},
    {"sys_status", &tap_data::status, 10, "Status"},
    {"equipment_type", &tap_data::equipment_type, 10, "Equipment Type"},
    {"couleur", &tap_data::couleur, 30, "couleur"},
    {"base_status", &tap_data::base_status, 10, "base_status"},
    {"user_field1", &tap_data::user_field1, 120, "user_field1"},
    {"user_field2", &tap_data::user_field2, 120, "user_field2"},
    {"user_field3", &tap_data::user_field3, 120, "user_field3"},
};

// Counted in characters, as the database counts them: a text of multi-byte characters that fits
// is written.
TEST_F(Refusal, TextLongerThanItsColumn) {
    // A two-byte UTF-8 sequence that counts as one character.
    const std::string two_bytes = "\xc3\xa9";
    for (const auto& f : text_fields) {
        SCOPED_TRACE(f.column);
        for (bool insert : {false, true}) {
            SCOPED_TRACE(insert ? "inserttap" : "settap");
            net.messages.shown.clear();
            const auto table_before = table();
            const auto memory_before = memory();
            // Each pass edits (20, 2) or inserts a new (4, 1); the insert is deleted again below
            // so that the next field can reuse the key.
            tap_data tap = insert ? new_input(4, 1) : read(20, 2);
            // One character over the limit: for Status that is 11 'x' against a limit of 10.
            tap.*f.field = std::string(f.length + 1, 'x');
            tap.changed = true;
            const long r = insert ? db.inserttap(tap) : db.settap(tap);
            expect_refused(
                r, db_adressable::text_too_long,
                std::string("the text for ") + f.named + " has " + std::to_string(f.length + 1) +
                    " characters, the field holds at most " + std::to_string(f.length) + ".",
                table_before, memory_before);
            // A refused record stays marked changed.
            EXPECT_TRUE(tap.changed);

            net.messages.shown.clear();
            std::string fits;
            // The characters alternate between 'x' and the two-byte sequence. For a limit of 10
            // that gives 5 'x' and 5 two-byte characters, 15 bytes but 10 characters, which must
            // be written.
            for (std::size_t i = 0; i < f.length; ++i)
                fits += i % 2 ? two_bytes : "x";
            tap.*f.field = fits;
            EXPECT_EQ(insert ? db.inserttap(tap) : db.settap(tap), 1) << sqlca.SQLErrText;
            EXPECT_TRUE(net.messages.shown.empty());
            EXPECT_EQ(stored(f.column, tap.group_no.value(), tap.tap_no.value()), fits);
            if (insert) {
                // Removing (4, 1) frees the key for the next field's insert.
                EXPECT_EQ(db.deletetap(tap), 1);
            }
        }
    }
}

// No write stores an input under a parent that has no row, whichever path it takes.
TEST_F(Refusal, ParentWithoutARow) {
    struct row {
        const char* name;
        std::function<long(db_adressable&)> write;
    };
    // Five write paths: an insert under group 99, an insert with null parent keys, and a settap, a
    // modifytapdata of row 5 and a movetap that each change a parent key to one with no row.
    const row cases[] = {
        {"inserttap under a missing parent",
         [](db_adressable& base) {
             tap_data tap = new_input(4, 1);
             tap.parent_group_no = 99;
             return long(base.inserttap(tap));
         }},
        {"inserttap with no parent given",
         [](db_adressable& base) {
             tap_data tap = new_input(4, 1);
             tap.parent_group_no = std::nullopt;
             tap.parent_tap_no = std::nullopt;
             return long(base.inserttap(tap));
         }},
        {"settap to a missing parent",
         [](db_adressable& base) {
             tap_data tap;
             base.gettapdata(20, 2, tap);
             tap.parent_tap_no = 40;
             tap.changed = true;
             return long(base.settap(tap));
         }},
        {"modifytapdata to a missing parent",
         [](db_adressable& base) {
             tap_data tap;
             base.extracttapdata(5, tap);
             tap.parent_group_no = 98;
             tap.changed = true;
             return long(base.modifytapdata(5, tap));
         }},
        {"movetap under a missing parent",
         [](db_adressable& base) {
             tap_data from, to;
             base.gettapdata(10, 3, from);
             to = from;
             to.group_no = 12;
             to.parent_group_no = 97;
             to.from_database = false;
             return long(base.movetap(from, to));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net.messages.shown.clear();
        const auto table_before = table();
        const auto memory_before = memory();
        // Every case must return parent_missing with "parent" in the message, and leave both table
        // and memory as they were.
        expect_refused(c.write(db), db_adressable::parent_missing, "parent", table_before,
                       memory_before);
    }
}

// Parents that have a row, the root among them, and the root itself, are written as before.
TEST_F(Refusal, ParentWithARowAndTheRoot) {
    tap_data under_root = new_input(4, 1);
    under_root.parent_group_no = 0;
    under_root.parent_tap_no = 0;
    EXPECT_EQ(db.inserttap(under_root), 1) << sqlca.SQLErrText;

    tap_data moved = read(20, 2);
    moved.parent_group_no = 4;
    moved.parent_tap_no = 1;
    moved.changed = true;
    // (4, 1) is accepted as a parent only because the insert above stored it in this session.
    EXPECT_EQ(db.settap(moved), 1) << "a parent inserted in this session";
    EXPECT_EQ(stored("parent_kyv_qvr_group_no", 20, 2), "4");

    tap_data root = read(0, 0);
    root.client_alias = "Whole network";
    root.changed = true;
    EXPECT_EQ(db.settap(root), 1) << "the root stands on itself";

    // An input that another program stored under a missing parent can still be edited.
    net.sql().exec(input_row("60", "1", "'qvm'", "'ON'", "77", "7"));
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    tap_data orphan = read(60, 1);
    orphan.client_alias = "renamed";
    orphan.changed = true;
    EXPECT_EQ(db.settap(orphan), 1) << "only a parent key that changes is checked";
    EXPECT_TRUE(net.messages.shown.empty());
}

} // namespace
