/*
 * Helpers for the archive tests: they build sample report data and PDFs, extract the dataset from
 * a DICOM file, make certificates and PKCS#12 bundles with the openssl command, run external
 * checkers on produced files, and run a storescp receiver on a free loopback port. Each
 * external-program helper runs a QProcess with merged output and a time limit, and reports failure
 * through a marker string, an empty result or a test failure rather than by throwing. TStoreScp
 * starts its receiver in the constructor, waits until the port accepts connections and kills the
 * receiver in the destructor; Files lists what arrived.
 */
#include "ArchiveTestSupport.h"

#include "WaitUntil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>
#include <gtest/gtest.h>

// Fixed report data for one left-eye study; the patient and institution names carry non-ASCII
// letters.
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

// Builds a PDF-shaped byte array of exactly size bytes: the 9-byte header, filler 'x' bytes, then
// the 6-byte trailer; for example, size 100 gives 85 filler bytes. The exact length holds only for
// sizes of at least 15.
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
    // A missing or unreadable file gives an empty array, which cannot be told apart from an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns what follows the file meta group, or empty when the preamble and DICM prefix are absent
// or the meta group does not open with its group length element.
QByteArray DatasetBytes(const QByteArray& file)
{
    // 128-byte preamble, "DICM", then (0002,0000) UL in explicit little endian: tag, "UL", length 4, value.
    if (file.size() < 144 || file.mid(128, 4) != "DICM" || file.mid(132, 6) != QByteArray("\x02\x00\x00\x00UL", 6))
        return {};
    quint32 groupLength = 0;
    // The value sits at offset 140, after the tag, the VR and a 2-byte length field, and counts
    // the meta bytes after offset 144; for example, a value of 200 puts the dataset at offset 344.
    std::memcpy(&groupLength, file.constData() + 140, 4);
    return file.mid(144 + static_cast<qsizetype>(groupLength));
}

// Port 0 lets the system pick a free loopback port; the server closes when the function returns,
// which frees the port for the caller, and 0 means listening failed.
int FreeLoopbackPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

QByteArray OnePagePdf(const QString& text)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.drawText(QPointF(500, 500), text);
    }
    return buffer.data();
}

namespace {

// Runs openssl in folder; false (with the reason as a test failure) when it fails.
bool Openssl(const QString& folder, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    // Merged channels put the error output into readAll, so the failure message shows everything
    // openssl printed.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // Success needs a finish within 60 seconds, a normal exit and exit code 0; a crash, a timeout
    // or a failure to start all count as failure.
    if (openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0)
        return true;
    ADD_FAILURE() << "openssl " << arguments.join(' ').toStdString() << ":\n" << openssl.readAll().toStdString();
    return false;
}

} // namespace

// Writes name.key and name.crt in folder, then name.p12 protected by password, and returns the
// path of the .p12, or an empty string after any openssl failure, which has already been reported
// as a test failure.
QString MakeCertificate(const QString& folder, const QString& name, const QString& commonName, const QString& password,
                        TCertificateKind kind)
{
    const QString key = name + QStringLiteral(".key"), certificate = name + QStringLiteral(".crt");
    const QString subject = QStringLiteral("/CN=") + commonName;
    // Only Expired differs in how the certificate is made; every other kind gets a self-signed
    // certificate valid for 365 days.
    if (kind == TCertificateKind::Expired) {
        // Only "openssl ca" sets dates in the past: a throw-away authority that signs the request itself.
        const QString ca = QDir(folder).filePath(name + QStringLiteral("-ca"));
        QDir().mkpath(ca);
        // The authority needs an empty index, a starting serial and a config whose policy accepts
        // any supplied commonName.
        QFile(ca + QStringLiteral("/index.txt")).open(QIODevice::WriteOnly);
        QFile serial(ca + QStringLiteral("/serial"));
        serial.open(QIODevice::WriteOnly);
        serial.write("01\n");
        serial.close();
        QFile config(ca + QStringLiteral("/ca.cnf"));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("[ca]\ndefault_ca = d\n[d]\ndatabase = %1/index.txt\nnew_certs_dir = %1\n"
                                    "serial = %1/serial\ndefault_md = sha256\npolicy = p\n[p]\ncommonName = supplied\n")
                         .arg(ca)
                         .toUtf8());
        config.close();
        // First a key and a request are made; then the authority signs the request with that same
        // key, using a validity window that has already ended.
        if (!Openssl(folder, {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
                              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-utf8"),
                              QStringLiteral("-subj"), subject, QStringLiteral("-keyout"), key, QStringLiteral("-out"),
                              name + QStringLiteral(".csr")}) ||
            !Openssl(folder, {QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"),
                              ca + QStringLiteral("/ca.cnf"), QStringLiteral("-selfsign"), QStringLiteral("-keyfile"),
                              key, QStringLiteral("-in"), name + QStringLiteral(".csr"), QStringLiteral("-startdate"),
                              QStringLiteral("20200101000000Z"), QStringLiteral("-enddate"),
                              QStringLiteral("20200201000000Z"), QStringLiteral("-out"), certificate}))
            return {};
    } else if (!Openssl(folder, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                 QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-utf8"),
                                 QStringLiteral("-subj"), subject, QStringLiteral("-days"), QStringLiteral("365"),
                                 QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate})) {
        return {};
    }
    const QString p12 = name + QStringLiteral(".p12");
    QStringList export_{
        QStringLiteral("pkcs12"),   QStringLiteral("-export"),          QStringLiteral("-in"),  certificate,
        QStringLiteral("-passout"), QStringLiteral("pass:") + password, QStringLiteral("-out"), p12};
    // WithoutKey exports the certificate alone; every other kind bundles the private key with it.
    export_ += kind == TCertificateKind::WithoutKey ? QStringList{QStringLiteral("-nokeys")}
                                                    : QStringList{QStringLiteral("-inkey"), key};
    return Openssl(folder, export_) ? QDir(folder).filePath(p12) : QString();
}

// Keeps only output lines beginning with "Error", so an empty list means no error lines; a run
// that does not finish within 60 seconds, or never starts, yields one marker entry, so the result
// is never an empty list.
QStringList DciodvfyErrors(const QString& path)
{
    QProcess dciodvfy;
    dciodvfy.setProcessChannelMode(QProcess::MergedChannels);
    dciodvfy.start(QStringLiteral("dciodvfy"), {path});
    if (!dciodvfy.waitForFinished(60000))
        return {QStringLiteral("<dciodvfy did not finish>")};
    QStringList errors;
    for (const QString& line : QString::fromUtf8(dciodvfy.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Error")))
            errors << line;
    }
    return errors;
}

// Returns pdfsig's whole merged output for the caller to search, or a marker text if it does not
// finish within 30 seconds.
QString PdfSig(const QString& path)
{
    QProcess pdfsig;
    pdfsig.setProcessChannelMode(QProcess::MergedChannels);
    pdfsig.start(QStringLiteral("pdfsig"), {path});
    if (!pdfsig.waitForFinished(30000))
        return QStringLiteral("<pdfsig did not finish>");
    return QString::fromUtf8(pdfsig.readAll());
}

// The port is picked before the program starts and is passed as the last argument, after the
// output folder and the caller's options.
TStoreScp::TStoreScp(const QStringList& options) : FPort(FreeLoopbackPort())
{
    FProcess.setProgram(QStringLiteral("storescp"));
    FProcess.setArguments(QStringList{QStringLiteral("--output-directory"), FFolder.path()} + options +
                          QStringList{QString::number(FPort)});
    FProcess.start();
    // If the process cannot start, the constructor returns without probing and does not set
    // FStarted.
    if (!FProcess.waitForStarted())
        return;
    // FStarted becomes true once a loopback connection to the port succeeds; each attempt waits up
    // to 200 ms, and the polling goes on for up to 10 seconds.
    FStarted = WaitUntil(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(FPort));
            const bool open = probe.waitForConnected(200);
            // abort drops the probe connection at once, without a graceful close.
            probe.abort();
            return open;
        },
        10000);
}

TStoreScp::~TStoreScp()
{
    // Killing and then waiting makes sure the receiver has ended before the object's members are
    // destroyed.
    FProcess.kill();
    FProcess.waitForFinished();
}

// Lists the full paths of the plain files received into the output folder; subfolders are left
// out.
QStringList TStoreScp::Files() const
{
    QStringList files;
    for (const QString& name : QDir(FFolder.path()).entryList(QDir::Files))
        files << QDir(FFolder.path()).filePath(name);
    return files;
}
