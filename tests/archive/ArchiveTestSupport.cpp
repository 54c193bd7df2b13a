#include "ArchiveTestSupport.h"

#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>

DicomReport::TInfo SampleInfo()
{
    DicomReport::TInfo info;
    info.PatientName = QStringLiteral("João da Conceição");
    info.PatientId = QStringLiteral("4711");
    info.BirthDate = QDate(1980, 6, 15);
    info.Sex = QStringLiteral("F");
    info.StudyDate = QDate(2020, 6, 14);
    info.StudyTime = QTime(10, 20, 30);
    info.StudyId = QStringLiteral("12");
    info.LeftEye = true;
    info.Institution = QStringLiteral("Clínica Visão São José");
    info.CreatedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    info.Software = QStringLiteral("1.0");
    return info;
}

QByteArray SamplePdf(int size)
{
    QByteArray pdf("%PDF-1.4\n");
    const QByteArray end("%%EOF\n");
    pdf += QByteArray(size - pdf.size() - end.size(), 'x');
    return pdf + end;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray DatasetBytes(const QByteArray& file)
{
    // 128-byte preamble, "DICM", then (0002,0000) UL in explicit little endian: tag, "UL", length 4, value.
    if (file.size() < 144 || file.mid(128, 4) != "DICM" || file.mid(132, 6) != QByteArray("\x02\x00\x00\x00UL", 6))
        return {};
    quint32 groupLength = 0;
    std::memcpy(&groupLength, file.constData() + 140, 4);
    return file.mid(144 + static_cast<qsizetype>(groupLength));
}

int FreeLoopbackPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

TStoreScp::TStoreScp(const QStringList& options) : FPort(FreeLoopbackPort())
{
    FProcess.setProgram(QStringLiteral("storescp"));
    FProcess.setArguments(QStringList{QStringLiteral("--output-directory"), FFolder.path()} + options +
                          QStringList{QString::number(FPort)});
    FProcess.start();
    if (!FProcess.waitForStarted())
        return;
    FStarted = WaitUntil(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(FPort));
            const bool open = probe.waitForConnected(200);
            probe.abort();
            return open;
        },
        10000);
}

TStoreScp::~TStoreScp()
{
    FProcess.kill();
    FProcess.waitForFinished();
}

QStringList TStoreScp::Files() const
{
    QStringList files;
    for (const QString& name : QDir(FFolder.path()).entryList(QDir::Files))
        files << QDir(FFolder.path()).filePath(name);
    return files;
}
