// The link's failure log Hardware.Log: one five-line entry per reported failure.
#pragma once

#include <QString>

namespace HardwareLog {

// The log file. An installation whose data root is not the program folder (the program folder is not its users'
// to write) keeps it in the data root; a workstation whose data sits beside the program keeps it in the current
// working directory.
QString Path();

// Appends one entry, creating the file with its header first when it does not exist yet (writable by the
// workstation's group, whoever made it). Returns false when the file cannot be written.
bool Append(const QString& command, const QString& reply, int code, int detail);

} // namespace HardwareLog
