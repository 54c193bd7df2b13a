// A temporary folder for a link test: it is the working directory while the test runs, so Hardware.Log lands
// in it, and it holds the settings file that names the port.
#pragma once

#include "ProcessStateGuards.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TLinkFolder {
public:
    TLinkFolder() = default;
    TLinkFolder(const TLinkFolder&) = delete;
    TLinkFolder& operator=(const TLinkFolder&) = delete;

    QString Path(const QString& name) const { return FDir.filePath(name); }
    // A name no other test run uses at the same time (serial ports are locked by name).
    QString UniqueName() const { return QDir(FDir.path()).dirName(); }

    // Writes polycyte.ini naming the port and returns its path.
    QString WriteSettings(const QString& comPort) const
    {
        QFile file(Path(QStringLiteral("polycyte.ini")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("[SYSTEM]\ndecimalSeparator=.\n\n[HARDWARE]\ncomPort=" + comPort.toUtf8() + "\n");
        return file.fileName();
    }

    // The lines of Hardware.Log, or none when it does not exist.
    QStringList LogLines() const
    {
        QFile file(Path(QStringLiteral("Hardware.Log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }

private:
    QTemporaryDir FDir;
    TWorkingDirectoryScope FWorkingDirectory{FDir.path()};
};
