/*
 * Opens a pseudo-terminal master, grants and unlocks it, learns the slave's path, puts the master
 * in raw mode and opens the slave too; a failed step closes what is open and throws with the errno
 * text.
 */
#include "tools/devicesim/pty.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace devicesim {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

Pty::Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    std::array<char, 128> name{};
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name.data(), name.size()) != 0) {
        hangUp();
        fail("pseudo-terminal");
    }
    slavePath_ = name.data();
    termios settings{};
    // A failed tcgetattr leaves the settings as they are instead of failing the open.
    if (tcgetattr(master_, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(master_, TCSANOW, &settings);
    }
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        hangUp();
        fail("open slave");
    }
}

Pty::~Pty() {
    hangUp();
}

void Pty::hangUp() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    // Reset to -1 so that the destructor, after an earlier hang-up, closes nothing twice.
    slave_ = -1;
    master_ = -1;
}

int Pty::pendingOnSlave() const {
    int count = 0;
    // FIONREAD on the slave counts bytes written to the master and not yet read on the slave side;
    // -1 also when the ioctl fails.
    return slave_ >= 0 && ioctl(slave_, FIONREAD, &count) == 0 ? count : -1;
}

} // namespace devicesim
