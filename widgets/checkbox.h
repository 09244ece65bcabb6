/*
 * A QCheckBox that can draw its text left of its box.
 */
#pragma once

#include "widgets/left_text_button.h"

#include <QCheckBox>

namespace pb {

class checkbox : public left_text_button<QCheckBox> {
  public:
    using left_text_button::left_text_button;
};

} // namespace pb
