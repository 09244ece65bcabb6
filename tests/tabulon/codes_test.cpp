/*
 * Checks the code lookups of db_adressable against a small network built from a script. The Codes
 * fixture loads the code tables and placement rows through OpenNetwork, and the list,
 * status-position and placement tests query that open database. Each list test passes in an array
 * already filled with a marker, so the test checks both the returned count and what is left past
 * it. Default codes, predicates and port counts are checked on a db_adressable that is never
 * opened, so they depend only on the tap fields and the two global mode flags. The last test
 * writes taps and checks that the placement rule sees those writes.
 */
#include "network_test.h"

#include <functional>

using tabulon::db_adressable;
using tabulon::tap_data;

namespace {

// Code tables inserted in key order, so that every back end returns them in this order.
const std::string code_tables = R"(INSERT INTO equipment VALUES ('jex', 'A', 'analyser');
INSERT INTO equipment VALUES ('kyv16', 'S16', 'selector');
INSERT INTO equipment VALUES ('kyv32', 'S32', 'selector');
INSERT INTO equipment VALUES ('qvm', 'M', 'module');
INSERT INTO equipment VALUES ('qvmjex', 'MA', 'both');
INSERT INTO equipment VALUES ('root', 'R', 'root');
INSERT INTO equipment VALUES ('root2', 'R2', 'not the root');
INSERT INTO equipment VALUES ('xkyv', 'X', 'contains the code');
INSERT INTO control VALUES ('FSK', 'd', 'a');
INSERT INTO control VALUES ('PASSIVE', 'd', 'a');
INSERT INTO control VALUES ('RS232', 'd', 'a');
INSERT INTO status VALUES ('ATT', 'd', 'a');
INSERT INTO status VALUES ('OFF', 'd', 'a');
INSERT INTO status VALUES ('ON', 'd', 'a');
INSERT INTO type_status VALUES ('ATT', 'qvm');
INSERT INTO type_status VALUES ('DISP', 'jex');
INSERT INTO type_status VALUES ('OFF', 'kyv16');
INSERT INTO type_status VALUES ('OFF', 'qvm');
INSERT INTO type_status VALUES ('ON', 'kyv16');
INSERT INTO type_status VALUES ('ON', 'qvm');
INSERT INTO equipment_control VALUES ('jex', 'PASSIVE');
INSERT INTO equipment_control VALUES ('kyv16', 'FSK');
INSERT INTO equipment_control VALUES ('kyv16', 'RS232');
)";

// The placement network: analyser (1,1) at the root; selector group 5 (kyv16) and group 7
// (kyv32) under it; group 6 opens with a modulator; group 8 is a selector under (2,1).
const std::string placement_rows = input_row("0", "0", "'root'", "'none'", "0", "0") +
                                   input_row("1", "1", "'jex'", "'DISP'", "0", "0") +
                                   input_row("5", "1", "'kyv16'", "'OFF'", "1", "1") +
                                   input_row("5", "2", "'kyv16'", "'OFF'", "1", "1") +
                                   input_row("6", "1", "'mod'", "'none'", "1", "1") +
                                   input_row("6", "2", "'kyv16'", "'OFF'", "1", "1") +
                                   input_row("7", "1", "'kyv32'", "'OFF'", "1", "1") +
                                   input_row("8", "1", "'kyv16'", "'OFF'", "2", "1");

// Joins the two scripts into the single text that OpenNetwork runs when each test is built, with
// the code tables ahead of the placement rows.
class Codes : public OpenNetwork {
  protected:
    Codes() : OpenNetwork(code_tables + placement_rows) {}
};

using strings = std::vector<std::string>;
using list_call = std::function<long(db_adressable&, pb::array<pb::nstring>&)>;

// One row of the table-driven list test: a trace name, the call, and the entries expected at
// indexes 1 onward, in order.
struct list_case {
    const char* name;
    list_call call;
    strings expected;
};

TEST_F(Codes, ListsFillFromOneAndKeepTheCallersTail) {
    // The value holds quotes. The lookups are expected to match it as one whole text, which names
    // no row, so it yields an empty list rather than every row.
    const pb::nstring quoted = std::string("kyv16' or '1'='1");
    // Expected lists follow the insert order of code_tables. The unfiltered and null-filter type
    // lists leave out root but keep root2. The filtered and selector lists also hold xkyv, which
    // only contains the code.
    const list_case cases[] = {
        {"controls of kyv16",
         [](auto& d, auto& l) { return d.getcontrolfromequipment(l, std::string("kyv16")); },
         {"FSK", "RS232"}},
        {"controls of a quoted value",
         [&](auto& d, auto& l) { return d.getcontrolfromequipment(l, quoted); },
         {}},
        {"controls of null",
         [](auto& d, auto& l) { return d.getcontrolfromequipment(l, std::nullopt); },
         {}},
        {"statuses of qvm",
         [](auto& d, auto& l) { return d.getstatusfromequipment(l, std::string("qvm")); },
         {"ATT", "OFF", "ON"}},
        {"statuses of a type no row names",
         [](auto& d, auto& l) { return d.getstatusfromequipment(l, std::string("kyv")); },
         {}},
        {"statuses of a quoted value",
         [&](auto& d, auto& l) { return d.getstatusfromequipment(l, quoted); },
         {}},
        {"types filtered",
         [](auto& d, auto& l) { return d.getequipmenttypelist(l, true); },
         {"kyv16", "kyv32", "xkyv"}},
        {"types unfiltered",
         [](auto& d, auto& l) { return d.getequipmenttypelist(l, false); },
         {"jex", "kyv16", "kyv32", "qvm", "qvmjex", "root2", "xkyv"}},
        {"types, filter null",
         [](auto& d, auto& l) { return d.getequipmenttypelist(l, std::nullopt); },
         {"jex", "kyv16", "kyv32", "qvm", "qvmjex", "root2", "xkyv"}},
        {"analyser types", [](auto& d, auto& l) { return d.getjextypelist(l); }, {"jex", "qvmjex"}},
        {"selector types",
         [](auto& d, auto& l) { return d.getkyvtypelist(l); },
         {"kyv16", "kyv32", "xkyv"}},
        {"module types", [](auto& d, auto& l) { return d.getqvmtypelist(l); }, {"qvm", "qvmjex"}},
        {"control table",
         [](auto& d, auto& l) { return d.getcontrollist(l); },
         {"FSK", "PASSIVE", "RS232"}},
        {"status table", [](auto& d, auto& l) { return d.getstatuslist(l); }, {"ATT", "OFF", "ON"}},
    };
    // Each case starts from an array whose indexes 1 to 9 hold a marker, so a shorter list must
    // overwrite only its own prefix. For example, statuses of qvm returns 3, sets indexes 1 to 3,
    // and leaves 4 to 9 as the marker.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pb::array<pb::nstring> list;
        for (pb::long_t i = 1; i <= 9; ++i)
            list.set(i, std::string("caller's"));
        // At the first wrong count, ASSERT ends the whole test, not just this case, so the index
        // checks below never run against entries that were not written.
        ASSERT_EQ(c.call(db, list), static_cast<long>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(list[static_cast<pb::long_t>(i + 1)], c.expected[i]);
        // The bound stays 9, so a result shorter than the array must not shrink the caller's
        // array.
        EXPECT_EQ(list.upperbound(), 9);
        for (pb::long_t i = static_cast<pb::long_t>(c.expected.size()) + 1; i <= 9; ++i)
            EXPECT_EQ(list[i], "caller's");
    }
}

// A result longer than the array extends it. One entry goes in and seven types come out, so the
// bound becomes 7 and index 7 holds the last type in key order.
TEST_F(Codes, ListsGrowTheCallersArray) {
    pb::array<pb::nstring> list;
    list.set(1, std::string("caller's"));
    EXPECT_EQ(db.getequipmenttypelist(list, false), 7);
    EXPECT_EQ(list.upperbound(), 7);
    EXPECT_EQ(list[7], "xkyv");
}

TEST_F(Codes, StatusPositionIsTheFirstRowOfThatStatus) {
    // Two rows of one status cannot stand in the table; the row set in memory can hold them.
    auto& status = *db.gds_status;
    // The new row becomes row 4, after ATT, OFF and ON, so OFF now appears at rows 2 and 4.
    pb::long_t row = status.insertrow();
    status.setitem(row, 1, std::string("OFF"));

    tap_data tap;
    // Positions are 1-based rows of the status row set, and OFF gives 2, the earlier of its two
    // rows. The match is case sensitive, so on gives -1. DISP, a code found only in type_status,
    // also gives -1, and so does null.
    const std::pair<pb::nstring, long> cases[] = {{"ATT", 1}, {"OFF", 2},   {"ON", 3},
                                                  {"on", -1}, {"DISP", -1}, {std::nullopt, -1}};
    for (const auto& [value, expected] : cases) {
        tap.status = value;
        EXPECT_EQ(db.getstatusid(tap), expected) << value.value_or("null");
    }
}

class EmptyCodes : public OpenNetwork {
  protected:
    // This script inserts no rows, so every code table is empty once the network is open.
    EmptyCodes() : OpenNetwork(std::string("SELECT 1;\n")) {}
};

// Empty tables make each call return 0 and change nothing: the caller's single entry and its bound
// of 1 remain.
TEST_F(EmptyCodes, EmptyTablesGiveEmptyLists) {
    pb::array<pb::nstring> list;
    list.set(1, std::string("caller's"));
    EXPECT_EQ(db.getcontrollist(list), 0);
    EXPECT_EQ(db.getstatuslist(list), 0);
    EXPECT_EQ(db.getequipmenttypelist(list, false), 0);
    EXPECT_EQ(list.upperbound(), 1);
    EXPECT_EQ(list[1], "caller's");
}

// Builds a tap with only the equipment type set, for the lookups that read just that field.
tap_data of_type(const pb::nstring& type) {
    tap_data tap;
    tap.equipment_type = type;
    return tap;
}

class GlobalModes : public ::testing::Test {
  protected:
    // The mode flags are globals shared by every test in the process, so each test clears them
    // afterwards to leave later tests at false.
    void TearDown() override {
        serialport_mode_active = false;
        fsk_mode_active = false;
    }
    // This object is never opened, so the default codes come from the type and the mode flags
    // alone.
    db_adressable db;
};

TEST_F(GlobalModes, DefaultsFollowTheFirstFamilyInOrder) {
    struct {
        pb::nstring type;
        bool serial;
        bool fsk;
        std::string control, status;
    } const cases[] = {
        {"kyv16", false, false, "FSK", "OFF"},      {"kyv16", false, true, "FSK", "OFF"},
        {"kyv16", true, false, "RS232", "OFF"},     {"kyv16jex", true, true, "RS232", "OFF"},
        {"qvm", true, true, "FSK", "ON"},           {"qvmjex", false, false, "FSK", "ON"},
        {"jex", true, false, "PASSIVE", "DISP"},    {"mod", false, false, "none", "none"},
        {std::nullopt, true, true, "none", "none"},
    };
    // For a selector, the serial flag gives RS232 and wins when both flags are on; otherwise FSK.
    // A type matching two families takes the first: kyv16jex gets the selector pair, and qvmjex
    // gets the module pair, whose control stays FSK whatever the flags. Types of no family, and
    // null, give none.
    for (const auto& c : cases) {
        serialport_mode_active = c.serial;
        fsk_mode_active = c.fsk;
        SCOPED_TRACE(c.type.value_or("null") + (c.serial ? " serial" : "") + (c.fsk ? " fsk" : ""));
        EXPECT_EQ(db.getdefaultcontrol(of_type(c.type)), c.control);
        EXPECT_EQ(db.getdefaultstatus(of_type(c.type)), c.status);
    }
}

TEST(Predicates, AnswerTrueFalseOrNull) {
    db_adressable db;
    using predicate = pb::tribool (db_adressable::*)(const tap_data&) const;
    struct {
        const char* name;
        predicate test;
        pb::nstring tap_data::*field;
        pb::nstring value;
        pb::tribool expected;
    } const cases[] = {
        {"is_on ON", &db_adressable::is_on, &tap_data::status, "ON", true},
        {"is_on On", &db_adressable::is_on, &tap_data::status, "On", false},
        {"is_on null", &db_adressable::is_on, &tap_data::status, std::nullopt, std::nullopt},
        {"is_off OFF", &db_adressable::is_off, &tap_data::status, "OFF", true},
        {"is_off ON", &db_adressable::is_off, &tap_data::status, "ON", false},
        {"is_off null", &db_adressable::is_off, &tap_data::status, std::nullopt, std::nullopt},
        {"is_att ATT", &db_adressable::is_att, &tap_data::status, "ATT", true},
        {"is_att att", &db_adressable::is_att, &tap_data::status, "att", false},
        {"is_att null", &db_adressable::is_att, &tap_data::status, std::nullopt, std::nullopt},
        {"is_fsk FSK", &db_adressable::is_fsk, &tap_data::control, "FSK", true},
        {"is_fsk RS232", &db_adressable::is_fsk, &tap_data::control, "RS232", false},
        {"is_fsk null", &db_adressable::is_fsk, &tap_data::control, std::nullopt, std::nullopt},
        {"is_rs232 RS232", &db_adressable::is_rs232, &tap_data::control, "RS232", true},
        {"is_rs232 rs232", &db_adressable::is_rs232, &tap_data::control, "rs232", false},
        {"is_rs232 null", &db_adressable::is_rs232, &tap_data::control, std::nullopt, std::nullopt},
        {"is_kyv xkyv16", &db_adressable::is_kyv, &tap_data::equipment_type, "xkyv16", true},
        {"is_kyv KYV16", &db_adressable::is_kyv, &tap_data::equipment_type, "KYV16", false},
        {"is_kyv null", &db_adressable::is_kyv, &tap_data::equipment_type, std::nullopt,
         std::nullopt},
        {"is_jex qvmjex", &db_adressable::is_jex, &tap_data::equipment_type, "qvmjex", true},
        {"is_jex qvm", &db_adressable::is_jex, &tap_data::equipment_type, "qvm", false},
        {"is_jex null", &db_adressable::is_jex, &tap_data::equipment_type, std::nullopt,
         std::nullopt},
        {"is_qvm qvmjex", &db_adressable::is_qvm, &tap_data::equipment_type, "qvmjex", true},
        {"is_qvm jex", &db_adressable::is_qvm, &tap_data::equipment_type, "jex", false},
        {"is_qvm null", &db_adressable::is_qvm, &tap_data::equipment_type, std::nullopt,
         std::nullopt},
    };
    // Each case sets only its named field on a fresh tap. Comparisons are case sensitive, a null
    // field gives a null answer rather than false, and the type predicates match a code anywhere
    // in the type, as xkyv16 and qvmjex show.
    for (const auto& c : cases) {
        tap_data tap;
        tap.*c.field = c.value;
        EXPECT_EQ((db.*c.test)(tap), c.expected) << c.name;
    }
}

TEST(PortCount, ReadsCharactersFourAndFive) {
    db_adressable db;
    // Characters four and five are read as the port count. kyv16 gives 16, and kyv32x gives 32,
    // ignoring what follows. kyv8 has only an 8 there and gives 8. A non-number there gives 0:
    // kyvAB, kyv1x, and xkyv16, whose characters are v1. So do a short type, null, and qvm16, even
    // though 16 sits in those places.
    const std::pair<pb::nstring, long> cases[] = {
        {"kyv16", 16}, {"kyv8", 8},    {"kyv", 0},   {"kyvAB", 0},      {"jex", 0},
        {"xkyv16", 0}, {"kyv32x", 32}, {"kyv1x", 0}, {std::nullopt, 0}, {"qvm16", 0}};
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(db.kyvsize(of_type(type)), expected) << type.value_or("null");
}

// One placement query holds the tap's group and port, its type, and its parent's group and tap,
// any of which may be null, plus the expected true, false or null.
struct placement_case {
    const char* name;
    pb::nlong group, tap;
    pb::nstring type;
    pb::nlong parent_group, parent_tap;
    pb::tribool expected;
};

// The parent (0,0) is the root. Only a type of exactly jex, or a null type, may sit there, and
// only in a group that no selector holds, so group 5 is refused while free group 3 is accepted.
TEST_F(Codes, PlacementRule) {
    const auto null = std::nullopt;
    // Group 5 holds kyv16 selectors under (1,1). Another kyv16 under the same parent may join at
    // ports 1 to 16, but not at 0 or 17, and not under (2,1). Group 7 holds a kyv32, so a kyv16 is
    // refused there. Group 40 is unused, so a selector may open it at any port, even 99.
    const placement_case cases[] = {
        {"analyser at the root in a free group", 3, 1, "jex", 0, 0, true},
        {"selector at the root", 40, 1, "kyv16", 0, 0, false},
        {"type containing jex at the root", 3, 1, "jexB", 0, 0, false},
        {"null type at the root", 3, 1, null, 0, 0, true},
        {"analyser at the root in a selector group", 5, 9, "jex", 0, 0, false},
        {"module in a selector group", 5, 3, "qvm", 1, 1, false},
        {"module in a selector group, another parent", 5, 3, "qvm", 9, 9, false},
        {"module in a group opened by a modulator", 6, 3, "qvm", 1, 1, false},
        {"module in a free group", 4, 1, "qvm", 1, 1, true},
        {"module with a null group", null, 1, "qvm", 1, 1, true},
        {"selector joining its group, first port", 5, 1, "kyv16", 1, 1, true},
        {"selector joining its group, last port", 5, 16, "kyv16", 1, 1, true},
        {"selector joining its group, port 0", 5, 0, "kyv16", 1, 1, false},
        {"selector joining its group, port 17", 5, 17, "kyv16", 1, 1, false},
        {"selector joining its group under another parent", 5, 3, "kyv16", 2, 1, false},
        {"selector joining a group of another type", 7, 1, "kyv16", 1, 1, false},
        {"selector opening a new group", 40, 99, "kyv16", 1, 1, true},
        {"selector in a group opened by a modulator", 6, 3, "kyv16", 1, 1, false},
        {"selector with a null port number", 5, null, "kyv16", 1, 1, null},
        {"selector with a null parent tap", 5, 3, "kyv16", 1, null, null},
        {"selector with a null parent group", 5, 3, "kyv16", null, 1, null},
        {"selector with a null port in a group of another type", 7, null, "kyv16", 1, 1, null},
    };
    // Modules are refused in selector groups, whatever the parent. They are also refused in group
    // 6, which starts with a modulator but also holds a kyv16, and are allowed in free groups or
    // with a null group. A null port, parent group or parent tap makes the answer null, and the
    // null port still gives null in group 7, so null wins over the type mismatch.
    for (const auto& c : cases) {
        tap_data tap;
        tap.group_no = c.group;
        tap.tap_no = c.tap;
        tap.equipment_type = c.type;
        tap.parent_group_no = c.parent_group;
        tap.parent_tap_no = c.parent_tap;
        EXPECT_EQ(db.is_a_valid_tap(tap), c.expected) << c.name;
    }
}

TEST_F(Codes, PlacementSeesRowsWrittenSinceOpening) {
    tap_data selector;
    selector.changed = true;
    selector.group_no = 41;
    selector.tap_no = 1;
    selector.equipment_type = "kyv16";
    selector.parent_group_no = 1;
    selector.parent_tap_no = 1;
    // ASSERT stops here because if the write failed, the checks below would test a group 41 that
    // does not exist.
    ASSERT_EQ(db.inserttap(selector), 1);

    tap_data module = selector;
    module.tap_no = 2;
    module.equipment_type = "qvm";
    // The selector just written makes group 41 a selector group, so the placement rule, reading
    // rows written since opening, refuses the module.
    EXPECT_EQ(db.is_a_valid_tap(module), false);

    selector.changed = true;
    selector.equipment_type = "mod";
    ASSERT_EQ(db.settap(selector), 1);
    // Once the only row in group 41 is a modulator, the module is accepted. Group 6 in the fixture
    // differs by also holding a kyv16 at tap 2.
    EXPECT_EQ(db.is_a_valid_tap(module), true);
}

} // namespace
