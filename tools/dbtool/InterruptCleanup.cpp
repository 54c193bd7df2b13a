#include "InterruptCleanup.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace InterruptCleanup {

namespace {

// Read by the handler, which may only use what is safe in a signal: a fixed buffer and plain calls.
char gPath[4096];
std::atomic<pid_t> gChild{0};

void Handle(int signal)
{
    if (const pid_t child = gChild.load(); child > 0)
        ::kill(child, SIGKILL);
    if (gPath[0] != '\0')
        ::unlink(gPath);
    ::_exit(128 + signal);
}

} // namespace

void Install()
{
    struct sigaction action {};
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void RemoveOnSignal(const QString& path)
{
    // Blocked while the path changes, so the handler never reads half of one.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    const QByteArray encoded = QFile::encodeName(path);
    const std::size_t length = std::min(static_cast<std::size_t>(encoded.size()), sizeof gPath - 1);
    std::memcpy(gPath, encoded.constData(), length);
    gPath[length] = '\0';
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void StopOnSignal(pid_t child) { gChild.store(child); }

TSignalsHeld::TSignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &FPrevious);
}

TSignalsHeld::~TSignalsHeld() { sigprocmask(SIG_SETMASK, &FPrevious, nullptr); }

} // namespace InterruptCleanup
