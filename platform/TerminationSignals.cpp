/*
 * Uses the self-pipe pattern. The handler writes the signal number as one byte into one end of a
 * socket pair. A QSocketNotifier watches the other end in the event loop, and Drain emits
 * Requested for each byte waiting. The descriptors are global because a handler cannot reach the
 * object; a non-negative gPipe[0] marks the handlers installed.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor; the reading end wakes the event loop.
int gPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int signalNumber)
{
    // write may change errno, and the interrupted code may be reading it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent)
{
    if (gPipe[0] >= 0)
        throw std::logic_error("TTerminationSignals: already installed");
    // The non-blocking ends mean Drain's loop stops when read finds nothing, and the handler's
    // write never waits.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPipe) != 0)
        throw std::runtime_error("TTerminationSignals: socketpair failed");
    FNotifier = new QSocketNotifier(gPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    Reinstall();
}

TTerminationSignals::~TTerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
    delete FNotifier;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    // Resetting lets a new object be constructed and turns Reinstall into a no-op.
    gPipe[0] = gPipe[1] = -1;
}

void TTerminationSignals::Reinstall()
{
    if (gPipe[0] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void TTerminationSignals::Drain()
{
    unsigned char byte = 0;
    while (::read(gPipe[1], &byte, 1) == 1)
        emit Requested(byte);
}
