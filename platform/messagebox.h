#pragma once

#include <memory>
#include <string>
#include <vector>

// One service shows every message box: the program installs one that shows windows, tests a
// recorder. The run time itself opens no window.
namespace pb {

enum class icon { information, stopsign, exclamation, question, none };
enum class buttons { ok, okcancel, yesno, yesnocancel, retrycancel, abortretryignore };

struct message_box {
    std::string title;
    std::string text;
    pb::icon icon = icon::information;
    pb::buttons buttons = buttons::ok;
    int default_button = 1;
};

class message_service {
  public:
    virtual ~message_service() = default;
    // The number of the button pressed, counted from 1 in the order of the button set.
    virtual int show(const message_box& box) = 0;
};

// Answers every box with a chosen button and keeps what was shown.
class recording_message_service : public message_service {
  public:
    int show(const message_box& box) override;
    std::vector<message_box> shown;
    int answer = 1;
};

// With nobody to answer a box, it is written to the error stream as "[title] text" and answered
// with its default button. This is the service while none is installed.
class console_message_service : public message_service {
  public:
    int show(const message_box& box) override;
};

// Installs a service and returns the previous one; the caller keeps ownership. Null goes back
// to the console.
message_service* set_message_service(message_service* service);
message_service& current_message_service();

int MessageBox(const std::string& title, const std::string& text, icon i = icon::information,
               buttons b = buttons::ok, int default_button = 1);

} // namespace pb
