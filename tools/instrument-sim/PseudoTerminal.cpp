#include "PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

} // namespace

TPseudoTerminal::TPseudoTerminal()
{
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FMaster < 0)
        Fail("posix_openpt");
    if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
        Fail("grantpt/unlockpt");
    const char* name = ptsname(FMaster);
    if (!name)
        Fail("ptsname");
    FDevicePath = name;
    // Raw from the start, so nothing is echoed or translated before the workstation sets the line up.
    termios settings{};
    if (tcgetattr(FMaster, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(FMaster, TCSANOW, &settings);
    }
    // Until its other end has been opened once, the line does not report a hang-up: an opening and closing
    // of our own puts it in the state it has whenever the workstation has its end closed.
    const int peer = open(name, O_RDWR | O_NOCTTY);
    if (peer < 0)
        Fail("open pseudo-terminal");
    close(peer);
}

TPseudoTerminal::~TPseudoTerminal()
{
    if (FMaster >= 0)
        close(FMaster);
}

bool TPseudoTerminal::PeerOpen() const
{
    pollfd watched{FMaster, POLLIN, 0};
    return poll(&watched, 1, 0) >= 0 && !(watched.revents & POLLHUP);
}

bool TPseudoTerminal::ReadInto(std::string& buffer)
{
    char bytes[512];
    for (;;) {
        const ssize_t count = read(FMaster, bytes, sizeof bytes);
        if (count > 0) {
            buffer.append(bytes, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // EAGAIN: all read; EIO: the workstation has closed its end.
        return count < 0 && errno == EAGAIN;
    }
}

void TPseudoTerminal::Write(const std::string& bytes)
{
    // A full line that stays full for 100 ms means nobody reads it: the rest is dropped, as on a real line.
    std::size_t done = 0;
    int waits = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(FMaster, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EAGAIN && ++waits <= 100) {
            usleep(1000);
        } else if (count < 0 && errno != EINTR) {
            return;
        }
    }
}
