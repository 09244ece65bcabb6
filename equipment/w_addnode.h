#pragma once

#include "platform/array.h"
#include "tabulon/tap_data.h"
#include "widgets/checkbox.h"
#include "widgets/dropdownlist.h"
#include "widgets/multilineedit.h"
#include "widgets/singlelineedit.h"
#include "widgets/window.h"

#include <QLabel>
#include <QPushButton>

namespace tabulon {
class db_adressable;
}

// The window that adds, installs, modifies and deletes an input, changes its status, and inserts
// or modifies a test point selector. It is opened with list kind x 100 + mode and edits its own
// copy of the selected input; OK writes it and keeps the main window's tree in step.
class w_addnode : public pb::window {
  public:
    explicit w_addnode(QWidget* parent = nullptr);

    void open_event() override;

    // mode events
    void modifytapmode();
    void inserttapmode();
    void deletetapmode();
    void setstatustapmode();
    void addtapmode();
    void insertgroupmode();
    void modifygroupmode();

    // field events
    void ddlb_equipment_type_updatelist(const pb::array<pb::nstring>& list, pb::long_t nbrlist);
    void ddlb_status_updatelist();
    void ddlb_control_updatelist();
    void ddlb_equipment_type_displayupdate();
    void ddlb_status_displayupdate();
    void ddlb_control_displayupdate();
    void ddlb_equipment_type_selectionchanged(int index);
    void ddlb_status_selectionchanged(int index);
    void ddlb_control_selectionchanged(int index);
    void sle_group_displayupdate();
    void sle_tap_displayupdate();
    void sle_parentgroup_displayupdate();
    void sle_parenttap_displayupdate();
    void sle_alias_displayupdate();
    void mle_address_displayupdate();
    void mle_notes_displayupdate();
    void sle_group_modified();
    void sle_tap_modified();
    void sle_parentgroup_modified();
    void sle_parenttap_modified();
    void sle_alias_modified();
    void mle_address_modified();
    void mle_notes_modified();
    void sle_alias_defaultalias();
    void st_internalalias_updatealias();
    void st_internalalias_displayupdate();

    // OK and Cancel
    pb::long_t cb_ok_clicked();
    pb::long_t cb_ok_inserttap();
    pb::long_t cb_ok_modifytap();
    pb::long_t cb_ok_deletetap();
    pb::long_t cb_ok_settapstatus();
    pb::long_t cb_ok_insertgroup();
    pb::long_t cb_ok_modifygroup();
    void cb_cancel_clicked();

    tabulon::tap_data tapinfo;
    pb::long_t itemtap = 0;
    pb::long_t itemparent = 0;
    bool existingtap = false;
    bool usesdefault = false;
    pb::long_t ok_mode = 0;
    pb::long_t ok_equipment = 0;

    pb::checkbox* cbx_connect;
    pb::multilineedit* mle_address;
    QLabel* st_notes;
    pb::multilineedit* mle_notes;
    QLabel* st_status;
    pb::dropdownlist* ddlb_status;
    pb::dropdownlist* ddlb_control;
    QLabel* st_control;
    QLabel* st_equipment_type;
    pb::dropdownlist* ddlb_equipment_type;
    QLabel* st_address;
    QLabel* st_internalalias;
    pb::singlelineedit* sle_parenttap;
    pb::singlelineedit* sle_parentgroup;
    QLabel* st_parenttap;
    QLabel* st_parentgroup;
    QLabel* st_alias;
    pb::singlelineedit* sle_alias;
    pb::singlelineedit* sle_tap;
    pb::singlelineedit* sle_group;
    QLabel* st_tap;
    QLabel* st_group;
    QPushButton* cb_cancel;
    QPushButton* cb_ok;

  private:
    // The network database that every mode reads and OK writes.
    static tabulon::db_adressable& base();

    // Steps shared by the mode events and the lists.
    void prepare_new(pb::nlong parent_group, pb::nlong parent_tap);
    void apply_states(pb::long_t mode);
    void fill_codes(pb::dropdownlist& list, pb::nstring tabulon::tap_data::*field, bool status);
    bool store_number(const pb::singlelineedit& edit, pb::nlong tabulon::tap_data::*field);
    bool store_text(const std::string& text, pb::nstring tabulon::tap_data::*field);
    std::string title() const;
    void show_message(const std::string& text);

    // The selected input is the root of the network, which no mode may rewrite or delete: its
    // type is in no list, so the lists would turn it into another equipment.
    bool on_root_ = false;
};
