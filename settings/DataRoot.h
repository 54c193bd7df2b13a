// Where the workstation keeps what it writes while it runs: the folder of the settings file in use, after links.
// An installed workstation links its program folder's settings to the clinic's data folder (the program folder is
// not the users' to write); a checkout keeps everything beside the program, as it always did.
#pragma once

#include <QString>

namespace DataRoot {

// The data root of a settings file: its folder after symbolic links are followed.
QString OfSettingsFile(const QString& settingsFile);

// This workstation's data root: that of the loaded settings, else that of the settings file beside the program.
QString Path();

// <root>/Hardware.Log: the instrument link's failure log, shared by every user of the workstation.
QString HardwareLogPath(const QString& root);

} // namespace DataRoot
