/*
 * A QRadioButton that can draw its text left of its indicator.
 */
#pragma once

#include "widgets/left_text_button.h"

#include <QRadioButton>

namespace pb {

class radiobutton : public left_text_button<QRadioButton> {
  public:
    using left_text_button::left_text_button;
};

} // namespace pb
