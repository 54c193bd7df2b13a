// The link's failure log Hardware.Log in the working directory: one five-line entry per reported failure.
#pragma once

#include <QString>

namespace HardwareLog {

// The log file: Hardware.Log in the current working directory.
QString Path();

// Appends one entry, creating the file with its header first when it does not exist yet. Returns false
// when the file cannot be written.
bool Append(const QString& command, const QString& reply, int code, int detail);

} // namespace HardwareLog
