#include "widgets/picturebutton.h"

#include <QPainter>

namespace pb {

picturebutton::picturebutton(QWidget* parent, const QString& picture)
    : QAbstractButton(parent), picture_(picture) {}

QSize picturebutton::sizeHint() const {
    return picture_.size();
}

void picturebutton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

} // namespace pb
