#pragma once

#include "communication/serial_settings.h"
#include "platform/values.h"

#include <optional>
#include <string>

// The program's hold on a line of the serial-link library, alike in nrvx_dll, kyv_dll and
// rs232_dll: the library's handle, which tells whether the line is open, opening and closing the
// line through the library, and each failure shown in a message box under the line's title. Each
// says where its settings come from and which library entries open and close the line.
class line_handle {
  public:
    virtual ~line_handle() = default;

    bool open();
    bool close();
    bool is_opened() const;
    // The port name that the open line was opened with; empty while it is closed.
    const std::string& held_port() const { return held_port_; }

    pb::long_t comm_id = -1;
    pb::long_t erreur;
    std::string messagetitle;
    pb::long_t comport = 0;

  protected:
    // The texts of a failed open and of a failed close (given the library's answer).
    line_handle(std::string title, pb::long_t first_erreur, std::string cannot_open,
                std::string (*cannot_close)(pb::long_t erreur));

    void message(const std::string& text) const;

  private:
    // The line's settings; none when the line refuses to open (it has said why).
    virtual std::optional<serial_settings> settings() = 0;
    virtual pb::long_t open_port(const serial_settings& s) = 0;
    virtual pb::long_t close_port(pb::long_t handle) = 0;

    std::string cannot_open_;
    std::string (*cannot_close_)(pb::long_t erreur);
    std::string held_port_;
};
