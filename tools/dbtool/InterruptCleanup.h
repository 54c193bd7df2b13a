// What polycyte-dbtool leaves behind when a signal ends it (a logout, Ctrl+C, a shutdown): the partial file of a
// backup or restore in progress is removed and the gbak it started is stopped, before the tool ends.
#pragma once

#include <QString>
#include <csignal>
#include <sys/types.h>

namespace InterruptCleanup {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP; they remove the registered file, stop the registered
// child and end the process with 128 + the signal.
void Install();

// The file to remove if a signal comes (one at a time); an empty path registers none.
void RemoveOnSignal(const QString& path);
// The child process to stop if a signal comes; 0 registers none.
void StopOnSignal(pid_t child);

// Holds the three signals back for its lifetime: a file created and registered within is never left behind by
// a signal that comes between the two. A signal that came meanwhile is handled when the object goes.
class TSignalsHeld {
public:
    TSignalsHeld();
    ~TSignalsHeld();
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t FPrevious;
};

} // namespace InterruptCleanup
