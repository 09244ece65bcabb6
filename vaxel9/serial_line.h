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
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    bool open();
    const PortSettings& settings() const { return settings_; }

    // The results are those of rs232Send, rs232Get and vaxel9SetTap (vaxel9.h).
    int32_t send(std::span<const uint8_t> bytes);
    int32_t receive(std::span<uint8_t> into, int32_t endByte);
    int32_t setTap(TapCommand command);

  private:
    PortSettings settings_;
    // The last receive ended at its time-out: what it waited for may still come.
    bool unanswered_ = false;
    // A second descriptor of the open port. QSerialPort lets go of the device before it removes
    // the port's lock file; a pseudo-terminal's number is handed to the next one opened as soon
    // as it is let go, and another program opening that one would find the lock still there.
    // This descriptor keeps the device until the lock file is gone.
    int heldDevice_ = -1;
    LineThread thread_;
};

} // namespace vaxel9
