#include "widgets/window.h"

#include "platform/globals.h"
#include "platform/runtime_error.h"
#include "widgets/window_units.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>

namespace pb {

window::window(window_style style, QWidget* parent) : QDialog(parent), style_(style) {
    Qt::WindowFlags flags = style.type == window_type::response ? Qt::Dialog : Qt::Window;
    if (!style.titlebar)
        flags |= Qt::FramelessWindowHint;
    else if (style.controlmenu)
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    else
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    setWindowFlags(flags);
    setModal(style.type == window_type::response);
    setFont(window_font());
    button_face(*this);
}

void window::Close() {
    if (closed_) return;
    closed_ = true;
    close_event();
    done(0);
}

void window::CloseWithReturn(double value) {
    message.DoubleParm = value;
    Close();
}

void window::set_default_button(QPushButton* button) {
    button->setDefault(true);
}

void window::set_cancel_button(QAbstractButton* button) {
    cancel_ = button;
}

void window::closeEvent(QCloseEvent* event) {
    // The close box: a window with a control menu closes as Close does. One without asks the
    // window manager for no close box; where one shows all the same, it leaves as Esc does,
    // through the cancel button, and without one it keeps the window open.
    if (closed_ || style_.controlmenu) {
        Close();
        event->accept();
        return;
    }
    event->ignore();
    if (cancel_) cancel_->click();
}

void window::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!style_.border && bordered_.empty()) return;
    QPainter painter(this);
    painter.setPen(Qt::black);
    if (style_.border) painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const QWidget* control : bordered_)
        if (control->isVisible()) painter.drawRect(control->geometry().adjusted(-1, -1, 0, 0));
}

void window::reject() {
    if (cancel_) cancel_->click();
}

void window::focus_first_control() {
    for (QWidget* control : tab_controls_) {
        if (control->isEnabled() && control->isVisibleTo(this)) {
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void tab_order(std::initializer_list<QWidget*> controls) {
    QWidget* previous = nullptr;
    for (auto* control : controls) {
        control->setFocusPolicy(Qt::StrongFocus);
        if (previous) QWidget::setTabOrder(previous, control);
        previous = control;
    }
    // Qt would give the focus to the first control it created, or to the default button.
    if (controls.size() == 0) return;
    if (auto* w = dynamic_cast<window*>((*controls.begin())->window()))
        w->set_tab_controls(std::vector<QWidget*>(controls));
}

void Open(window& w) {
    try {
        w.open_event();
    } catch (const object_error& e) {
        report(e, "open");
        // A window whose open event stopped would wait unplaced for the operator, or, being
        // modal and not yet shown, block its opener for good: it closes instead.
        w.Close();
        return;
    }
    if (w.is_closed()) return;
    w.focus_first_control();
    if (w.isModal())
        w.exec();
    else
        w.show();
}

void OpenWithParm(window& w, double parm) {
    message.DoubleParm = parm;
    Open(w);
}

} // namespace pb
