// Where a file the operator writes from a report goes: the folder picked through the dialogs service, offered the
// last one used.
#pragma once

#include <QString>

// The folder last used for a report (the settings' report folder, while it exists), else the home folder.
QString OfferedReportFolder();
// The folder picked for a PDF, offered OfferedReportFolder(). Empty when cancelled.
QString ChoosePdfFolder();
