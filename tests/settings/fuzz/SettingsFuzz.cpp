// libFuzzer entry for the settings file: any bytes as polycyte.ini load or are refused with the program's own
// error, never a crash; a loaded file keeps a usable decimal mark; a key that is not there reads "error"; and
// a text written by a setter either is refused or reads back without changing any other key.
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// One file for each input in turn, in memory where the system has a memory file system.
const QString& SettingsPath()
{
    static const QString path = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return QStringLiteral("%1/polycyte-fuzz-settings-%2.ini").arg(base).arg(getpid());
    }();
    return path;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The text SimpleIni keeps of a value: without the blanks and tabs around it.
QString Stored(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("^[ \\t]+|[ \\t]+$"));
    return QString(text).remove(blanks);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first line alone is also a value for a setter, cut where no character is split in two.
    QString firstLine = QString::fromUtf8(bytes.left(bytes.indexOf('\n'))).left(64);
    if (!firstLine.isEmpty() && firstLine.back().isHighSurrogate())
        firstLine.chop(1);

    const QString& path = SettingsPath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();

    try {
        TBIniSettings settings(path);
        // A loaded file has set a mark that no number starts with.
        const QChar mark = NumberFormat::DecimalSeparator();
        Require(!mark.isDigit() && !mark.isSpace() && mark != QLatin1Char('-') && mark != QLatin1Char('+') &&
                mark.toLower() != QLatin1Char('e'));
        Require(settings.GetNCVariance() == settings.GetNCStdDev() * settings.GetNCStdDev() ||
                std::isnan(settings.GetNCStdDev()));
        Require(TBIniSettings::ReadValue(path, QStringLiteral("Str"), QStringLiteral("NO SUCH SECTION"),
                                         QStringLiteral("key")) == QLatin1String("error"));
        for (const auto get : {&TBIniSettings::GetBrightness, &TBIniSettings::GetMainCamChannel}) {
            try {
                (settings.*get)();
            } catch (const EPolycyteError&) {
            }
        }

        // A setter's text reads back as written (less the blanks around it) and leaves every other key alone.
        const QString before = TBIniSettings::ReadValue(path, QStringLiteral("Str"), QStringLiteral("DATABASE"),
                                                        QStringLiteral("host"));
        const QString gain = settings.GetGain();
        bool refused = false;
        try {
            settings.SetClinicName(firstLine);
        } catch (const EPolycyteError&) {
            refused = true;
        }
        if (!refused) {
            Require(settings.GetClinicName() == Stored(firstLine));
            Require(TBIniSettings::ReadValue(path, QStringLiteral("Str"), QStringLiteral("DATABASE"),
                                             QStringLiteral("host")) == before);
            Require(settings.GetGain() == gain);
        }
    } catch (const EPolycyteError&) {
    }
    try {
        TBIniSettings::ReadDatabaseConnection(path);
    } catch (const EPolycyteError&) {
    }
    // libFuzzer ends the process without running exit handlers: nothing is left behind between inputs.
    QFile::remove(path);
    return 0;
}
