/*
 * Checks what opening w_addnode with a parameter does before any OK: the mode and list kind it
 * selects, the window title, the items of the equipment type list, how tapinfo is prepared from
 * the selected input, which controls take input, and the layout and tab order. The helpers in the
 * anonymous namespace build a selected input with known texts and encode each control's state as
 * letters, so a whole mode compares in one expectation. Wrong parameters must show one message and
 * close the window, leaving the lists, the record, the tree and the row count untouched.
 */
#include "addnode_fixture.h"

#include <QImage>
#include <QStyle>

#include "platform/globals.h"
#include "tabulon/globals.h"
#include "widgets/window_units.h"

#include <QTimer>

using strings = std::vector<std::string>;
using tabulon::tap_data;

namespace {

// Expected items of the type list for each list kind in the first test.
const strings analyser_types{"jex"};
const strings selector_types{"kyv16", "kyv32"};
const strings module_types{"qvm"};
// The list for the general kinds 4 and 0.
const strings every_type_but_root{"jex", "qvm", "kyv16", "kyv32", "mod"};

// A selected input of the test's own: kyv16 (10,7) under (2,1), with texts to be emptied.
tap_data selected(pb::nlong g = 10, pb::nlong t = 7, const std::string& type = "kyv16") {
    tap_data tap;
    // Marked as from the database so that add modes can be seen clearing it and edit modes keeping
    // it.
    tap.from_database = true;
    tap.group_no = g;
    tap.tap_no = t;
    tap.parent_group_no = 2;
    tap.parent_tap_no = 1;
    tap.equipment_type = type;
    tap.status = "OFF";
    tap.control = "FSK";
    // Non-empty texts let the tests tell whether a mode empties them or keeps them.
    tap.client_alias = "Old name";
    tap.address = "Old address";
    tap.tech_detail = "Old notes";
    return tap;
}

// Each control's state: E a list that takes choices, D one disabled and grey, W an edit that
// takes typing, R one that only shows, grey; the check box shown (V) or hidden (H).
std::string states(const w_addnode& w) {
    // A disabled list or a read-only edit is expected to paint its base in the window's button
    // colour.
    const QColor face = w.palette().color(QPalette::Button);
    auto list = [&](const pb::dropdownlist* l) {
        const QColor base = l->palette().color(QPalette::Base);
        if (l->isEnabled() && base == Qt::white) return "E";
        if (!l->isEnabled() && base == face) return "D";
        // "?" marks a control whose enabled state and colour disagree.
        return "?";
    };
    // Generic so it serves both single-line and multi-line edits.
    auto edit = [&](const auto* e) {
        const QColor base = e->palette().color(QPalette::Base);
        if (!e->isReadOnly() && base == Qt::white) return "W";
        if (e->isReadOnly() && base == face) return "R";
        return "?";
    };
    // Three list letters, a space, the four number edits, a space, the three text edits, a space
    // and the check box letter; e.g. "EEE WWRR WWW H".
    std::string out = list(w.ddlb_equipment_type);
    out += list(w.ddlb_control);
    out += list(w.ddlb_status);
    out += std::string(" ") + edit(w.sle_group) + edit(w.sle_tap) + edit(w.sle_parentgroup) +
           edit(w.sle_parenttap) + " " + edit(w.sle_alias) + edit(w.mle_address) +
           edit(w.mle_notes) + " " + (w.cbx_connect->isHidden() ? "H" : "V");
    return out;
}

} // namespace

// The hundreds pick the list kind and the units the mode; e.g. 206 gives mode 6, list kind 2 and
// the selector title. A bare 6 still gives selectors, a bare 3 list kind 0, and 101.9 is truncated
// to 101.
TEST_F(addnode_test, OpeningParameterGivesModeListAndTitle) {
    struct {
        const char* name;
        double parm;
        long mode, list_kind;
        const char* title;
        strings types;
    } const cases[] = {
        {"101 analyser add", 101, 1, 1, "SPECTRUM ANALYSER:  Add Input", analyser_types},
        {"206 selector insert", 206, 6, 2, "TEST POINT SELECTOR:  Insert Equipment",
         selector_types},
        {"6 forced to selectors", 6, 6, 2, "TEST POINT SELECTOR:  Insert Equipment",
         selector_types},
        {"407 modify equipment", 407, 7, 2, "TEST POINT SELECTOR:  Modify Equipment",
         selector_types},
        {"401 general add", 401, 1, 4, "GENERAL:  Add Input", every_type_but_root},
        {"302 module install", 302, 2, 3, "QUIVERA MODULE:  Install Input", module_types},
        {"3 general modify", 3, 3, 0, "GENERAL:  Modify Input", every_type_but_root},
        {"104 analyser delete", 104, 4, 1, "SPECTRUM ANALYSER:  Delete Input", analyser_types},
        {"205 selector status", 205, 5, 2, "TEST POINT SELECTOR:  Change Status", selector_types},
        {"101.9 truncated", 101.9, 1, 1, "SPECTRUM ANALYSER:  Add Input", analyser_types},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case opens on the same selected input 10,2.
        w_addnode& w = open(c.parm, 10, 2);
        EXPECT_FALSE(w.is_closed());
        EXPECT_EQ(w.ok_mode, c.mode);
        EXPECT_EQ(w.ok_equipment, c.list_kind);
        EXPECT_EQ(w.windowTitle().toStdString(), c.title);
        EXPECT_EQ(items(*w.ddlb_equipment_type), c.types);
        EXPECT_EQ(boxes(), strings{});
    }
}

TEST_F(addnode_test, WrongParameterShowsTheMessageAndCloses) {
    struct {
        const char* name;
        double parm;
    } const cases[] = {
        {"0", 0},
        {"8", 8},
        {"99", 99},
        {"108", 108},
        {"-101", -101},
        {"-1", -1},
        {"0.5", 0.5},
        {"beyond a long", 1e12},
        {"below a long", -1e12},
    };
    // Row count before all cases; no wrong parameter may write a row.
    const std::string rows = count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before opening, since opening itself must call nothing on the tree.
        tree.calls.clear();
        w_addnode& w = open(c.parm, 10, 2);
        EXPECT_TRUE(w.is_closed());
        EXPECT_EQ(boxes(), strings{"TAP MODIFICATION WINDOW: Opened with wrong parameter"});
        EXPECT_EQ(w.windowTitle().toStdString(), "");
        EXPECT_EQ(w.ddlb_equipment_type->count(), 0);
        EXPECT_EQ(w.ddlb_status->count(), 0);
        EXPECT_EQ(w.tapinfo, tap_data{}) << "no record prepared";
        EXPECT_EQ(tree.calls, strings{});
    }
    EXPECT_EQ(count(), rows);
}

// Add modes keep the parent, with numbers clamped by list kind; install and insert put the new
// input under the selected one with tap 1; edit modes change nothing.
TEST_F(addnode_test, ModeEventsPrepareTheRecord) {
    struct {
        const char* name;
        double parm;
        tap_data selected;
        pb::nlong group, tap, parent_group, parent_tap;
        bool new_input;
    } const cases[] = {
        {"add: input 0 becomes 1", 401, selected(10, 0), 10, 1, 2, 1, true},
        {"add: input 5 stays", 401, selected(10, 5), 10, 5, 2, 1, true},
        {"add: null input stays null", 401, selected(10, std::nullopt), 10, std::nullopt, 2, 1,
         true},
        {"add selector: group 0 becomes 1", 201, selected(0, 5), 1, 5, 2, 1, true},
        {"add selector: group -3 becomes 1", 201, selected(-3, 5), 1, 5, 2, 1, true},
        {"add selector: group 12 stays", 201, selected(12, 5), 12, 5, 2, 1, true},
        {"add module: group 0 becomes 1", 301, selected(0, 5), 1, 5, 2, 1, true},
        {"add analyser: group 0", 101, selected(12, 5), 0, 5, 2, 1, true},
        {"add general: group unchanged", 401, selected(12, 5), 12, 5, 2, 1, true},
        {"install selector: under the selected", 202, selected(12, 5), 1, 1, 12, 5, true},
        {"install general: group 0", 402, selected(12, 5), 0, 1, 12, 5, true},
        {"insert equipment 206: group 1", 206, selected(12, 5), 1, 1, 12, 5, true},
        {"insert equipment 6: group 0", 6, selected(12, 5), 0, 1, 12, 5, true},
        {"modify keeps everything", 403, selected(12, 5), 12, 5, 2, 1, false},
        {"delete keeps everything", 404, selected(12, 5), 12, 5, 2, 1, false},
        {"status keeps everything", 405, selected(12, 5), 12, 5, 2, 1, false},
        {"modify equipment keeps everything", 407, selected(12, 5), 12, 5, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens on the test's own record, not a row of the fixture.
        w_addnode& w = open(c.parm, c.selected);
        EXPECT_EQ(w.tapinfo.group_no, c.group);
        EXPECT_EQ(w.tapinfo.tap_no, c.tap);
        EXPECT_EQ(w.tapinfo.parent_group_no, c.parent_group);
        EXPECT_EQ(w.tapinfo.parent_tap_no, c.parent_tap);
        EXPECT_EQ(w.tapinfo.from_database, !c.new_input);
        // New inputs start with empty texts; edit modes keep the selected input's.
        const std::string name = c.new_input ? "" : "Old name";
        EXPECT_EQ(w.tapinfo.client_alias, name);
        EXPECT_EQ(w.tapinfo.address, c.new_input ? "" : "Old address");
        EXPECT_EQ(w.tapinfo.tech_detail, c.new_input ? "" : "Old notes");
        EXPECT_EQ(w.sle_alias->Text(), name);
        // A null group leaves the edit empty.
        EXPECT_EQ(w.sle_group->Text(), c.group ? std::to_string(*c.group) : "");
        EXPECT_EQ(w.sle_parenttap->Text(), std::to_string(*c.parent_tap));
        EXPECT_EQ(applicationcurrenttap, c.selected) << "the selected input is left alone";
    }
}

// Only modify, delete and modify equipment open on an existing tap; the other modes do not.
TEST_F(addnode_test, ExistingTapFollowsTheMode) {
    for (const auto& [parm, existing] : std::vector<std::pair<double, bool>>{{401, false},
                                                                             {402, false},
                                                                             {403, true},
                                                                             {404, true},
                                                                             {405, false},
                                                                             {406, false},
                                                                             {407, true}}) {
        SCOPED_TRACE(parm);
        EXPECT_EQ(open(parm, selected()).existingtap, existing);
    }
}

// Each mode's letters: status 405 keeps notes editable, and insert equipment 406 is the only mode
// that shows the check box.
TEST_F(addnode_test, ControlStatesPerMode) {
    struct {
        const char* name;
        double parm;
        const char* states;
    } const cases[] = {
        {"add", 401, "EEE WWRR WWW H"},
        {"add analyser: group only shown", 101, "EEE RWRR WWW H"},
        {"install", 402, "EEE WWRR WWW H"},
        {"install analyser: group only shown", 102, "EEE RWRR WWW H"},
        {"modify", 403, "DDD RRRR WWW H"},
        {"delete", 404, "DDD RRRR RRR H"},
        {"status: notes stay editable", 405, "DDE RRRR RRW H"},
        {"insert equipment", 406, "EED WRRR WWW V"},
        {"modify equipment", 407, "EED RRRR RRR H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(states(open(c.parm, selected())), c.states);
    }
}

TEST_F(addnode_test, ConnectAllFollowsTheConnectionMode) {
    // The connection mode is read at opening: 0 shows the box unchecked, 1 opens it checked.
    connection_mode = 0;
    w_addnode& w = open(206, 3, 1);
    EXPECT_FALSE(w.cbx_connect->isHidden());
    EXPECT_FALSE(w.cbx_connect->isChecked());
    connection_mode = 1;
    EXPECT_TRUE(open(206, 3, 1).cbx_connect->isChecked());
}

TEST_F(addnode_test, CopiedFieldsAreSelectedInTheLists) {
    // Modes that edit an input show its own type, control and status.
    w_addnode& w = open(403, 20, 5);
    EXPECT_EQ(w.ddlb_equipment_type->Text(), "kyv32");
    EXPECT_EQ(w.ddlb_control->Text(), "RS232");
    EXPECT_EQ(w.ddlb_status->Text(), "ON");
    EXPECT_EQ(w.tapinfo.status, "ON");
    EXPECT_EQ(w.tapinfo.control, "RS232");
    // The status list offers ON and OFF for this type.
    EXPECT_EQ(items(*w.ddlb_status), (strings{"ON", "OFF"}));
}

TEST_F(addnode_test, NewInputsTakeTheDefaultsOfTheirType) {
    struct {
        const char* name;
        double parm;
        bool serial_mode;
        const char* control;
        const char* status;
    } const cases[] = {
        {"add selector, FSK line", 201, false, "FSK", "OFF"},
        {"add selector, serial line", 201, true, "RS232", "OFF"},
        {"install selector", 202, false, "FSK", "OFF"},
        {"insert equipment", 206, true, "RS232", "OFF"},
        {"modify keeps the input's own", 203, true, "RS232", "ON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Picks the default control for new inputs: RS232 when serial mode is active, FSK when
        // not; new inputs start OFF.
        serialport_mode_active = c.serial_mode;
        // (20,5) is an RS232 selector input that is ON.
        w_addnode& w = open(c.parm, 20, 5);
        EXPECT_EQ(w.tapinfo.control, c.control);
        EXPECT_EQ(w.tapinfo.status, c.status);
        EXPECT_EQ(w.ddlb_control->Text(), c.control);
        EXPECT_EQ(w.ddlb_status->Text(), c.status);
    }
}

TEST_F(addnode_test, ATypeOutsideTheListBecomesItsFirstItemAtOnce) {
    // The module (3,1) opened for selectors takes the first selector type, with its lists.
    w_addnode& w = open(201, 3, 1);
    EXPECT_EQ(w.tapinfo.equipment_type, "kyv16");
    EXPECT_EQ(w.ddlb_equipment_type->Text(), "kyv16");
    EXPECT_EQ(items(*w.ddlb_control), (strings{"FSK", "RS232"}));
    // The local alias takes the replaced type with the input's group and tap, as type@group_tap.
    EXPECT_EQ(w.tapinfo.local_alias, "kyv16@3_1");
    // Replacing the type marks the record changed.
    EXPECT_TRUE(w.tapinfo.changed);
}

TEST_F(addnode_test, LayoutAndKeyboard) {
    w_addnode& w = open(401, 10, 2);
    // Size given in window units and converted per axis.
    EXPECT_EQ(w.size(),
              QSize(pb::UnitsToPixels(1747, pb::axis::x), pb::UnitsToPixels(1505, pb::axis::y)));
    EXPECT_TRUE(w.cb_ok->isDefault());
    EXPECT_FALSE(w.st_group->isEnabled());
    EXPECT_EQ(w.font().family(), "Arial");
    {
        const QImage shown = w.cbx_connect->grab().toImage();
        // True when any pixel in columns from to to differs from the top-left pixel, taken as
        // background.
        const auto inked = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = 0; y < shown.height(); ++y)
                    if (shown.pixel(x, y) != shown.pixel(0, 0)) return true;
            return false;
        };
        // Width of the check indicator, used to look for the box at the right edge.
        const int box = w.cbx_connect->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        EXPECT_TRUE(inked(0, shown.width() / 2)) << "text left of the box";
        EXPECT_TRUE(inked(shown.width() - box, shown.width())) << "box at the right";
    }
    const std::vector<QWidget*> expected{
        w.ddlb_equipment_type, w.ddlb_control,  w.ddlb_status, w.sle_group,   w.sle_tap,
        w.sle_parentgroup,     w.sle_parenttap, w.sle_alias,   w.mle_address, w.mle_notes,
        w.cbx_connect,         w.cb_ok,         w.cb_cancel};
    // Walks Qt's focus chain, skipping widgets that take no focus or are not direct children of
    // the window, and expects the listed order.
    for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
        QWidget* next = expected[i]->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus || next->parentWidget() != &w)
            next = next->nextInFocusChain();
        EXPECT_EQ(next, expected[i + 1]) << i;
    }
}

TEST_F(addnode_test, RunsModalAndPostedChangesRunBeforeTheOperator) {
    // A module whose status is not one of its type's: replaced once the opening has ended.
    tap_data module = read(3, 1);
    module.status = "DISP";
    module.tree_item = tree.handle_of(3, 1);
    applicationcurrenttap = module;
    // Constructed without opening, so the timer below is queued first.
    w_addnode w;
    bool ran = false;
    // Queued before the window opens, so it queues the operator's turn behind the opening's.
    QTimer::singleShot(0, &w, [&] {
        QTimer::singleShot(0, &w, [&] {
            ran = true;
            EXPECT_EQ(w.windowTitle().toStdString(), "GENERAL:  Change Status");
            EXPECT_EQ(w.tapinfo.status, "ON");
            w.cb_cancel->click();
        });
    });
    // Runs modal and returns only after the queued cancel; parameter 5 is the general change of
    // status.
    pb::OpenWithParm(w, 5);
    // Proves the nested callback ran inside the modal run, after the opening had replaced DISP
    // with ON.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(tree.calls, strings{});
    // Only the copy in applicationcurrenttap held DISP; the cancelled window wrote nothing, so the
    // row stays ON.
    EXPECT_EQ(stored("sys_status", 3, 1), "ON");
}
