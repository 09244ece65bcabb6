#pragma once

#include "communication/rs232_dll.h"
#include "platform/array.h"
#include "platform/values.h"

#include <array>
#include <memory>
#include <vector>

// The byte protocol of a selector's configuration port: the system sends a header (slave,
// address, count), waits for the 0xFF acknowledge, and only then sends the data block. Each
// transaction answers 1 done, 0 line not open (nothing sent), or the negative code of the step
// that was refused.
class config_kyv_protocol {
  public:
    pb::long_t ecrit(pb::long_t slv, pb::long_t adr, pb::array<char> mess, pb::long_t nmess);
    pb::long_t lit(pb::long_t slv, pb::long_t adr, pb::array<char>& mess, pb::long_t nmess);
    pb::long_t debutdecriture();
    pb::long_t findecriture();
    pb::long_t reset();

    std::unique_ptr<rs232_dll> rs232port;

  private:
    bool is_opened() const;
    // Clamps the three header bytes, nmess included, and sends them.
    void send_header(pb::array<char>& buffer, pb::long_t slv, pb::long_t adr, pb::long_t& nmess);
    bool acknowledged(pb::array<char>& buffer);
    pb::long_t command(pb::long_t slv, pb::long_t adr);
};

// One register write of the configuration image, to slave 0xA0.
struct register_write {
    pb::long_t adr;
    std::vector<pb::long_t> data;
};

inline constexpr pb::long_t register_slave = 0xA0;

// The five register writes that set a selector's group base, control mode, speed, recovery
// time-out and tap modules, in the order they are sent.
std::array<register_write, 5> configuration_image(pb::long_t group_no, pb::long_t fonction_type,
                                                  pb::long_t baud_rate, pb::long_t time_out,
                                                  pb::long_t nbr_kyv, pb::long_t tier);
