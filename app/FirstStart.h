// The workstation's first start: whether the person starting it is asked for the instrument's port and the
// cameras, or told that an administrator must set them, and what the answer writes into the settings. No
// window here: the main window asks through the instrument prompt and shows the messages.
#pragma once

#include <QString>
#include <QStringList>

// The instrument and cameras the administrator chose.
struct TInstrumentChoice {
    // Demonstration mode: the instrument simulated inside the program and the synthetic cameras.
    bool demonstration = false;
    QString port;       // the instrument's serial port (a device path); unused in demonstration mode
    int mainCamera = 0; // capture device indexes (/dev/video<n>)
    int auxCamera = 1;
};

namespace FirstStart {

// The highest device index the settings take (they are kept as 8-bit values).
constexpr int kMaxCameraIndex = 63;

enum class TStep {
    Nothing,          // a port (or demonstration mode) is set
    AskAdministrator, // no port: the administrator chooses the port and cameras, or demonstration mode
    TellNoPort,       // no port: someone else is told that an administrator must set it
};

// What to do at start, from HARDWARE/comPort as read (the reader's "error" counts as no port) and whether the
// session may administer the workstation.
TStep AtStart(const QString& comPort, bool administrator);

// Why the choice cannot be written, in the administrator's words; empty when it can.
QString Refusal(const TInstrumentChoice& choice);

// The choice as the settings hold it now: demonstration mode, or the port and the two channels.
TInstrumentChoice Current(const QString& settingsFile);

// Writes the choice into the settings file: HARDWARE/comPort and CAMERA/source, mainCamChannel, auxCamChannel.
// Throws EPolycyteError (with the reason) for a refused choice or a file that cannot be written.
void Write(const QString& settingsFile, const TInstrumentChoice& choice);

// The capture devices /dev/video<n> present in the folder, by index, for the administrator to choose from.
QList<int> CameraDevices(const QString& deviceFolder = QStringLiteral("/dev"));

} // namespace FirstStart
