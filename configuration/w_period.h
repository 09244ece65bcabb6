#pragma once

#include "widgets/singlelineedit.h"
#include "widgets/window.h"

#include <QLabel>
#include <QPushButton>

// The scan period of the main program in milliseconds, 200 to 32000: OK stores it in
// scanning_period (seconds) and the INI file and restarts a running scan at the new period.
class w_period : public pb::window {
  public:
    explicit w_period(QWidget* parent = nullptr);

    void open_event() override;
    void sle_period_displayupdate();
    void sle_period_modified();
    void cb_ok_clicked();
    void cb_cancel_clicked();

    pb::long_t period = 0;

    pb::singlelineedit* sle_period;
    QLabel* st_period;
    QPushButton* cb_cancel;
    QPushButton* cb_ok;
};
