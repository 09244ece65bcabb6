#pragma once

#include <string>

namespace devicesim {

// The master side of a pseudo-terminal in raw mode. It also holds the slave open itself, so that
// the master does not see a hang-up before the line under test opens the slave, or after it
// closes it.
class Pty {
  public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    bool isOpen() const { return master_ >= 0; }
    // The device disappears: the line on the slave side gets an error from now on.
    void hangUp();
    // Bytes that wait to be read on the slave side; -1 once hung up.
    int pendingOnSlave() const;

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace devicesim
