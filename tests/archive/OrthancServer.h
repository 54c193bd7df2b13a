// A real archive for the tests: Orthanc (the Debian package) started on free loopback ports with an empty store,
// its modality worklist plugin serving a folder of worklist files, and its REST interface read back. Stopped
// and its files removed when the object goes.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TOrthanc {
public:
    static constexpr const char* kAeTitle = "ORTHANC";

    TOrthanc();
    ~TOrthanc();
    TOrthanc(const TOrthanc&) = delete;
    TOrthanc& operator=(const TOrthanc&) = delete;

    // True once its REST interface answers; otherwise Log() says why.
    bool Started() const { return FStarted; }
    int DicomPort() const { return FDicomPort; }
    // The folder whose *.wl files it answers worklist queries from.
    QString WorklistFolder() const;
    // Writes a worklist file there (a DICOM dataset of one scheduled procedure, as DCMTK's dump2dcm makes it
    // from the dump text); false with a test failure when dump2dcm refuses it.
    bool AddWorklist(const QString& name, const QString& dump);

    // The body of a GET of the REST path ("/studies", say); empty when it does not answer.
    QByteArray Get(const QString& path) const;
    QJsonDocument GetJson(const QString& path) const { return QJsonDocument::fromJson(Get(path)); }
    // What it has written to its log so far.
    QString Log() const;

private:
    QTemporaryDir FFolder;
    QProcess FProcess;
    int FDicomPort = 0;
    int FHttpPort = 0;
    bool FStarted = false;
};
