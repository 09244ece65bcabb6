#pragma once

#include "communication/external_library.h"
#include "platform/array.h"
#include "platform/values.h"

#include <string>

// A plain serial line to a selector's configuration port, opened with the settings of section
// "ZUN KO" of the application's INI file; sends and receives raw bytes.
class rs232_dll {
  public:
    pb::long_t timer();

    pb::long_t rs232open(const std::string& fname, const std::string& section);
    pb::long_t rs232close(pb::long_t idcomdev);
    pb::long_t rs232get(pb::long_t idcomdev, pb::array<char>& gmess, pb::long_t maxlen,
                        pb::long_t carac_fin);
    pb::long_t rs232send(pb::long_t idcomdev, const pb::array<char>& smess, pb::long_t length);
    pb::long_t rs232open2(const std::string& comport, const std::string& parity,
                          pb::long_t stop_bits, pb::long_t code_length, pb::long_t baud_rate,
                          pb::long_t time_out);

    bool is_opened() const;
    pb::long_t comportused() const;
    bool open();
    bool close();
    bool send(const pb::array<char>& themess, pb::long_t length);
    pb::long_t receive(pb::array<char>& themess, pb::long_t end_car, pb::long_t nbr_car);

    pb::long_t comm_id = -1;
    pb::long_t erreur = 0;
    std::string messagetitle = "KYV Configuration";
    pb::long_t comport = 0;
    bool debug = false;
    bool delay = false;

  private:
    void message(const std::string& text) const;

    external_library vaxel9_{"vaxel9"};
};
