#pragma once

#include "widgets/dropdownlist.h"
#include "widgets/singlelineedit.h"
#include "widgets/window.h"

#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <optional>
#include <string>

// The serial settings of one port, chosen by the number it is opened with: 1 the selector line
// ("KYV"), 2 the control unit's FSK line ("NRV-7/9"), 3 a selector's configuration port
// ("ZUN KO"). OK writes the six keys and answers 1, Cancel writes nothing and answers -1.
class w_comport : public pb::window {
  public:
    explicit w_comport(QWidget* parent = nullptr);

    void open_event() override;
    void kyvconfmode();
    void fskconfmode();
    void zunkoconfmode();
    pb::long_t sle_timeout_selectioninit();
    void sle_timeout_modified();
    void cb_ok_clicked();
    void cb_cancel_clicked();

    pb::long_t ok_mode = 0;
    std::string com_inifile;
    std::string com_port;
    std::string parity;
    pb::long_t baud_rate = 0;
    std::int16_t code_length = 0;
    std::int16_t stop_bits = 0;
    std::int16_t time_out = 0;
    std::string section;
    // A stored time-out that no 16-bit number holds: shown and written back as it stands until
    // the operator enters one that fits.
    std::optional<std::string> time_out_unfit;

    QLabel* st_timeout;
    pb::singlelineedit* sle_timeout;
    QLabel* st_5;
    QLabel* st_4;
    QLabel* st_3;
    QLabel* st_2;
    QLabel* st_1;
    QPushButton* cb_cancel;
    QPushButton* cb_ok;
    pb::dropdownlist* ddlb_stopbits;
    pb::dropdownlist* ddlb_codelength;
    pb::dropdownlist* ddlb_parity;
    pb::dropdownlist* ddlb_baudrate;
    pb::dropdownlist* ddlb_comport;

  private:
    struct port;
    void confmode(const port& p);
    void selectioninit(pb::dropdownlist& list, const std::string& value);
    std::string shown_time_out() const;
    // The name of the main program's open line, other than the one this window sets, that holds
    // the port.
    std::optional<std::string> other_line_holding(const std::string& name) const;
};
