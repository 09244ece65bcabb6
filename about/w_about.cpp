/*
 * Shows the about picture as a button covering the window, resizes the window on opening to 473 x
 * 473 pixels around the 471 x 471 picture, and centres it over the main window along each axis; a
 * click on the picture closes it.
 */
#include "about/w_about.h"

#include "main_window_interface/main_frame.h"
#include "widgets/window_units.h"

#include <cmath>

w_about::w_about(QWidget* parent)
    : pb::window({pb::window_type::response, false, false, true}, parent),
      pb_about(pb::placed<pb::picturebutton>(0, 0, 2180, 1908, this,
                                             QStringLiteral(":/pictures/about.bmp"))) {
    pb::place(*this, 1074, 484, 2187, 1908);
    pb::tab_order({pb_about});
    connect(pb_about, &QAbstractButton::clicked, this, &w_about::pb_about_clicked);
}

void w_about::open_event() {
    // The window is two pixels larger than the picture on each axis.
    const auto width = pb::PixelsToUnits(473, pb::axis::x);
    const auto height = pb::PixelsToUnits(473, pb::axis::y);
    pb::resize_units(*this, width, height);
    pb::resize_units(*pb_about, pb::PixelsToUnits(471, pb::axis::x),
                     pb::PixelsToUnits(471, pb::axis::y));
    const auto& frame = pb::main_window();
    pb::move_units(*this, centred(frame.x_units(), frame.width_units(), width),
                   centred(frame.y_units(), frame.height_units(), height));
}

void w_about::pb_about_clicked() {
    Close();
}

// Starts half the difference of sizes after the frame and truncates toward zero: frame at 1000
// with size 3000 and a window of 2200 gives 1400; at 100 with size 2000 and a window of 2400 gives
// -100, raised to 1.
pb::long_t w_about::centred(pb::long_t frame_position, pb::long_t frame_size, pb::long_t size) {
    const auto at = static_cast<pb::long_t>(
        std::trunc(frame_position + (static_cast<double>(frame_size) - size) * 0.5));
    return at <= 0 ? 1 : at;
}
