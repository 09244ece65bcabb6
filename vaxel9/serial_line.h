#pragma once

#include "vaxel9/line_thread.h"
#include "vaxel9/port_settings.h"
#include "vaxel9/tap_frame.h"

#include <cstdint>
#include <span>

namespace vaxel9 {

// One open line: its settings and the thread that drives its port.
class SerialLine {
  public:
    explicit SerialLine(PortSettings settings);

    bool open();
    const PortSettings& settings() const { return settings_; }

    // The results are those of rs232Send, rs232Get and vaxel9SetTap (vaxel9.h).
    int32_t send(std::span<const uint8_t> bytes);
    int32_t receive(std::span<uint8_t> into, int32_t endByte);
    int32_t setTap(TapCommand command);

  private:
    PortSettings settings_;
    uint8_t sequence_ = 0;
    LineThread thread_;
};

} // namespace vaxel9
