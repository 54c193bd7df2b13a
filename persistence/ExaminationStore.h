// Stores one examination: its EXAME row and the three pictures of its report frame in a folder of its own,
// all inside one savepoint of the program's transaction, so that a failure leaves neither a row nor files.
#pragma once

#include "Records.h"
#include "SessionUser.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class TBFrameBuffer;
class TDataModule1;
struct TFrameRecord;

// The three pictures an examination keeps: those of the frame its report shows.
struct TReportPictures {
    QImage Original;  // the whole captured frame (written, its path not stored)
    QImage Crop;      // the selected region without the overlay
    QImage Processed; // and with it
};

// The pictures of one analysed frame as they are now.
TReportPictures PicturesOf(const TFrameRecord& frame);
// The pictures of the buffer's report frame; with none chosen (-1), of the highest frame in use, or of frame 0
// when none is in use. Null pictures for an empty buffer.
TReportPictures PicturesOf(const TBFrameBuffer& buffer, int reportFrame = -1);

// The steps of a save, in their order; a test may fail or stop a save just before one of them.
// PictureWritten comes after each of the three picture files; Audit is the row of the audit trail.
enum class TSaveStep { Statement, Folder, PictureWritten, PathUpdate, Audit };

class TExaminationStore {
public:
    // Image paths longer than this do not fit the picture columns of EXAME.
    static constexpr int kMaxImagePath = 100;

    // Works on the data module's transaction. The pictures go below imagesRoot (the shared image root of
    // several workstations) or, when it is empty, beside programFolder (see ImageFolder).
    TExaminationStore(TDataModule1& dataModule, const QString& programFolder, const QString& imagesRoot = {});

    // What keeps the record from being stored: "Selecione um Médico Responsável!" without a doctor,
    // "Selecione um paciente!" without a patient (only the first); empty when it may be stored.
    static QStringList Validate(const TExame& exam);
    // The folder of an examination's pictures: <program>/DataBase/DBimages/<id, at least four digits> when the
    // program folder holds a folder named "database" in any case, else <program>/../Data/DataBase/DBimages/<id>.
    // Existing folders are matched without regard to case.
    static QString ImageFolder(const QString& programFolder, std::int32_t id);
    // The folder of an examination's pictures below this store's root.
    QString Folder(std::int32_t id) const;
    // The message for a picture path that does not fit its column; empty when both stored paths fit.
    static QString ImagePathError(const QString& folder);

    // Needs the session's right to save, and the right to report for a diagnosis written or changed
    // (DiagnosisRefusal). Validates, inserts the row (taking the id the insert returns) or updates
    // it, writes the pictures as Original.bmp, Crop.bmp and Process.bmp, stores the paths of the last two and, last,
    // appends "salvar" to the audit trail (with the new id, the patient and, for a stored examination saved again,
    // the changed columns' old and new values); a save the trail cannot record is not kept. A new examination's folder
    // is made here and must not exist yet (it would be another's); a configured image root that does not exist (a share
    // not mounted) is refused, never made. Each picture is written under a temporary name and renamed. On success the
    // record holds the id, date, time, figures and picture paths as stored. On any failure the message is shown, the
    // savepoint is rolled back, the folder and files this save created are removed, the record is left as it was and
    // the result is false. Nothing is committed here, so success is not announced here either: the caller says so once
    // its commit has made the examination durable.
    bool SaveExamination(TExame& exam, const TReportPictures& pictures);

    // Why the user may not change a stored examination's diagnosis from `stored` to `given`: the diagnosis is the
    // doctor's (the right to report), while anyone who may save writes the observations. Empty when they may, or
    // when the diagnosis stays as it is (blanks around it do not count as a change).
    static QString DiagnosisRefusal(const TSessionUser& user, const QString& stored, const QString& given);
    // Why the user may not change the diagnosis and observations of a stored examination of that responsible doctor
    // any more (reviewing it): once signed nobody may (addenda are for that); before, only the responsible doctor's
    // own account. Without logins stored texts stay as they are. Empty when they may.
    static QString RevisionRefusal(const TSessionUser& user, std::int32_t doctor, bool isSigned);

    // The responsible doctor's revision of a stored, unsigned examination: its diagnosis and observations (as
    // stored, StoredMemoText) replace the stored ones, nothing else changes (neither the figures, nor the pictures,
    // nor the examination's date and time), and "salvar" goes to the audit trail with the old and new texts. Refused
    // with a message, nothing written, when RevisionRefusal or DiagnosisRefusal says so (a refused diagnosis is
    // also recorded in the trail), when the examination is gone or when the database refuses. Works in a savepoint
    // of the module's transaction and does not commit: the caller does. On success the record holds the new texts.
    bool ReviseTexts(TExame& exam, const QString& diagnosis, const QString& observations);

    // The text of the last failure shown, empty after a success.
    const QString& LastError() const { return FLastError; }

    // For tests: called before each step; throwing from it fails the save at that step.
    std::function<void(TSaveStep)> BeforeStep;

private:
    void Step(TSaveStep step);
    // Inserts or updates the row; for an update, the changes as AuditChanges writes them.
    QString WriteRow(TExame& exam);
    void Fail(const QString& message);
    // Shows a refused diagnosis and records the attempt in the trail (apart from the module's transaction).
    void RefuseDiagnosis(const TExame& exam, const QString& refusal);

    TDataModule1& FModule;
    QString FRoot;
    bool FSharedRoot;
    QString FLastError;
};
