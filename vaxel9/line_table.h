#pragma once

#include "vaxel9/serial_line.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace vaxel9 {

// The process's open lines by handle. A line being used while another thread closes it lives
// until that use has ended.
class LineTable {
  public:
    static LineTable& instance();

    // A new handle of 1 or more, or 0 when the port is already open here or does not open.
    int32_t open(const PortSettings& settings);
    bool close(int32_t handle);
    std::shared_ptr<SerialLine> find(int32_t handle);

  private:
    std::mutex mutex_;
    std::map<int32_t, std::shared_ptr<SerialLine>> lines_;
    int32_t lastHandle_ = 0;
};

} // namespace vaxel9
