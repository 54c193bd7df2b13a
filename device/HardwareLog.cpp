/*
 * Writes failures of the instrument link to the hardware log file. Path picks the file: under the
 * data root when the root is a different folder from the program's, otherwise in the current
 * working directory. Append opens that file for appending. When the file is new, it sets the
 * file's mode and writes a header, then adds a timestamped entry with the command, the reply, the
 * code and the detail, all encoded as UTF-8.
 */
#include "HardwareLog.h"

#include "DataRoot.h"
#include "NumberFormat.h"
#include "ProgramFolder.h"
#include "SharedFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace HardwareLog {

namespace {

QString Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    return NumberFormat::DateToStr(now.date()) + QLatin1Char(' ') + NumberFormat::TimeToStr(now.time());
}

} // namespace

QString Path()
{
    const QString root = DataRoot::Path();
    if (QFileInfo(root) != QFileInfo(ProgramFolder::Path()))
        return DataRoot::HardwareLogPath(root);
    return ProgramFolder::WorkingDirectory() + QStringLiteral("/Hardware.Log");
}

bool Append(const QString& command, const QString& reply, int code, int detail)
{
    QFile file(Path());
    // Existence is read before opening because opening in append mode creates the file, after
    // which every call would look old and the header would never be written.
    const bool isNew = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    if (isNew)
        SharedFiles::SetMode(file.fileName(), SharedFiles::kWritableFileMode);
    QString text;
    if (isNew) {
        const QString rule(56, QLatin1Char('-'));
        text += rule + QLatin1Char('\n');
        text += QStringLiteral("Polycyte - Módulo de comunicação com hardware\n");
        text += QStringLiteral("Criacao em : ") + Now() + QLatin1Char('\n');
        text += rule + QStringLiteral("\n\n");
    }
    text += Now() + QLatin1Char('\n');
    text += QStringLiteral("Enviado     : \"%1\"\n").arg(command);
    text += QStringLiteral("Recebido    : \"%1\"\n").arg(reply);
    text += QStringLiteral("Codigo Erro : %1  () -> %2\n\n").arg(code).arg(detail);
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed flush both return false, so the caller learns the entry may be
    // incomplete.
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace HardwareLog
