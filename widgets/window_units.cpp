/*
 * Converts between pixels and window units using a per-axis fraction that is rounded once, and
 * moves and sizes Qt widgets from units; place moves, then resizes. Windows get a fixed size,
 * other widgets a plain resize, and a control inside a bordered window shifts by one pixel. Also
 * builds Arial fonts and sets button-face or white palettes.
 */
#include "widgets/window_units.h"

#include "widgets/window.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace pb {

namespace {

// Units per pixel as a fraction, so that conversions round once.
long_t units_per_pixel_num(axis a) {
    // On x there are 32/7 units per pixel, so 7 pixels give 32 units; on y there are 4 units per
    // pixel.
    return a == axis::x ? 32 : 4;
}
long_t units_per_pixel_den(axis a) {
    return a == axis::x ? 7 : 1;
}

long_t rounded(double value) {
    return static_cast<long_t>(std::lround(value));
}

} // namespace

long_t PixelsToUnits(long_t pixels, axis direction) {
    return rounded(static_cast<double>(pixels) * units_per_pixel_num(direction) /
                   units_per_pixel_den(direction));
}

long_t UnitsToPixels(long_t units, axis direction) {
    // Divides by the same fraction: 32 x-units give 32*7/32 = 7 pixels, and 10 y-units give 2.5,
    // which lround takes to 3.
    return rounded(static_cast<double>(units) * units_per_pixel_den(direction) /
                   units_per_pixel_num(direction));
}

void place(QWidget& widget, long_t x, long_t y, long_t width, long_t height) {
    move_units(widget, x, y);
    resize_units(widget, width, height);
}

void resize_units(QWidget& widget, long_t width, long_t height) {
    const QSize size(UnitsToPixels(width, axis::x), UnitsToPixels(height, axis::y));
    // A top-level window gets a fixed size, so it cannot be resized afterwards.
    if (widget.isWindow())
        widget.setFixedSize(size);
    else
        widget.resize(size);
}

void move_units(QWidget& widget, long_t x, long_t y) {
    QPoint at(UnitsToPixels(x, axis::x), UnitsToPixels(y, axis::y));
    // A control's position counts from inside its window's frame.
    if (const auto* w = dynamic_cast<const window*>(widget.parentWidget());
        w && !widget.isWindow() && w->has_border())
        at += QPoint(1, 1);
    widget.move(at);
}

QFont window_font(int points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setWeight(QFont::Normal);
    return font;
}

void button_face(QWidget& widget) {
    widget.setBackgroundRole(QPalette::Button);
    widget.setAutoFillBackground(true);
}

void white_field(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, Qt::white);
    widget.setPalette(palette);
}

} // namespace pb
