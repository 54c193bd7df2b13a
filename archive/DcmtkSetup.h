// What every use of the DICOM library here needs first: its logging silenced (a dataset dump or a warning could
// carry patient data) and its data dictionary loaded.
#pragma once

#include <QString>

namespace DcmtkSetup {

// True when the library can be used; otherwise why not, in the operator's words.
bool Ready(QString& why);

} // namespace DcmtkSetup
