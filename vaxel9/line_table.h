#pragma once

#include "vaxel9/serial_line.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sys/types.h>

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

    // What a port is, whichever name reaches it: a terminal's device numbers on the file system
    // that holds its node (two instances of the pseudo-terminal file system hand out the same
    // numbers), or for any other file the file itself. Fixed when the line opens, as the names
    // may change meanwhile.
    struct Device {
        bool character = false;
        dev_t fileSystem = 0;
        dev_t numbers = 0;
        ino_t ino = 0;
        bool operator==(const Device&) const = default;
    };

  private:
    struct Entry {
        Device device;
        std::shared_ptr<SerialLine> line;
    };

    std::mutex mutex_;
    std::map<int32_t, Entry> lines_;
    int32_t lastHandle_ = 0;
};

} // namespace vaxel9
