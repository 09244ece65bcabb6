#pragma once

#include "addnode_fixture.h"
#include "widgets/window.h"

#include <QPushButton>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devicesim {
class DeviceSimulator;
}

// The windows that have a default button, each opened as the main program opens it: on a fresh
// network, with the main window's tree, and a simulated selector behind the configuration port.
enum class window_kind { comport, period, externalsync, addnode, config_kyv, deletenode };

class enter_key_test : public addnode_test {
  protected:
    enter_key_test();
    ~enter_key_test() override;
    void SetUp() override;
    void TearDown() override;

    // A window of the kind; w_addnode and w_deletenode on the input (g, t) as the selected one.
    pb::window& make(window_kind kind, long g, long t);
    // The texts of the buttons clicked since the window was made, in order.
    std::vector<std::string> pressed;

    std::unique_ptr<pb::window> shown;
    std::unique_ptr<devicesim::DeviceSimulator> selector;

  private:
    std::optional<std::string> saved_port_;
};

// The window's own type.
template <class W> W& as(pb::window& w) {
    return dynamic_cast<W&>(w);
}
