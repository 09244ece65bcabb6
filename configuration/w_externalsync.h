#pragma once

#include "widgets/singlelineedit.h"
#include "widgets/window.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// The trigger settings, shown only: OK and Cancel both just close the window.
class w_externalsync : public pb::window {
  public:
    explicit w_externalsync(QWidget* parent = nullptr);

    void cb_ok_clicked();
    void cb_cancel_clicked();

    pb::singlelineedit* sle_triggerdelay;
    QLabel* st_delay;
    QRadioButton* rb_fallingedge;
    QRadioButton* rb_raisingedge;
    QRadioButton* rb_none;
    QLabel* st_triggermode;
    QPushButton* cb_cancel;
    QPushButton* cb_ok;
};
