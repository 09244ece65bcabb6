#pragma once

#include "communication/external_library.h"
#include "communication/line_handle.h"
#include "platform/values.h"
#include "tabulon/tap_data.h"

#include <optional>
#include <string>

// What the control-unit line and the selector line share: a line of the serial-link library
// opened from an INI section, closed again, and one tap command sent per call.
class tap_line : public line_handle {
  public:
    // How one line differs from the other.
    struct kind {
        const char* title;
        pb::long_t first_erreur;
        const char* default_section;
        pb::long_t answ;
        const char* file_not_found_before; // the file name stands between the two
        const char* file_not_found_after;
        const char* cannot_open;
        std::string (*cannot_close)(pb::long_t erreur);
        const char* device_error; // followed by the code and ")"
    };

    pb::long_t vaxel9open2(const std::string& com, const std::string& parity, pb::long_t stpbit,
                           pb::long_t cdlength, pb::long_t brate, pb::long_t timeout,
                           pb::long_t answ);
    pb::long_t vaxel9close(pb::long_t handle);
    pb::long_t vaxel9settap(pb::long_t handle, pb::long_t grp, pb::long_t tap, pb::long_t stt,
                            pb::long_t cmd, pb::long_t answ);

    std::string filename;
    std::string section;

  protected:
    explicit tap_line(const kind& k);

    // Sends the command with the record's group number; the result goes to `erreur`.
    bool send_command(const tabulon::tap_data& tap, const pb::nlong& tap_no, pb::long_t stt,
                      pb::long_t cmd);

    // Refuses the input without sending: the code goes to `erreur`, the answer is false.
    bool refuse(pb::long_t code);
    // The state code of the input's status, 2 ON, 0 OFF, 1 ATT; none for any other status.
    static std::optional<pb::long_t> state_code(const tabulon::tap_data& tap);

  private:
    std::optional<serial_settings> settings() override;
    pb::long_t open_port(const serial_settings& s) override;
    pb::long_t close_port(pb::long_t handle) override;

    const kind& kind_;
    external_library vaxel9_{"vaxel9"};
};
