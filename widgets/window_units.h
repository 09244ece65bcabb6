#pragma once

#include "platform/values.h"

#include <utility>

class QFont;
class QWidget;

// Window positions and sizes are kept in window units; at 96 dpi one pixel is 32/7 units across
// and 4 units down.
namespace pb {

enum class axis { x, y };

long_t PixelsToUnits(long_t pixels, axis direction);
long_t UnitsToPixels(long_t units, axis direction);

// Places a control inside its window, or a window on the screen, from window units.
void place(QWidget& widget, long_t x, long_t y, long_t width, long_t height);
void resize_units(QWidget& widget, long_t width, long_t height);
void move_units(QWidget& widget, long_t x, long_t y);

// Creates a control from its constructor arguments and places it; a control with a placement of
// its own (a list, whose height includes its drop-down part) places itself.
template <class Control, class... Args>
Control* placed(long_t x, long_t y, long_t width, long_t height, Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)...);
    if constexpr (requires { control->place(x, y, width, height); })
        control->place(x, y, width, height);
    else
        place(*control, x, y, width, height);
    return control;
}

// The face of the windows: Arial at the given size on the button-face colour.
QFont window_font(int points = 10);
void button_face(QWidget& widget);
// Edits and lists are white.
void white_field(QWidget& widget);

} // namespace pb
