/*
 * Drives one editing window for an input or a piece of equipment in seven modes, chosen by the
 * opening number. open_event splits that number into equipment kind and mode, copies
 * applicationcurrenttap into tapinfo through the mode's setup method, applies the mode's control
 * states, then fills the type list before the status and control lists, which the database derives
 * from the chosen type. Each control's handler writes its entry back into tapinfo and marks it
 * changed, and type, group and input changes rebuild the local alias. Every database call goes
 * through base(), and every platform event runs through run_event.
 */
#include "equipment/w_addnode.h"

#include "equipment/labels.h"
#include "main_window_interface/main_frame.h"
#include "platform/conversions.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"
#include "tabulon/kyv_data.h"
#include "widgets/window_units.h"

#include <cmath>
#include <functional>
#include <limits>

using pb::long_t;
using pb::nlong;
using pb::nstring;
using pb::placed;
using tabulon::tap_data;

namespace {

// Which controls take input in a mode; the parent numbers never do, and the notes stay as they
// are while a status is changed.
struct control_states {
    // notes_touched says whether a mode sets the notes' state at all; Change Status leaves it as
    // the previous mode set it.
    bool equipment_type, control, status, group, tap, alias, address, notes, notes_touched;
};

// Rows are in mode order 1 to 7, read at mode - 1, and match the modes table below.
constexpr control_states mode_states[] = {
    {true, true, true, true, true, true, true, true, true},         // Add Input
    {true, true, true, true, true, true, true, true, true},         // Install Input
    {false, false, false, false, false, true, true, true, true},    // Modify Input
    {false, false, false, false, false, false, false, false, true}, // Delete Input
    {false, false, true, false, false, false, false, false, false}, // Change Status
    {true, true, false, true, false, true, true, true, true},       // Insert Equipment
    {true, true, false, false, false, false, false, false, true},   // Modify Equipment
};

struct mode {
    void (w_addnode::*event)();
    const char* title;
};

// The position in this table is the mode number minus one; each entry's setup method runs before
// the lists are filled.
constexpr mode modes[] = {
    {&w_addnode::addtapmode, "Add Input"},
    {&w_addnode::inserttapmode, "Install Input"},
    {&w_addnode::modifytapmode, "Modify Input"},
    {&w_addnode::deletetapmode, "Delete Input"},
    {&w_addnode::setstatustapmode, "Change Status"},
    {&w_addnode::insertgroupmode, "Insert Equipment"},
    {&w_addnode::modifygroupmode, "Modify Equipment"},
};

// Grey is the window's own background colour.
void grey(QWidget& control, const QWidget& window) {
    QPalette palette = control.palette();
    // Only the Base role changes, the colour behind an edit's text, taken from the window's Button
    // colour.
    palette.setColor(QPalette::Base, window.palette().color(QPalette::Button));
    control.setPalette(palette);
}

template <class Edit> void set_editable(Edit& edit, bool editable, const QWidget& window) {
    // Read-only rather than disabled, so a grey field's text still shows and can be selected.
    edit.setReadOnly(!editable);
    if (editable)
        pb::white_field(edit);
    else
        grey(edit, window);
}

void set_enabled(pb::dropdownlist& list, bool enabled, const QWidget& window) {
    list.setEnabled(enabled);
    if (enabled)
        pb::white_field(list);
    else
        grey(list, window);
}

template <class Edit> void show_text(Edit& edit, const nstring& value) {
    // Positions start at 1 and the length is counted in QString units, so the whole text is
    // selected and then replaced; a null value leaves the edit empty.
    edit.SelectText(1, static_cast<int>(QString::fromStdString(edit.Text()).size()));
    edit.ReplaceText(value.value_or(""));
}

void show_text(pb::dropdownlist& list, const nstring& value) {
    // Only the shown text changes; the current item is not touched.
    list.setEditText(QString::fromStdString(value.value_or("")));
}

// Entries 1 to n, in their order, and nothing shown.
void refill(pb::dropdownlist& list, const pb::array<nstring>& items, long_t n) {
    list.clear();
    for (long_t i = 1; i <= n; ++i)
        list.addItem(QString::fromStdString(items[i].value_or("")));
    // Index -1 and empty edit text leave nothing chosen until select_value or fall_back picks an
    // item.
    list.setCurrentIndex(-1);
    list.setEditText(QString());
}

// Selects the first item that begins with the value; answers false, selecting nothing, when
// there is none.
bool select_value(pb::dropdownlist& list, const nstring& value) {
    // A null value answers false without a search; FindItem's 1-based answer below 1 means no
    // match.
    const int index = value ? list.FindItem(*value, 0) : -1;
    if (index < 1) return false;
    list.SelectItem(index);
    return true;
}

// Where the operator can choose, the first item stands in for a value that the list does not
// offer; a list that the mode disables keeps the value, shown as it is, since OK writes the
// record and the operator could not have chosen another. Answers whether item 1 was selected.
bool fall_back(pb::dropdownlist& list, const nstring& value) {
    if (!list.isEnabled()) {
        show_text(list, value);
        return false;
    }
    list.SelectItem(1);
    return true;
}

// Events raised by the platform stop at an object-model error, which is reported.
template <class F> std::function<void()> as_event(const char* name, F event) {
    return [name, event] { pb::run_event(name, event); };
}

template <class F> std::function<void(int)> as_list_event(F event) {
    // The index goes to the event inside run_event, so a list event is reported like the others.
    return [event](int index) { pb::run_event("selectionchanged", [&] { event(index); }); };
}

} // namespace

tabulon::db_adressable& w_addnode::base() {
    // Every database call of the window goes through pb::deref here, under the name gestion_base.
    return pb::deref(gestion_base, "gestion_base");
}

w_addnode::w_addnode(QWidget* parent)
    : pb::window({pb::window_type::response, true, true}, parent),
      cbx_connect(placed<pb::checkbox>(691, 1261, 389, 77, this, "Connect All", true)),
      mle_address(placed<pb::multilineedit>(339, 637, 1317, 237, this, "")),
      st_notes(label(37, 901, 252, 77, "Notes", this)),
      mle_notes(placed<pb::multilineedit>(339, 901, 1317, 325, this, "")),
      st_status(label(1281, 29, 247, 77, "Status", this)),
      ddlb_status(
          placed<pb::dropdownlist>(1139, 121, 522, 429, this, "", std::vector<std::string>{})),
      ddlb_control(
          placed<pb::dropdownlist>(586, 121, 522, 429, this, "", std::vector<std::string>{})),
      st_control(label(673, 33, 348, 77, "Control Type", this)),
      st_equipment_type(label(69, 33, 444, 77, "Equipment Type", this)),
      ddlb_equipment_type(
          placed<pb::dropdownlist>(33, 121, 517, 429, this, "", std::vector<std::string>{})),
      st_address(label(37, 669, 252, 77, "Address", this)),
      st_internalalias(label(10, 1249, 663, 89, "", this)),
      sle_parenttap(placed<pb::singlelineedit>(1399, 381, 247, 93, this, "", false)),
      sle_parentgroup(placed<pb::singlelineedit>(1399, 257, 247, 93, this, "", false)),
      st_parenttap(label(983, 389, 366, 77, "Parent Input", this)),
      st_parentgroup(label(997, 261, 353, 77, "Parent group", this)),
      st_alias(label(23, 533, 275, 77, "Name", this)),
      sle_alias(placed<pb::singlelineedit>(339, 517, 1317, 93, this, "", false)),
      sle_tap(placed<pb::singlelineedit>(339, 385, 247, 93, this, "", false)),
      sle_group(placed<pb::singlelineedit>(339, 257, 247, 93, this, "", false)),
      st_tap(label(133, 405, 156, 73, "Input", this)),
      st_group(label(83, 273, 206, 77, "Group", this)),
      cb_cancel(placed<QPushButton>(1413, 1245, 247, 109, "Cancel", this)),
      cb_ok(placed<QPushButton>(1125, 1245, 247, 109, "OK", this)) {
    pb::place(*this, 1075, 485, 1747, 1505);
    set_default_button(cb_ok);
    // The parent numbers stay in the Tab order although no mode makes them editable.
    pb::tab_order({ddlb_equipment_type, ddlb_control, ddlb_status, sle_group, sle_tap,
                   sle_parentgroup, sle_parenttap, sle_alias, mle_address, mle_notes, cbx_connect,
                   cb_ok, cb_cancel});

    sle_group->modified = as_event("modified", [this] { sle_group_modified(); });
    sle_tap->modified = as_event("modified", [this] { sle_tap_modified(); });
    sle_parentgroup->modified = as_event("modified", [this] { sle_parentgroup_modified(); });
    sle_parenttap->modified = as_event("modified", [this] { sle_parenttap_modified(); });
    sle_alias->modified = as_event("modified", [this] { sle_alias_modified(); });
    mle_address->modified = as_event("modified", [this] { mle_address_modified(); });
    mle_notes->modified = as_event("modified", [this] { mle_notes_modified(); });
    ddlb_equipment_type->selectionchanged =
        as_list_event([this](int index) { ddlb_equipment_type_selectionchanged(index); });
    ddlb_control->selectionchanged =
        as_list_event([this](int index) { ddlb_control_selectionchanged(index); });
    ddlb_status->selectionchanged =
        as_list_event([this](int index) { ddlb_status_selectionchanged(index); });
    connect(cb_ok, &QPushButton::clicked, this, as_event("clicked", [this] { cb_ok_clicked(); }));
    connect(cb_cancel, &QPushButton::clicked, this,
            as_event("clicked", [this] { cb_cancel_clicked(); }));
}

void w_addnode::open_event() {
    // The whole-number part; a number that no long holds is no mode either.
    const double parm = std::trunc(message.DoubleParm);
    ok_mode =
        parm >= std::numeric_limits<long_t>::min() && parm <= std::numeric_limits<long_t>::max()
            ? static_cast<long_t>(parm)
            : 0;
    // The hundreds give the equipment kind and the rest the mode: 203 means kind 2, mode 3 (Modify
    // Input); -203 gives kind -2 and mode -3, which is refused.
    ok_equipment = static_cast<long_t>(std::trunc(ok_mode / 100.0));
    ok_mode = ok_mode - 100 * ok_equipment;
    // Hidden first; insertgroupmode is the only setup that shows it again.
    cbx_connect->setVisible(false);

    // Only modes 1 to 7 index modes and mode_states; any other closes the window before tapinfo is
    // touched.
    if (ok_mode < 1 || ok_mode > 7) {
        pb::MessageBox("TAP MODIFICATION WINDOW", "Opened with wrong parameter");
        Close();
        return;
    }
    const mode& m = modes[ok_mode - 1];
    // Set before the mode's setup method runs; the record counts as root by its type or by group
    // and input both being 0.
    on_root_ = applicationcurrenttap.equipment_type == "root" ||
               (applicationcurrenttap.group_no == 0 && applicationcurrenttap.tap_no == 0);
    (this->*m.event)();
    setWindowTitle(QString::fromUtf8(m.title));
    // Forced after the setup method, so prepare_new in mode 6 numbered the group from the kind in
    // the opening number; from here on the type list offered is the selectors'.
    if (ok_mode == 6 || ok_mode == 7) ok_equipment = 2;

    pb::array<nstring> list;
    long_t nbrlist = 0;
    const char* prefix = "GENERAL:  ";
    switch (ok_equipment) {
    case 1:
        nbrlist = base().getjextypelist(list);
        prefix = "SPECTRUM ANALYSER:  ";
        break;
    case 2:
        nbrlist = base().getkyvtypelist(list);
        prefix = "TEST POINT SELECTOR:  ";
        break;
    case 3:
        nbrlist = base().getqvmtypelist(list);
        prefix = "QUIVERA MODULE:  ";
        break;
    default:
        nbrlist = base().getequipmenttypelist(list, false);
        break;
    }
    // The title set just before is replaced by the same title with the kind's prefix.
    setWindowTitle(QString::fromUtf8(prefix) + QString::fromUtf8(m.title));

    // The type goes first because the status and control lists are read for
    // tapinfo.equipment_type; the alias is rebuilt last, from the numbers and type now in place,
    // which also marks the record changed.
    ddlb_equipment_type_updatelist(list, nbrlist);
    ddlb_status_updatelist();
    ddlb_control_updatelist();
    mle_address_displayupdate();
    mle_notes_displayupdate();
    sle_alias_displayupdate();
    sle_group_displayupdate();
    sle_tap_displayupdate();
    sle_parentgroup_displayupdate();
    sle_parenttap_displayupdate();
    st_internalalias_updatealias();
}

void w_addnode::addtapmode() {
    existingtap = false;
    tapinfo = applicationcurrenttap;
    tapinfo.from_database = false;
    // A null input number stays null; only a number below 1 is raised, so 0 becomes 1.
    if (tapinfo.tap_no && *tapinfo.tap_no < 1) tapinfo.tap_no = 1;
    // An analyser always takes group 0; a selector or module with a group of 0 or less takes group
    // 1.
    if (ok_equipment == 1)
        tapinfo.group_no = 0;
    else if ((ok_equipment == 2 || ok_equipment == 3) && tapinfo.group_no && *tapinfo.group_no <= 0)
        tapinfo.group_no = 1;
    tapinfo.client_alias = "";
    tapinfo.tech_detail = "";
    tapinfo.address = "";
    apply_states(1);
}

void w_addnode::inserttapmode() {
    existingtap = false;
    tapinfo = applicationcurrenttap;
    // The selected input becomes the parent of the new one.
    prepare_new(applicationcurrenttap.group_no, applicationcurrenttap.tap_no);
    apply_states(2);
}

void w_addnode::modifytapmode() {
    // existingtap is true only in Modify Input, Delete Input and Modify Equipment.
    existingtap = true;
    tapinfo = applicationcurrenttap;
    apply_states(3);
}

void w_addnode::deletetapmode() {
    existingtap = true;
    tapinfo = applicationcurrenttap;
    apply_states(4);
}

void w_addnode::setstatustapmode() {
    existingtap = false;
    // Change Status works on the selected input yet keeps existingtap false.
    tapinfo = applicationcurrenttap;
    apply_states(5);
}

void w_addnode::insertgroupmode() {
    existingtap = false;
    tapinfo = applicationcurrenttap;
    prepare_new(applicationcurrenttap.group_no, applicationcurrenttap.tap_no);
    apply_states(6);
    cbx_connect->setVisible(true);
    // Comes after apply_states, which hides the box; it starts checked when connection_mode is
    // above 0.
    cbx_connect->setChecked(connection_mode > 0);
}

void w_addnode::modifygroupmode() {
    existingtap = true;
    tapinfo = applicationcurrenttap;
    apply_states(7);
}

// A new input under the given parent, numbered 1 in group 1 for selectors and modules.
void w_addnode::prepare_new(nlong parent_group, nlong parent_tap) {
    tapinfo.from_database = false;
    tapinfo.parent_group_no = parent_group;
    tapinfo.parent_tap_no = parent_tap;
    tapinfo.tap_no = 1;
    // Kinds 2 and 3 start at group 1, any other kind at 0.
    tapinfo.group_no = ok_equipment == 2 || ok_equipment == 3 ? 1 : 0;
    tapinfo.client_alias = "";
    tapinfo.tech_detail = "";
    tapinfo.address = "";
}

// mode is the 1-based row of mode_states, the same number as ok_mode.
void w_addnode::apply_states(long_t mode) {
    const control_states& s = mode_states[mode - 1];
    set_enabled(*ddlb_equipment_type, s.equipment_type, *this);
    set_enabled(*ddlb_control, s.control, *this);
    set_enabled(*ddlb_status, s.status, *this);
    set_editable(*sle_group, s.group, *this);
    set_editable(*sle_tap, s.tap, *this);
    set_editable(*sle_parentgroup, false, *this);
    set_editable(*sle_parenttap, false, *this);
    set_editable(*sle_alias, s.alias, *this);
    set_editable(*mle_address, s.address, *this);
    if (s.notes_touched) set_editable(*mle_notes, s.notes, *this);
    cbx_connect->setVisible(false);
    // An analyser keeps group 0, whatever the selected input's group.
    if ((mode == 1 || mode == 2) && ok_equipment == 1) set_editable(*sle_group, false, *this);
}

void w_addnode::ddlb_equipment_type_updatelist(const pb::array<nstring>& list, long_t nbrlist) {
    refill(*ddlb_equipment_type, list, nbrlist);
    // When item 1 stands in, its handler runs at once rather than being posted, so
    // tapinfo.equipment_type holds the new type before open_event builds the status and control
    // lists from it.
    if (!select_value(*ddlb_equipment_type, tapinfo.equipment_type) &&
        fall_back(*ddlb_equipment_type, tapinfo.equipment_type))
        ddlb_equipment_type_selectionchanged(1);
}

void w_addnode::ddlb_status_updatelist() {
    fill_codes(*ddlb_status, &tap_data::status, true);
}

void w_addnode::ddlb_control_updatelist() {
    fill_codes(*ddlb_control, &tap_data::control, false);
}

// status true reads the status codes and default, false the control ones.
void w_addnode::fill_codes(pb::dropdownlist& list, nstring tap_data::*field, bool status) {
    pb::array<nstring> codes;
    const long_t n = status ? base().getstatusfromequipment(codes, tapinfo.equipment_type)
                            : base().getcontrolfromequipment(codes, tapinfo.equipment_type);
    refill(list, codes, n);
    // Adding, installing and inserting replace the field with the database's default for the
    // record before it is looked up in the list.
    if (ok_mode == 1 || ok_mode == 2 || ok_mode == 6)
        tapinfo.*field =
            status ? base().getdefaultstatus(tapinfo) : base().getdefaultcontrol(tapinfo);
    if (!select_value(list, tapinfo.*field) && fall_back(list, tapinfo.*field))
        list.PostSelectionChanged();
}

void w_addnode::ddlb_equipment_type_displayupdate() {
    show_text(*ddlb_equipment_type, tapinfo.equipment_type);
}

void w_addnode::ddlb_status_displayupdate() {
    show_text(*ddlb_status, tapinfo.status);
}

void w_addnode::ddlb_control_displayupdate() {
    show_text(*ddlb_control, tapinfo.control);
}

void w_addnode::ddlb_equipment_type_selectionchanged(int) {
    // An unchanged type returns at once; a new one reloads the control and status lists, which in
    // modes 1, 2 and 6 also resets them to the type's defaults, and rebuilds the alias.
    if (!store_text(ddlb_equipment_type->Text(), &tap_data::equipment_type)) return;
    ddlb_equipment_type_displayupdate();
    ddlb_control_updatelist();
    ddlb_status_updatelist();
    st_internalalias_updatealias();
}

void w_addnode::ddlb_status_selectionchanged(int) {
    if (store_text(ddlb_status->Text(), &tap_data::status)) ddlb_status_displayupdate();
}

void w_addnode::ddlb_control_selectionchanged(int) {
    if (store_text(ddlb_control->Text(), &tap_data::control)) ddlb_control_displayupdate();
}

void w_addnode::sle_group_displayupdate() {
    show_text(*sle_group, pb::String(tapinfo.group_no));
}

void w_addnode::sle_tap_displayupdate() {
    show_text(*sle_tap, pb::String(tapinfo.tap_no));
}

void w_addnode::sle_parentgroup_displayupdate() {
    show_text(*sle_parentgroup, pb::String(tapinfo.parent_group_no));
}

void w_addnode::sle_parenttap_displayupdate() {
    show_text(*sle_parenttap, pb::String(tapinfo.parent_tap_no));
}

void w_addnode::sle_alias_displayupdate() {
    show_text(*sle_alias, tapinfo.client_alias);
}

void w_addnode::mle_address_displayupdate() {
    show_text(*mle_address, tapinfo.address);
}

void w_addnode::mle_notes_displayupdate() {
    show_text(*mle_notes, tapinfo.tech_detail);
}

void w_addnode::sle_group_modified() {
    if (!store_number(*sle_group, &tap_data::group_no)) return;
    // The edit is rewritten from the stored number, so it shows the number as parsed.
    sle_group_displayupdate();
    st_internalalias_updatealias();
}

void w_addnode::sle_tap_modified() {
    if (!store_number(*sle_tap, &tap_data::tap_no)) return;
    sle_tap_displayupdate();
    st_internalalias_updatealias();
}

void w_addnode::sle_parentgroup_modified() {
    if (store_number(*sle_parentgroup, &tap_data::parent_group_no)) sle_parentgroup_displayupdate();
}

void w_addnode::sle_parenttap_modified() {
    if (store_number(*sle_parenttap, &tap_data::parent_tap_no)) sle_parenttap_displayupdate();
}

void w_addnode::sle_alias_modified() {
    store_text(sle_alias->Text(), &tap_data::client_alias);
}

void w_addnode::mle_address_modified() {
    store_text(mle_address->Text(), &tap_data::address);
}

void w_addnode::mle_notes_modified() {
    store_text(mle_notes->Text(), &tap_data::tech_detail);
}

// A field that holds no value differs from every text, so that the operator's entry is kept.
bool w_addnode::store_number(const pb::singlelineedit& edit, nlong tap_data::*field) {
    const long_t value = pb::Long(edit.Text());
    // Example: a group of 5 with the text "5" answers false and leaves changed as it was.
    if (tapinfo.*field == value) return false;
    tapinfo.changed = true;
    tapinfo.*field = value;
    return true;
}

bool w_addnode::store_text(const std::string& text, nstring tap_data::*field) {
    // Texts follow the same rule as store_number: an equal text changes nothing, a null field
    // takes the text.
    if (tapinfo.*field == text) return false;
    tapinfo.changed = true;
    tapinfo.*field = text;
    return true;
}

void w_addnode::sle_alias_defaultalias() {
    // Only an alias that is exactly empty is replaced.
    if (tapinfo.client_alias != "") return;
    tapinfo.client_alias = tapinfo.local_alias;
    sle_alias_displayupdate();
}

void w_addnode::st_internalalias_updatealias() {
    // Every rebuild marks the record changed, even when the alias comes out the same.
    tapinfo.changed = true;
    tapinfo.local_alias = base().buildlocalalias(tapinfo);
    st_internalalias_displayupdate();
}

void w_addnode::st_internalalias_displayupdate() {
    // The internal alias shows only while debugging is active; otherwise the label is left as it
    // is.
    if (!debug_active) return;
    st_internalalias->setText(QString::fromStdString(tapinfo.local_alias.value_or("")));
    st_internalalias->setVisible(true);
}

std::string w_addnode::title() const {
    return windowTitle().toStdString();
}

void w_addnode::show_message(const std::string& text) {
    // The message box carries the window's current title, prefix included.
    pb::MessageBox(title(), text);
}

void w_addnode::cb_cancel_clicked() {
    // Nothing of tapinfo is written here.
    Close();
}
