#pragma once

#include "widgets/window.h"

#include <QLabel>

// Shown by the main program while it downloads database information to the equipment.
class w_download : public pb::window {
  public:
    explicit w_download(QWidget* parent = nullptr);

    QLabel* st_text;
};
