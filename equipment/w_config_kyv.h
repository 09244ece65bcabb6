#pragma once

#include "equipment/config_kyv_protocol.h"
#include "widgets/dropdownlist.h"
#include "widgets/singlelineedit.h"
#include "widgets/window.h"

#include <QLabel>
#include <QPushButton>

#include <string>

// Writes a test point selector's internal configuration into it over its configuration port.
// The window owns its configuration line from open to close; a click of OK or of the port
// button opens the line and closes it again before it ends.
class w_config_kyv : public pb::window, public config_kyv_protocol {
  public:
    explicit w_config_kyv(QWidget* parent = nullptr);

    void open_event() override;
    void close_event() override;
    void cb_serialport_clicked();
    void cb_ok_clicked();
    void cb_cancel_clicked();
    void sle_group_modified();
    void sle_timeout_modified();

    pb::long_t fonction_type = 2;
    pb::long_t baud_rate = 2;
    pb::long_t time_out = 5;
    pb::long_t nbr_kyv = 1;
    pb::long_t group_no = 16;
    pb::long_t tier = 2;
    bool debug = false;

    QPushButton* cb_serialport;
    QPushButton* cb_cancel;
    QPushButton* cb_ok;
    pb::dropdownlist* ddlb_taps;
    QLabel* st_taps;
    QLabel* st_timeout;
    pb::singlelineedit* sle_timeout;
    QLabel* st_tier;
    QLabel* st_group;
    QLabel* st_baudrate;
    QLabel* st_operationmode;
    pb::singlelineedit* sle_group;
    pb::dropdownlist* ddlb_tier;
    pb::dropdownlist* ddlb_baudrate;
    pb::dropdownlist* ddlb_operationmode;

  private:
    void message(const std::string& text) const;
    bool transmission_failed(pb::long_t erreur);
};
