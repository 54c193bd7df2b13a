/*
 * Starts a private Orthanc for the tests. The constructor takes two free loopback ports, writes a
 * JSON configuration into a temporary folder with store and worklists subfolders, starts Orthanc
 * with its output sent to orthanc.log, and polls until the REST path /system answers. AddWorklist
 * turns dump text into .wl files with dump2dcm in the folder the worklist plugin reads; Get makes
 * a blocking GET through its own event loop; Log reads the log file. The destructor terminates the
 * process and kills it after 10 s.
 */
#include "OrthancServer.h"

#include "ArchiveTestSupport.h"
#include "WaitUntil.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const char* const kPlugin = "/usr/share/orthanc/plugins/libModalityWorklists.so";

} // namespace

// Each port is only free at the moment it is asked for; nothing holds it until Orthanc binds it.
TOrthanc::TOrthanc() : FDicomPort(FreeLoopbackPort()), FHttpPort(FreeLoopbackPort())
{
    const QDir folder(FFolder.path());
    folder.mkpath(QStringLiteral("store"));
    folder.mkpath(QStringLiteral("worklists"));
    // The worklist plugin answers queries from the files in this folder.
    QJsonObject worklists{{QStringLiteral("Enable"), true}, {QStringLiteral("Database"), WorklistFolder()}};
    const QJsonObject configuration{
        {QStringLiteral("Name"), QStringLiteral("polycyte-test")},
        {QStringLiteral("StorageDirectory"), folder.filePath(QStringLiteral("store"))},
        {QStringLiteral("IndexDirectory"), folder.filePath(QStringLiteral("store"))},
        {QStringLiteral("DicomAet"), QLatin1String(kAeTitle)},
        {QStringLiteral("DicomPort"), FDicomPort},
        {QStringLiteral("HttpPort"), FHttpPort},
        {QStringLiteral("RemoteAccessAllowed"), false},
        {QStringLiteral("AuthenticationEnabled"), false},
        {QStringLiteral("DicomCheckCalledAet"), true},
        {QStringLiteral("DicomAlwaysAllowStore"), true},
        {QStringLiteral("DicomAlwaysAllowFind"), true},
        {QStringLiteral("DicomAlwaysAllowFindWorklist"), true},
        // A workstation sending an examination again replaces its objects.
        {QStringLiteral("OverwriteInstances"), true},
        {QStringLiteral("StorageCompression"), false},
        {QStringLiteral("Plugins"), QJsonArray{QLatin1String(kPlugin)}},
        {QStringLiteral("Worklists"), worklists},
    };
    QFile file(folder.filePath(QStringLiteral("orthanc.json")));
    // On a failed write the process is never started and Started() stays false.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(configuration).toJson()) < 0)
        return;
    file.close();
    // Both channels go into orthanc.log so Log() can show why a start failed.
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setStandardOutputFile(folder.filePath(QStringLiteral("orthanc.log")));
    FProcess.start(QStringLiteral("Orthanc"), {file.fileName()});
    if (!FProcess.waitForStarted())
        return;
    // Started needs both a running process and a non-empty /system body within 30 s.
    FStarted = WaitUntil(
        [&] { return FProcess.state() == QProcess::Running && !Get(QStringLiteral("/system")).isEmpty(); }, 30000);
}

TOrthanc::~TOrthanc()
{
    FProcess.terminate();
    // Orthanc gets 10 s to stop cleanly before it is killed.
    if (!FProcess.waitForFinished(10000)) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
}

QString TOrthanc::WorklistFolder() const { return QDir(FFolder.path()).filePath(QStringLiteral("worklists")); }

bool TOrthanc::AddWorklist(const QString& name, const QString& dump)
{
    // The dump text lies in the main folder, so only the .wl file lands in the folder the plugin
    // reads.
    const QString dumpFile = QDir(FFolder.path()).filePath(name + QStringLiteral(".dump"));
    QFile text(dumpFile);
    if (!text.open(QIODevice::WriteOnly) || text.write(dump.toUtf8()) < 0)
        return false;
    text.close();
    QProcess dump2dcm;
    dump2dcm.setProcessChannelMode(QProcess::MergedChannels);
    dump2dcm.start(QStringLiteral("dump2dcm"), {QStringLiteral("--write-file"), dumpFile,
                                                QDir(WorklistFolder()).filePath(name + QStringLiteral(".wl"))});
    // Success needs dump2dcm to finish within 30 s, exit normally and return 0.
    if (dump2dcm.waitForFinished(30000) && dump2dcm.exitStatus() == QProcess::NormalExit && dump2dcm.exitCode() == 0)
        return true;
    ADD_FAILURE() << "dump2dcm: " << dump2dcm.readAll().toStdString();
    return false;
}

QByteArray TOrthanc::Get(const QString& path) const
{
    QNetworkAccessManager network;
    // The path is appended to the host and port as it stands, so it must begin with "/".
    QNetworkReply* reply =
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(FHttpPort).arg(path))));
    QEventLoop loop;
    // Either the reply finishing or the 10 s timer ends the loop, whichever comes first.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // A reply still pending after the timeout, or one with an error, gives an empty body.
    const QByteArray body =
        reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    // abort stops a request still pending after the timeout.
    reply->abort();
    reply->deleteLater();
    return body;
}

QString TOrthanc::Log() const
{
    QFile log(QDir(FFolder.path()).filePath(QStringLiteral("orthanc.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
