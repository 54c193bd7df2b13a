// Which port the instrument link opens for the name in HARDWARE/comPort: a serial device (or the simulator's
// pseudo-terminal), or the instrument simulated inside the program for demonstration. Also tells when a port's
// path could have been put there by any user of the machine.
#pragma once

#include "SerialPort.h"

#include <QString>
#include <memory>

namespace InstrumentPort {

// The HARDWARE/comPort value of demonstration mode: no instrument, the program answers as one.
inline const QString kSimulated = QStringLiteral("simulated");

// True when the text names no port: empty, blanks, or the settings reader's "error" for a missing key.
bool Unset(const QString& comPort);
// True for demonstration mode's value.
bool IsSimulated(const QString& comPort);

// Why the path should not be trusted as the instrument's port, in the operator's words; empty when it may be.
// A folder any user may write in (such as /tmp) lets anyone create the name before the instrument does, or
// replace it, and so pose as the instrument. A folder writable by all but sticky protects only what its owner
// or the system made, so a folder below it of the user's own (or root's) is safe.
QString UnsafeFolderReason(const QString& path);

// The port the link opens for that name: the simulated instrument for demonstration mode, a serial device
// otherwise.
std::unique_ptr<ISerialPort> Make(const QString& comPort);

// What the operator reads when no port is set; administrator: whether the person may set it now.
QString NoPortMessage(bool administrator);

} // namespace InstrumentPort
