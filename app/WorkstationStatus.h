// What the main window's status line says about the database, the instrument and the cameras: plain facts in,
// the operator's texts and a light out, so every state is tested without a screen, a server or hardware.
#pragma once

#include <QString>
#include <QStringList>

// How the operator should read an indicator: all is well, something to look at, or the workstation cannot work.
enum class TStatusLight { Ok, Warning, Fault };

// One indicator of the status line: its text, a longer explanation for the tool tip, and its light.
struct TStatusText {
    QString text;
    QString detail;
    TStatusLight light = TStatusLight::Ok;
};

struct TDatabaseFacts {
    enum class TState { Connecting, Connected, Disconnected };
    TState state = TState::Connecting;
    QString server; // empty: the engine inside the program opens the file itself
    QString file;
    // Why there is no connection: the client's or the settings file's message, possibly several lines.
    QString reason;
};

struct TInstrumentFacts {
    // What is known of the instrument beyond its port.
    enum class TProbe {
        NotAsked,      // nothing asked yet (or the port changed since)
        Asking,        // a version request is on its way
        LinkInUse,     // an examination holds the link, so it is not asked
        Identified,    // it answered with a well-formed version
        NotIdentified, // the port opened but the answer was missing or wrong, or the port would not open
    };
    bool settingsRead = true; // false when the settings file could not be loaded
    QString port;             // HARDWARE/comPort
    bool portExists = false;
    bool pseudoTerminal = false; // the port is a pseudo-terminal: the instrument simulator, not a device
    bool simulated = false;      // demonstration mode: the instrument is simulated inside the program
    QString unsafeFolder;        // why the port's folder cannot be trusted (anyone may write in it), or empty
    TProbe probe = TProbe::NotAsked;
    QString version; // when identified
    QString reason;  // when not identified
};

struct TCameraFacts {
    enum class TSource { Device, Replay, Synthetic, Invalid };
    bool settingsRead = true;
    TSource source = TSource::Device;
    QString setting;      // the CAMERA/source text as written
    QStringList expected; // the device files or the replay folder the source needs
    QStringList missing;  // those of them that are not there
};

namespace WorkstationStatus {

// The database indicator: the file and its server, "conectando", or "Sem conexão" with the first line of the
// reason (the whole reason goes to the detail).
TStatusText Database(const TDatabaseFacts& facts);

// The instrument indicator: the port, whether it exists, whether the instrument was identified, and
// "simulador" when the port is a pseudo-terminal; demonstration mode says so, never in red unless the simulated
// instrument failed.
TStatusText Instrument(const TInstrumentFacts& facts);

// The cameras indicator: the source (devices, replay folder, synthetic) and what it needs that is missing.
TStatusText Cameras(const TCameraFacts& facts);

// The port's facts from the file system alone, without opening it: whether the path exists, whether it
// leads (through links) to a pseudo-terminal, and whether anyone may write in its folder; demonstration mode's
// port always exists. The probe fields are left as they are in `previous`.
TInstrumentFacts InspectPort(const QString& port, TInstrumentFacts previous = {});

// The cameras' facts from the CAMERA/source text and the two channels: the device files /dev/video<n>
// for "device", the folder (relative ones below programFolder) for "replay:<folder>", nothing for
// "synthetic". Looks at the file system only; opens nothing.
TCameraFacts InspectCameras(const QString& setting, int mainChannel, int auxChannel, const QString& programFolder,
                            const QString& deviceFolder = QStringLiteral("/dev"));

} // namespace WorkstationStatus
