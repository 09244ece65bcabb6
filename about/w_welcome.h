#pragma once

#include "widgets/window.h"

#include <QLabel>

// The start picture, shown while the main program starts; the pointer is the hourglass until
// the main program closes it.
class w_welcome : public pb::window {
  public:
    explicit w_welcome(QWidget* parent = nullptr);
    ~w_welcome() override;

    void open_event() override;
    void close_event() override;

    QLabel* p_welcome;

  protected:
    void showEvent(QShowEvent* event) override;
};
