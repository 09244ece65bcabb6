/*
 * Sends every MessageBox to the installed service, or to the console service while none is
 * installed; setting null therefore returns to the console. The recording service answers each box
 * with its chosen button.
 */
#include "platform/messagebox.h"

#include <cstdio>

namespace pb {

namespace {

console_message_service console;
message_service* installed = nullptr;

} // namespace

int console_message_service::show(const message_box& box) {
    std::fprintf(stderr, "[%s] %s\n", box.title.c_str(), box.text.c_str());
    return box.default_button;
}

int recording_message_service::show(const message_box& box) {
    shown.push_back(box);
    return answer;
}

message_service* set_message_service(message_service* service) {
    auto* previous = installed;
    installed = service;
    return previous;
}

message_service& current_message_service() {
    return installed ? *installed : console;
}

int MessageBox(const std::string& title, const std::string& text, icon i, buttons b,
               int default_button) {
    return current_message_service().show({title, text, i, b, default_button});
}

} // namespace pb
