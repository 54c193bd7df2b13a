// What the archive tests share: a report's info with Portuguese texts, a PDF-like payload of a chosen length,
// the dataset part of a DICOM file, DCMTK's storescp run on a free loopback port, and for signed PDFs a real
// one-page PDF, doctors' certificates made with openssl and what pdfsig says of a file.
#pragma once

#include "DicomReport.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Patient "João da Conceição", record 4711, female, born 15/06/1980, examined 14/06/2020 10:20:30, left eye,
// at "Clínica Visão São José".
DicomReport::TInfo SampleInfo();
// A PDF header, filler and "%%EOF\n", exactly size bytes long.
QByteArray SamplePdf(int size);
QByteArray ReadFile(const QString& path);
// The bytes of a DICOM file after its file meta group (which a receiver writes anew); empty when it is none.
QByteArray DatasetBytes(const QByteArray& file);
// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();

// A one-page A4 PDF with a line of text, as QPdfWriter writes it.
QByteArray OnePagePdf(const QString& text);

enum class TCertificateKind {
    Valid,      // self-signed, valid for a year from now
    Expired,    // self-signed, valid in January 2020 only
    WithoutKey, // the certificate alone, no private key
};
// A PKCS#12 file "<name>.p12" in folder, made with openssl (its default AES-256 encryption), for a
// certificate of that common name under that password; empty (with a test failure) when openssl fails.
QString MakeCertificate(const QString& folder, const QString& name, const QString& commonName, const QString& password,
                        TCertificateKind kind = TCertificateKind::Valid);
// The lines of dicom3tools' dciodvfy about the DICOM file that are errors ("Error - ..."); one line saying so when
// it cannot be run.
QStringList DciodvfyErrors(const QString& path);

// What pdfsig prints for the file, its errors included.
QString PdfSig(const QString& path);

// storescp receiving into a folder of its own, with extra options; stopped when it goes.
class TStoreScp {
public:
    explicit TStoreScp(const QStringList& options = {});
    ~TStoreScp();
    // True once it accepts connections.
    bool Started() const { return FStarted; }
    int Port() const { return FPort; }
    // The files it has stored.
    QStringList Files() const;

private:
    QTemporaryDir FFolder;
    QProcess FProcess;
    int FPort = 0;
    bool FStarted = false;
};
