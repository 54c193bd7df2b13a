// What every use of the DICOM library here needs first: its logging silenced (a dataset dump or a warning could
// carry patient data) and its data dictionary loaded.
#pragma once

#include <QString>

class DcmSCU;

namespace DcmtkSetup {

// True when the library can be used; otherwise why not, in the operator's words.
bool Ready(QString& why);

// Readies scu to call the peer callingAE -> calledAE at host:port for one SOP class (explicit, then implicit
// little endian), every wait (connection, association, each answer) bounded by timeout seconds, and starts its
// network. Empty when ready; otherwise why not, in the operator's words.
QString Prepare(DcmSCU& scu, const QString& callingAE, const QString& host, int port, const QString& calledAE,
                int timeout, const char* sopClass);

} // namespace DcmtkSetup
