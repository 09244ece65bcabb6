#pragma once

#include "communication/external_library.h"
#include "communication/line_handle.h"
#include "platform/array.h"
#include "platform/values.h"

#include <string>

// A plain serial line to a selector's configuration port, opened with the settings of section
// "ZUN KO" of the application's INI file; sends and receives raw bytes.
class rs232_dll : public line_handle {
  public:
    rs232_dll();

    pb::long_t timer();

    pb::long_t rs232open(const std::string& fname, const std::string& section);
    pb::long_t rs232close(pb::long_t idcomdev);
    pb::long_t rs232get(pb::long_t idcomdev, pb::array<char>& gmess, pb::long_t maxlen,
                        pb::long_t carac_fin);
    pb::long_t rs232send(pb::long_t idcomdev, const pb::array<char>& smess, pb::long_t length);
    pb::long_t rs232open2(const std::string& comport, const std::string& parity,
                          pb::long_t stop_bits, pb::long_t code_length, pb::long_t baud_rate,
                          pb::long_t time_out);

    pb::long_t comportused() const;
    bool send(const pb::array<char>& themess, pb::long_t length);
    pb::long_t receive(pb::array<char>& themess, pb::long_t end_car, pb::long_t nbr_car);

    bool debug = false;
    bool delay = false;

  private:
    std::optional<serial_settings> settings() override;
    pb::long_t open_port(const serial_settings& s) override;
    pb::long_t close_port(pb::long_t handle) override;

    external_library vaxel9_{"vaxel9"};
};
