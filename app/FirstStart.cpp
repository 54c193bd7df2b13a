/*
 * Decides at start whether to ask for the instrument's port. It also checks an administrator's
 * choice, reads the current choice back from the settings and writes a new one. AtStart looks only
 * at whether the port is unset. Write applies Refusal itself and throws with the refusal text
 * before it touches the file. Current and Write share the keys HARDWARE/comPort and
 * CAMERA/mainCamChannel and auxCamChannel. CameraDevices lists the /dev/video<n> indexes an
 * administrator can choose from.
 */
#include "FirstStart.h"

#include "InstrumentPort.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace FirstStart {

namespace {

const QString kStr = QStringLiteral("Str");
const QString kHardware = QStringLiteral("HARDWARE");
const QString kCamera = QStringLiteral("CAMERA");

// Accepts 0 to kMaxCameraIndex inclusive: 63 passes, 64 and -1 do not.
bool ValidIndex(int index) { return index >= 0 && index <= kMaxCameraIndex; }

} // namespace

// A port that is set gives Nothing, whoever the session is; only an unset port depends on whether
// the session may administer.
TStep AtStart(const QString& comPort, bool administrator)
{
    if (!InstrumentPort::Unset(comPort))
        return TStep::Nothing;
    return administrator ? TStep::AskAdministrator : TStep::TellNoPort;
}

// Returns the first failing reason in a fixed order. Demonstration mode skips every check, the
// cameras included, because Write then writes no channels. The port is checked trimmed, the same
// text that Write stores.
QString Refusal(const TInstrumentChoice& choice)
{
    if (choice.demonstration)
        return QString();
    const QString port = choice.port.trimmed();
    if (InstrumentPort::Unset(port))
        return QStringLiteral("Informe a porta serial do instrumento (por exemplo /dev/ttyUSB0) ou escolha o modo de "
                              "demonstração.");
    // The simulated marker typed as a port is refused, because Current reads that value back as
    // demonstration mode and not as a port.
    if (InstrumentPort::IsSimulated(port))
        return QStringLiteral("\"%1\" não é uma porta: para o instrumento simulado, escolha o modo de demonstração.")
            .arg(port);
    if (!TBIniSettings::IsWritableText(port))
        return QStringLiteral("A porta não pode ter quebras de linha nem caracteres de controle.");
    if (const QString unsafe = InstrumentPort::UnsafeFolderReason(port); !unsafe.isEmpty())
        return unsafe;
    if (!ValidIndex(choice.mainCamera) || !ValidIndex(choice.auxCamera))
        return QStringLiteral("Os canais das câmeras vão de 0 a %1.").arg(kMaxCameraIndex);
    // For example, main 2 and aux 2 give "…as duas estão no canal 2".
    if (choice.mainCamera == choice.auxCamera)
        return QStringLiteral("A câmera principal e a auxiliar precisam de canais diferentes (as duas estão no canal "
                              "%1).")
            .arg(choice.mainCamera);
    return QString();
}

// Starts from the defaults (not demonstration, no port, channels 0 and 1), and each stored value
// replaces a default only when it reads cleanly.
TInstrumentChoice Current(const QString& settingsFile)
{
    TInstrumentChoice choice;
    const auto read = [&](const QString& section, const char* key) {
        return TBIniSettings::ReadValue(settingsFile, kStr, section, QString::fromLatin1(key)).trimmed();
    };
    const QString port = read(kHardware, "comPort");
    choice.demonstration = InstrumentPort::IsSimulated(port);
    // ?: binds looser than ||, so the port is cleared both in demonstration mode and when it is
    // unset.
    choice.port = choice.demonstration || InstrumentPort::Unset(port) ? QString() : port;
    bool ok = false;
    // A channel is kept only when it parses and lies in 0..63; for example, a stored "70" leaves
    // the main camera at 0. ok is reset by each toInt call.
    if (const int main = read(kCamera, "mainCamChannel").toInt(&ok); ok && ValidIndex(main))
        choice.mainCamera = main;
    if (const int aux = read(kCamera, "auxCamChannel").toInt(&ok); ok && ValidIndex(aux))
        choice.auxCamera = aux;
    return choice;
}

void Write(const QString& settingsFile, const TInstrumentChoice& choice)
{
    if (const QString refusal = Refusal(choice); !refusal.isEmpty())
        throw EPolycyteError(refusal);
    const auto write = [&](const QString& section, const char* key, const QString& value) {
        TBIniSettings::WriteValue(settingsFile, kStr, false, value, QString::fromLatin1(key), section);
    };
    // The port last: until it is written, the next start asks again.
    if (choice.demonstration) {
        // Demonstration mode changes only the source and the port, so the stored channels stay as
        // they were.
        write(kCamera, "source", QStringLiteral("synthetic"));
        write(kHardware, "comPort", InstrumentPort::kSimulated);
        return;
    }
    write(kCamera, "source", QStringLiteral("device"));
    write(kCamera, "mainCamChannel", QString::number(choice.mainCamera));
    write(kCamera, "auxCamChannel", QString::number(choice.auxCamera));
    write(kHardware, "comPort", choice.port.trimmed());
}

// A missing or unreadable folder gives an empty list. Video devices are not regular files, so
// QDir::System is needed to list them. The anchored pattern drops names such as "video0p" that the
// wildcard lets through.
QList<int> CameraDevices(const QString& deviceFolder)
{
    static const QRegularExpression name(QStringLiteral("^video([0-9]+)$"));
    QList<int> indexes;
    const QStringList entries =
        QDir(deviceFolder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    for (const QString& entry : entries)
        if (const auto match = name.match(entry); match.hasMatch())
            indexes << match.captured(1).toInt();
    // Sorting the numbers puts video10 after video2, where a sort by name would not.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

} // namespace FirstStart
