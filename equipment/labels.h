#pragma once

#include "platform/values.h"

#include <QLabel>

// The labels of the editing windows: disabled, on the window's colour, Arial at the given size;
// one tall enough for several lines wraps at word boundaries as a static text does.
QLabel* label(pb::long_t x, pb::long_t y, pb::long_t width, pb::long_t height, const char* text,
              QWidget* parent, int points = 10);

// Shows a text on a label; a null text shows nothing.
void show_text(QLabel& label, const pb::nstring& text);
