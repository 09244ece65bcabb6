#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace pb {

namespace {

// Without a running GUI there is nobody to answer a box: it is written to the error stream.
class console_message_service : public message_service {
  public:
    int show(const message_box& box) override {
        std::fprintf(stderr, "[%s] %s\n", box.title.c_str(), box.text.c_str());
        return box.default_button;
    }
};

console_message_service console;
message_service* installed = nullptr;

} // namespace

int recording_message_service::show(const message_box& box) {
    shown.push_back(box);
    return answer;
}

int qt_message_service::show(const message_box& box) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return console.show(box);
    QMessageBox mb;
    mb.setWindowTitle(QString::fromStdString(box.title));
    mb.setText(QString::fromStdString(box.text));
    switch (box.icon) {
    case icon::information: mb.setIcon(QMessageBox::Information); break;
    case icon::stopsign: mb.setIcon(QMessageBox::Critical); break;
    case icon::exclamation: mb.setIcon(QMessageBox::Warning); break;
    case icon::question: mb.setIcon(QMessageBox::Question); break;
    case icon::none: mb.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<QMessageBox::StandardButton> order;
    switch (box.buttons) {
    case buttons::ok: order = {QMessageBox::Ok}; break;
    case buttons::okcancel: order = {QMessageBox::Ok, QMessageBox::Cancel}; break;
    case buttons::yesno: order = {QMessageBox::Yes, QMessageBox::No}; break;
    case buttons::yesnocancel:
        order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        break;
    case buttons::retrycancel: order = {QMessageBox::Retry, QMessageBox::Cancel}; break;
    case buttons::abortretryignore:
        order = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
        break;
    }
    for (auto b : order) mb.addButton(b);
    auto def = static_cast<std::size_t>(box.default_button);
    if (def >= 1 && def <= order.size()) mb.setDefaultButton(order[def - 1]);
    auto pressed = static_cast<QMessageBox::StandardButton>(mb.exec());
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == pressed) return static_cast<int>(i + 1);
    return static_cast<int>(order.size()); // closed without a button: the last, as Cancel
}

message_service* set_message_service(message_service* service) {
    auto* previous = installed;
    installed = service;
    return previous;
}

message_service& current_message_service() { return installed ? *installed : console; }

int MessageBox(const std::string& title, const std::string& text, icon i, buttons b,
               int default_button) {
    return current_message_service().show({title, text, i, b, default_button});
}

} // namespace pb
