#pragma once

#include "platform/messagebox.h"

// Message boxes as Qt windows, for the programs to install at start.
namespace pb {

// Without a running widget application there is nobody to answer a box: the console's answer.
class qt_message_service : public message_service {
  public:
    int show(const message_box& box) override;
};

} // namespace pb
