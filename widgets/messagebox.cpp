/*
 * Shows a message_box as a modal QMessageBox, or hands it to the console service when no widget
 * application runs. The box's icon and button set map onto Qt's. order keeps the buttons in the
 * run time's sequence, so the answer is the 1-based position of the pressed button in it. The
 * arrow override cursor lasts only while exec runs.
 */
#include "widgets/messagebox.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>

namespace pb {

namespace {

// A box waits for the operator, so the pointer over it is the arrow whatever the program was
// busy with when the box came; the pointer of before comes back with the answer.
struct arrow_while_shown {
    arrow_while_shown() { QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); }
    ~arrow_while_shown() { QApplication::restoreOverrideCursor(); }
    arrow_while_shown(const arrow_while_shown&) = delete;
    arrow_while_shown& operator=(const arrow_while_shown&) = delete;
};

} // namespace

int qt_message_service::show(const message_box& box) {
    // qobject_cast yields null both when no application exists and when it is only a core
    // application, so both cases answer from the console.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return console_message_service().show(box);
    QMessageBox mb;
    mb.setWindowTitle(QString::fromStdString(box.title));
    mb.setText(QString::fromStdString(box.text));
    switch (box.icon) {
    case icon::information:
        mb.setIcon(QMessageBox::Information);
        break;
    case icon::stopsign:
        mb.setIcon(QMessageBox::Critical);
        break;
    case icon::exclamation:
        mb.setIcon(QMessageBox::Warning);
        break;
    case icon::question:
        mb.setIcon(QMessageBox::Question);
        break;
    case icon::none:
        mb.setIcon(QMessageBox::NoIcon);
        break;
    }
    // order lists the buttons as the run time numbers them, from 1.
    std::vector<QMessageBox::StandardButton> order;
    switch (box.buttons) {
    case buttons::ok:
        order = {QMessageBox::Ok};
        break;
    case buttons::okcancel:
        order = {QMessageBox::Ok, QMessageBox::Cancel};
        break;
    case buttons::yesno:
        order = {QMessageBox::Yes, QMessageBox::No};
        break;
    case buttons::yesnocancel:
        order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        break;
    case buttons::retrycancel:
        order = {QMessageBox::Retry, QMessageBox::Cancel};
        break;
    case buttons::abortretryignore:
        order = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
        break;
    }
    for (auto b : order)
        mb.addButton(b);
    auto def = static_cast<std::size_t>(box.default_button);
    // default_button counts from 1, so 2 with yesno makes No the default. Zero, or a number past
    // the last button, leaves Qt's own default.
    if (def >= 1 && def <= order.size()) mb.setDefaultButton(order[def - 1]);
    const arrow_while_shown arrow;
    auto pressed = static_cast<QMessageBox::StandardButton>(mb.exec());
    // The answer is the pressed button's place in order: Retry in abortretryignore gives 2.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == pressed) return static_cast<int>(i + 1);
    return static_cast<int>(order.size()); // closed without a button: the last, as Cancel
}

} // namespace pb
