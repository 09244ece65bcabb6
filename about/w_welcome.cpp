#include "about/w_welcome.h"

#include "widgets/pointer.h"
#include "widgets/window_units.h"

#include <QPixmap>

w_welcome::w_welcome(QWidget* parent)
    : pb::window({pb::window_type::popup, false, false, true}, parent),
      p_welcome(pb::placed<QLabel>(0, 0, 2152, 1885, this)) {
    pb::place(*this, 1, 1, 2162, 1892);
    p_welcome->setPixmap(QPixmap(QStringLiteral(":/pictures/welcome.bmp")));
    p_welcome->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Drawn inside the picture's own size, the border would cover its last rows and columns.
    p_welcome->setFrameStyle(QFrame::NoFrame);
    border_around(p_welcome);
    p_welcome->setFocusPolicy(Qt::NoFocus);
    p_welcome->setCursor(Qt::WaitCursor);
}

// A window destroyed while open still gives the arrow back.
w_welcome::~w_welcome() {
    if (isVisible()) Close();
}

void w_welcome::open_event() {
    pb::resize_units(*this, pb::PixelsToUnits(473, pb::axis::x),
                     pb::PixelsToUnits(473, pb::axis::y));
    pb::resize_units(*p_welcome, pb::PixelsToUnits(471, pb::axis::x),
                     pb::PixelsToUnits(471, pb::axis::y));
    pb::SetPointer(pb::pointer::HourGlass);
}

void w_welcome::close_event() {
    pb::SetPointer(pb::pointer::Arrow);
}

void w_welcome::showEvent(QShowEvent* event) {
    pb::window::showEvent(event);
    p_welcome->setVisible(true);
}
