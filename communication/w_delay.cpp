#include "communication/w_delay.h"

#include "widgets/window_units.h"

#include <algorithm>
#include <cmath>

w_delay::w_delay(QWidget* parent) : QDialog(parent), st_delay(new QLabel(this)) {
    setWindowTitle("Delay window");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    pb::place(*this, 1075, 485, 970, 209);
    pb::button_face(*this);

    pb::place(*st_delay, 14, 25, 933, 81);
    st_delay->setEnabled(false);
    st_delay->setFocusPolicy(Qt::NoFocus);
    pb::button_face(*st_delay);
    st_delay->setFont(pb::window_font());

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &w_delay::timer);
}

bool w_delay::open_event(double parameter) {
    delay = static_cast<float>(parameter);
    // A zero wait would start no timer and leave the caller waiting for the operator.
    if (!(delay > 0)) {
        done(0);
        return false;
    }
    inprogress = true;
    const double ms = std::min(static_cast<double>(delay) * 1000.0, 2147483647.0);
    timer_.start(std::max(1, static_cast<int>(std::lround(ms))));
    // A real shows the digits of its single precision: 0.1 rather than 0.100000001.
    st_delay->setText(QString::number(delay, 'g', 7));
    return true;
}

void w_delay::timer() {
    stop();
}

void w_delay::stop() {
    timer_.stop();
    inprogress = false;
    done(0);
}
