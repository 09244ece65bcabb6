/*
 * Draws its pixmap unscaled at the top left and sizes itself to it. Return or Enter becomes
 * click(), which emits clicked as a space press does.
 */
#include "widgets/picturebutton.h"

#include <QKeyEvent>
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

void picturebutton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace pb
