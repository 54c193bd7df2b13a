// The files polycyte-report writes for one examination: free names in the output folder, never an existing
// file's, and the outputs written under temporary names and put in place together only once all succeeded.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The base name (without extension) for an examination's outputs: the report's own name when no file of it
// with any of the extensions exists in the folder, else the same followed by " - exame <id>" and, if need be,
// " (2)", " (3)" and so on.
QString FreeBaseName(const QDir& folder, const QString& reportName, std::int32_t id, const QStringList& extensions);

// The outputs of one examination while they are written: each under "<final>.parcial", put in place by
// Commit; whatever is still partial when the object goes is removed, so a failure leaves nothing behind.
class TStagedFiles {
public:
    TStagedFiles() = default;
    TStagedFiles(const TStagedFiles&) = delete;
    TStagedFiles& operator=(const TStagedFiles&) = delete;
    ~TStagedFiles();

    // The temporary path to write the final file's content to; told to onStage first, when given.
    QString Stage(const QString& finalPath);
    std::function<void(const QString&)> OnStage;
    // Renames every staged file to its final name; on a failure removes them all (also those already renamed)
    // and returns the reason. Empty on success.
    QString Commit();

private:
    QStringList FFinal;
    bool FCommitted = false;
};
