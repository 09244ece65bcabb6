/*
 * Checks how the window's edits and lists feed its working record tapinfo: number edits parse into
 * fields and may rebuild the local alias, display-only edits ignore typing, and a type change
 * refills the control and status lists with defaults. Each test opens a window through the
 * fixture's open, which replaces any earlier one, then drives it with type_into or choose and
 * reads tapinfo, the widget text and the changed flag. Many tests clear changed after opening,
 * because every opening leaves it set, as the last test shows. The network adds a kyv8 type to the
 * demo data so that a type with a single status and no control mode exists.
 */
#include "addnode_fixture.h"

#include "platform/globals.h"

using strings = std::vector<std::string>;
using tabulon::tap_data;

namespace {

// The demo network with a selector type of 8 ports that may only be ON and has no control mode.
std::string network_with_kyv8() {
    // The demo schema is read from disk and two rows are appended, so kyv8 has one status (ON) and
    // no equipment_control row, which is what the control-list checks below depend on.
    return testing_support::read_file(testing_support::schema_dir() + "/demo.sql") +
           "INSERT INTO equipment VALUES ('kyv8', 'Selector 8', 'Test point selector, 8 ports');\n"
           "INSERT INTO type_status VALUES ('ON', 'kyv8');\n";
}

class addnode_fields : public addnode_test {
  protected:
    // The built text goes to the base fixture, which hands it to test_network.
    addnode_fields() : addnode_test(network_with_kyv8()) {}

    // Add Input beside the selector input (10,7), then forget that the opening changed it.
    w_addnode& add_beside_selector() {
        w_addnode& w = open(401, 10, 7);
        // Tests that expect changed to stay false depend on this reset, since every opening sets
        // it.
        w.tapinfo.changed = false;
        return w;
    }
};

} // namespace

// Table-driven: each row gives the edit (a pointer to the window's member), the tapinfo field it
// feeds, the value before, the text typed, and the expected field, text, changed flag and alias. A
// parsed value equal to the old one leaves the text as typed and changed false: with tap 7, typing
// "07" keeps "07"; with group 0, "abc" parses to 0 and stays "abc". With group 1, "abc" gives 0,
// shows "0", sets changed and rebuilds the alias to kyv16@0_7.
TEST_F(addnode_fields, NumberEditsStoreShowAndRebuildTheAlias) {
    using field = pb::nlong tap_data::*;
    // NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): a table, in the order it reads
    struct {
        const char* name;
        // Pointer to the window member that holds the edit's pointer; it is applied to each
        // freshly opened window, because every case opens a new one.
        pb::singlelineedit* w_addnode::*edit;
        // Pointer to a pb::nlong member of tap_data, so the same loop can check group, tap and
        // both parent numbers.
        field stored;
        pb::long_t before;
        const char* typed;
        pb::long_t after;
        const char* shown;
        bool changed;
        const char* local_alias;
    } const cases[] = {
        {"07 where the input is 7", &w_addnode::sle_tap, &tap_data::tap_no, 7, "07", 7, "07", false,
         "kyv16@10_7"},
        {"8 where the input is 7", &w_addnode::sle_tap, &tap_data::tap_no, 7, "8", 8, "8", true,
         "kyv16@10_8"},
        {"letters where the group is 1", &w_addnode::sle_group, &tap_data::group_no, 1, "abc", 0,
         "0", true, "kyv16@0_7"},
        {"letters where the group is 0", &w_addnode::sle_group, &tap_data::group_no, 0, "abc", 0,
         "abc", false, "kyv16@10_7"},
        {"cleared group 1", &w_addnode::sle_group, &tap_data::group_no, 1, "", 0, "0", true,
         "kyv16@0_7"},
        {"cleared input 0", &w_addnode::sle_tap, &tap_data::tap_no, 0, "", 0, "", false,
         "kyv16@10_7"},
        {"blanks around a number", &w_addnode::sle_group, &tap_data::group_no, 1, " 12 ", 12, "12",
         true, "kyv16@12_7"},
        {"negative group", &w_addnode::sle_group, &tap_data::group_no, 1, "-4", -4, "-4", true,
         "kyv16@-4_7"},
        {"parent input: alias stays", &w_addnode::sle_parenttap, &tap_data::parent_tap_no, 1, "5",
         5, "5", true, "kyv16@10_7"},
        {"parent group: alias stays", &w_addnode::sle_parentgroup, &tap_data::parent_group_no, 2,
         "x", 0, "0", true, "kyv16@10_7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w_addnode& w = add_beside_selector();
        pb::singlelineedit& edit = *(w.*c.edit);
        // The before value is written straight into tapinfo, not typed, so the parsed value is
        // compared against a value the row controls.
        w.tapinfo.*c.stored = c.before;
        // The alias is fixed first so a rebuild shows up as a new group or tap number, and the
        // parent rows show that no rebuild happened.
        w.tapinfo.local_alias = "kyv16@10_7";
        // The parent numbers are display-only in every mode; their change event still binds.
        edit.setReadOnly(false);
        type_into(edit, c.typed);
        EXPECT_EQ(w.tapinfo.*c.stored, c.after);
        EXPECT_EQ(edit.Text(), c.shown);
        EXPECT_EQ(w.tapinfo.changed, c.changed);
        EXPECT_EQ(w.tapinfo.local_alias, c.local_alias);
    }
}

// Opened in 404, the mode the delete tests use; here the group and notes edits take no typing, so
// neither the record nor the changed flag moves.
TEST_F(addnode_fields, DisplayOnlyEditsTakeNoTyping) {
    w_addnode& w = open(404, 10, 7);
    w.tapinfo.changed = false;
    type_into(*w.sle_group, "99");
    type_into(*w.mle_notes, "x");
    EXPECT_EQ(w.tapinfo.group_no, 10);
    EXPECT_EQ(w.sle_group->Text(), "10");
    EXPECT_EQ(w.tapinfo.tech_detail, "");
    EXPECT_FALSE(w.tapinfo.changed);
}

TEST_F(addnode_fields, TextEditsStoreWhatIsTyped) {
    // The address keeps its inner and outer blanks exactly as typed.
    w_addnode& w = add_beside_selector();
    type_into(*w.mle_address, "  Rack 5,  slot 1 ");
    EXPECT_EQ(w.tapinfo.address, "  Rack 5,  slot 1 ");
    EXPECT_TRUE(w.tapinfo.changed);
    type_into(*w.mle_notes, "Checked\tmonthly");
    EXPECT_EQ(w.tapinfo.tech_detail, "Checkedmonthly") << "Tab leaves the notes";
    // A client name changes client_alias only; the local alias stays as built from type, group and
    // tap.
    type_into(*w.sle_alias, "Hall");
    EXPECT_EQ(w.tapinfo.client_alias, "Hall");
    EXPECT_EQ(w.tapinfo.local_alias, "kyv16@10_7") << "a name rebuilds nothing";
}

// Calls the default-alias handler directly after typing: only an empty name is replaced by the
// local alias, a single blank counts as a name, and filling it never sets changed.
TEST_F(addnode_fields, DefaultAliasFillsOnlyAnEmptyName) {
    struct {
        const char* name;
        const char* typed;
        const char* after;
    } const cases[] = {
        {"cleared name", "", "kyv16@10_7"},
        {"one blank stays", " ", " "},
        {"a name stays", "Hall", "Hall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 403 is a Modify Input mode, where the name edit accepts typing.
        w_addnode& w = open(403, 10, 7);
        type_into(*w.sle_alias, c.typed);
        EXPECT_EQ(w.tapinfo.client_alias, c.typed);
        w.tapinfo.changed = false;
        w.sle_alias_defaultalias();
        EXPECT_EQ(w.tapinfo.client_alias, c.after);
        EXPECT_EQ(w.sle_alias->Text(), c.after);
        EXPECT_FALSE(w.tapinfo.changed);
    }
}

TEST_F(addnode_fields, ANameTypedForAnInputWithoutOneIsKept) {
    // client_alias is set to nullopt so the record has no name at all, not just an empty one; the
    // edit must show "" and still keep what is typed afterwards.
    tap_data tap = read(10, 7);
    tap.client_alias = std::nullopt;
    tap.tree_item = tree.handle_of(10, 7);
    w_addnode& w = open(403, tap);
    EXPECT_EQ(w.sle_alias->Text(), "");
    type_into(*w.sle_alias, "Hall");
    EXPECT_EQ(w.tapinfo.client_alias, "Hall");
}

// From the modulator, whose control and status are "none", choosing kyv16 refills both lists from
// the new type and takes its defaults FSK and OFF, which are not the first status item (ON), then
// rebuilds the alias to kyv16@30_1.
TEST_F(addnode_fields, TypeChangeRefillsTheListsWithTheDefaults) {
    w_addnode& w = open(401, 30, 1); // the modulator: control "none", status "none"
    w.tapinfo.changed = false;
    choose(*w.ddlb_equipment_type, "kyv16");
    EXPECT_EQ(w.tapinfo.equipment_type, "kyv16");
    EXPECT_EQ(items(*w.ddlb_control), (strings{"FSK", "RS232"}));
    EXPECT_EQ(items(*w.ddlb_status), (strings{"ON", "OFF"}));
    EXPECT_EQ(w.tapinfo.control, "FSK");
    EXPECT_EQ(w.tapinfo.status, "OFF");
    EXPECT_EQ(w.ddlb_status->Text(), "OFF");
    EXPECT_EQ(w.tapinfo.local_alias, "kyv16@30_1");
    EXPECT_TRUE(w.tapinfo.changed);
}

TEST_F(addnode_fields, ModifiedInputKeepsItsCodesAcrossATypeChange) {
    // Modify Equipment sets no defaults: the selector's RS232 and ON are items of kyv16 too.
    w_addnode& w = open(407, 20, 5);
    choose(*w.ddlb_equipment_type, "kyv16");
    EXPECT_EQ(w.tapinfo.control, "RS232");
    EXPECT_EQ(w.tapinfo.status, "ON");
}

// The handler is called with the index plus one, as this test passes it. Inside that call the
// defaults OFF and FSK are set even though kyv8 lists neither; only the events it posts, run
// after, pick kyv8's first status ON and an empty control.
TEST_F(addnode_fields, CodesOutsideTheListTakeTheFirstItemAfterTheChain) {
    w_addnode& w = add_beside_selector();
    const int kyv8 = w.ddlb_equipment_type->findText("kyv8");
    ASSERT_GE(kyv8, 0);
    w.ddlb_equipment_type->setCurrentIndex(kyv8);
    w.ddlb_equipment_type_selectionchanged(kyv8 + 1);
    // Within the chain: the defaults, which kyv8 does not list.
    EXPECT_EQ(w.tapinfo.status, "OFF");
    EXPECT_EQ(w.tapinfo.control, "FSK");
    EXPECT_EQ(w.ddlb_control->count(), 0);
    // changed is cleared between the two steps so the later check proves the posted step marks the
    // record changed on its own.
    w.tapinfo.changed = false;
    run_posted();
    EXPECT_EQ(w.tapinfo.status, "ON");
    EXPECT_EQ(w.tapinfo.control, "") << "a type without control modes";
    EXPECT_EQ(w.ddlb_control->Text(), "");
    EXPECT_TRUE(w.tapinfo.changed);
}

// The operator cannot choose in a disabled list: the value stays as stored and is shown so.
TEST_F(addnode_fields, ADisabledListKeepsAValueOutsideTheType) {
    // The module is given a status and control its type does not list, to see what the opening
    // does to values outside the lists.
    tap_data module = read(3, 1);
    module.status = "DISP";
    module.control = "PASSIVE";
    module.tree_item = tree.handle_of(3, 1);
    // Modes 403, 404 and 407 all open with the status list disabled; the control value is checked
    // only in modes where that list is also disabled.
    for (double parm : {403, 404, 407}) {
        SCOPED_TRACE(parm);
        w_addnode& w = open(parm, module);
        EXPECT_FALSE(w.ddlb_status->isEnabled());
        EXPECT_EQ(w.tapinfo.status, "DISP");
        EXPECT_EQ(w.ddlb_status->Text(), "DISP");
        if (!w.ddlb_control->isEnabled()) {
            EXPECT_EQ(w.tapinfo.control, "PASSIVE");
            EXPECT_EQ(w.ddlb_control->Text(), "PASSIVE");
        }
    }
    // In 405 the status list is the one that can be chosen, so it takes the type's first status
    // ON, while the disabled control list keeps PASSIVE.
    w_addnode& w = open(405, module);
    EXPECT_EQ(w.tapinfo.control, "PASSIVE") << "the control list is disabled";
    EXPECT_EQ(w.tapinfo.status, "ON") << "the status list offers the type's first";
}

TEST_F(addnode_fields, AValueThatBeginsAnItemSelectsItAndStaysShort) {
    // "kyv" is a prefix of "kyv16": the list selects kyv16 for display while tapinfo keeps the
    // short value unchanged.
    tap_data tap = read(10, 7);
    tap.equipment_type = "kyv";
    tap.tree_item = tree.handle_of(10, 7);
    w_addnode& w = open(403, tap);
    EXPECT_EQ(w.ddlb_equipment_type->Text(), "kyv16");
    EXPECT_EQ(w.tapinfo.equipment_type, "kyv");
    EXPECT_EQ(w.tapinfo.status, "OFF") << "type kyv has no statuses; the disabled list keeps it";
}

TEST_F(addnode_fields, ChoosingTheCurrentTypeChangesNothing) {
    w_addnode& w = add_beside_selector();
    // The marker item shows whether the list was refilled: choosing the type already held must
    // leave it in place and changed false.
    w.ddlb_control->addItem("marker");
    choose(*w.ddlb_equipment_type, "kyv16");
    EXPECT_EQ(items(*w.ddlb_control), (strings{"FSK", "RS232", "marker"})) << "not refilled";
    EXPECT_FALSE(w.tapinfo.changed);
}

TEST_F(addnode_fields, ControlAndStatusChoicesAreStored) {
    // In 405 choosing a status stores it and marks the record changed.
    w_addnode& w = open(405, 20, 1);
    w.tapinfo.changed = false;
    choose(*w.ddlb_status, "ON");
    EXPECT_EQ(w.tapinfo.status, "ON");
    EXPECT_TRUE(w.tapinfo.changed);
    w_addnode& add = add_beside_selector();
    // In the 401 window a control choice is stored without touching the local alias.
    choose(*add.ddlb_control, "RS232");
    EXPECT_EQ(add.tapinfo.control, "RS232");
    EXPECT_EQ(add.tapinfo.local_alias, "kyv16@10_7") << "a control rebuilds nothing";
}

TEST_F(addnode_fields, InternalAliasShownOnlyWhileDebugging) {
    // debug_active decides whether the internal alias label is filled; with it off the label stays
    // empty even after an edit that rebuilds the alias.
    debug_active = false;
    w_addnode& quiet = open(401, 10, 7);
    type_into(*quiet.sle_tap, "9");
    EXPECT_EQ(quiet.st_internalalias->text().toStdString(), "");

    debug_active = true;
    w_addnode& w = open(401, 10, 7);
    EXPECT_EQ(w.st_internalalias->text().toStdString(), "kyv16@10_7");
    EXPECT_FALSE(w.st_internalalias->isHidden());
    // With debugging on, the label follows each rebuild: tap 9 gives kyv16@10_9, then type kyv32
    // gives kyv32@10_9.
    type_into(*w.sle_tap, "9");
    EXPECT_EQ(w.st_internalalias->text().toStdString(), "kyv16@10_9");
    choose(*w.ddlb_equipment_type, "kyv32");
    EXPECT_EQ(w.st_internalalias->text().toStdString(), "kyv32@10_9");
}

TEST_F(addnode_fields, EveryOpeningLeavesTheRecordChanged) {
    // Every listed mode sets changed on opening and keeps the stored local alias, which is why
    // other tests clear the flag before checking it.
    for (double parm : {401.0, 403.0, 404.0, 405.0, 407.0}) {
        SCOPED_TRACE(parm);
        w_addnode& w = open(parm, 10, 7);
        EXPECT_TRUE(w.tapinfo.changed);
        EXPECT_EQ(w.tapinfo.local_alias, "kyv16@10_7");
    }
}
