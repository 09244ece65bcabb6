#pragma once

#include "widgets/window.h"

#include <QLabel>
#include <QPushButton>

// Asks the operator to confirm the deletion of the input selected in the main window; "Yes" has
// the main window delete it, "No" closes.
class w_deletenode : public pb::window {
  public:
    explicit w_deletenode(QWidget* parent = nullptr);

    void open_event() override;
    void cb_ok_clicked();
    void cb_cancel_clicked();

    QLabel* st_warning_2;
    QLabel* st_warning;
    QLabel* st_reallydelete;
    QLabel* st_tap;
    QLabel* st_group;
    QLabel* st_client_alias;
    QPushButton* cb_cancel;
    QPushButton* cb_ok;
};
