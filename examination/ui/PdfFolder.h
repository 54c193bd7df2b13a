// Where a PDF the operator writes goes: the folder picked through the dialogs service, offered the last one used.
#pragma once

#include <QString>

// The folder picked for a PDF, offered the last one used (the settings' report folder, while it exists) or the
// home folder. Empty when cancelled.
QString ChoosePdfFolder();
