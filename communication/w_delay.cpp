#include "communication/w_delay.h"

#include <QFont>

#include <algorithm>
#include <cmath>

namespace {

// Window units at 96 dpi: one pixel is 32/7 units across and 4 units down.
int across(int units) {
    return static_cast<int>(std::lround(units * 7.0 / 32.0));
}
int down(int units) {
    return static_cast<int>(std::lround(units / 4.0));
}

} // namespace

w_delay::w_delay(QWidget* parent) : QDialog(parent), st_delay(new QLabel(this)) {
    setWindowTitle("Delay window");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    move(across(1075), down(485));
    setFixedSize(across(970), down(209));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    st_delay->setGeometry(across(14), down(25), across(933), down(81));
    st_delay->setEnabled(false);
    st_delay->setFocusPolicy(Qt::NoFocus);
    st_delay->setBackgroundRole(QPalette::Button);
    st_delay->setAutoFillBackground(true);
    QFont font("Arial");
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    st_delay->setFont(font);

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &w_delay::timer);
}

bool w_delay::open(double parameter) {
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
