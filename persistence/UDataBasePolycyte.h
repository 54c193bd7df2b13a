// The database access of the windows: validates and stores patients and doctors, switches their status,
// rebuilds the shared lists and reports database errors in Portuguese. Each write needs the session's right to
// register, is recorded in the audit trail with the user and, for a change, the old and new values, and is
// committed with its row of the trail at once, the transaction going on (CommitRetaining: the lists stay open);
// a write the trail cannot record is undone. Nothing else here commits.
#pragma once

#include "AuditTrail.h"
#include "Records.h"
#include "SlicedCount.h"
#include "TQuery.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

struct TReportPictures;
class TDataModule1;

// Which record a save was writing when the database failed: it decides how ShowDatabaseError reads a key
// violation.
enum class TRecordKind { Patient = 1, Doctor = 2, Examination = 3 };

class TBDPolycyte {
public:
    // Works on the given data module.
    explicit TBDPolycyte(TDataModule1& dataModule);

    // True while a caller saves many records in one go; the registers then show no success message.
    bool Silent = false;
    // Joins the extra name clauses of ListDoctors; ListPatients sets it to "and".
    QString Conjunction = QStringLiteral("AND");
    // "ASC" or "DESC"; repeated sorts by the same column without a sign alternate it.
    QString SortDirection = QStringLiteral("ASC");
    // The whole statement of the last ListPatients and the values of its parameters.
    QString LastPatientSQL;
    QVariantMap LastPatientParameters;

    // Validates, normalises (the record keeps the normalised texts) and inserts or updates the patient; a new
    // patient gets its ID. Recorded as "criar" (with the values written) or "alterar" (with the changed fields' old
    // and new values). Shows
    // what is wrong in an error box and returns false when it cannot be stored, the record's ID as it was.
    bool SavePatient(TPaciente& patient);
    // The stored patient of that record number, whatever its status, with its id, record number, name, sex, birth
    // date and status; none when no patient has it. Statement errors reach the caller.
    std::optional<TPaciente> FindPatient(std::int32_t prontuario);
    // Sets an active patient's status to 0 ("inativar"); false (after a message) when the id is not found. An
    // inactive patient is left as it is, unrecorded.
    bool InactivatePatient(std::int32_t id);
    // Sets the patient's status back to 1 ("reativar"); a patient already active or not found is left as it is.
    bool RestorePatient(std::int32_t id);
    // Sets any status ("inativar" to 0, "reativar" to 1, "status" otherwise, with the old and new status); the
    // same status again changes nothing. Errors, the refusal of the role (EAccessDenied) and a status the trail
    // cannot record (EAuditNotRecorded, nothing changed) reach the caller.
    void SetPatientStatus(std::int32_t id, std::int32_t status);
    bool SaveDoctor(TMedico& doctor);
    bool InactivateDoctor(std::int32_t id);
    // Sets every doctor's status back to 1, one row of the trail for each doctor it brings back; false after a
    // message when the database refuses.
    bool RestoreDoctors();
    // Stores the examination and its report frame's pictures in the image root of the settings, beside the
    // program when none is set (TExaminationStore, which records "salvar" and does not commit); shows
    // what went wrong and returns false when nothing could be stored.
    bool SaveExamination(TExame& exam, const TReportPictures& pictures);

    // Rebuild the shared list queries and return how many rows they hold; the patient list is left on row
    // recNo (clamped), the others on their first row. orderBy is a column of the list, optionally preceded by
    // "-" (ascending) or "+" (descending); anything else throws EPolycyteError. Statement errors reach the
    // caller.
    //
    // With CountPatientsInSlices(true), a patient list whose count would probe the examinations of every
    // patient (every doctor's, no other filter) is shown without it: ListPatients returns kCountPending and
    // PatientCount() signals the total once counted, a range of patients between two events at a time; the
    // list query then knows its row count as if it had been counted at once. A pending list is on its first row.
    static constexpr int kCountPending = -1;
    int ListPatients(const QString& name, std::int32_t status, std::int32_t prontuario, const QString& cpf,
                     std::int32_t doctorID, const QString& sex, const QString& dateInitial, const QString& dateFinal,
                     const QString& orderBy, std::int32_t recNo);
    int ListDoctors(const QString& name, std::int32_t status, const QString& orderBy);
    void CountPatientsInSlices(bool on) { FCountInSlices = on; }
    TSlicedCount& PatientCount() { return FPatientCount; }
    int ListExaminations(std::int32_t patientID, std::int32_t doctorID, const QString& dateInitial,
                         const QString& dateFinal, const QString& orderBy);

    // The version stamp of the database.
    QString GetDatabaseVersion();
    // Brings a database of an older form to the current one (CPF optional and not unique, the follow-up's
    // baseline table), stamps it with the current version and commits; harmless when run again. A stamp is
    // only ever moved forward: a database newer than this program (or with a stamp it cannot read) is left
    // untouched. Shows why and returns false when the database is not of the current form afterwards.
    bool UpgradeDatabase();

    // True for an 11-character taxpayer number whose two check digits are right.
    static bool IsValidCPF(const QString& text);
    // True for a real calendar date written dd/mm/yyyy.
    static bool IsValidDate(const QString& text);
    // "MARIA DA SILVA" -> "Maria da Silva": capitals after spaces, small particles da/de/do/das/dos.
    static QString CapitalizeName(const QString& text);
    // Shows a database error of a save as the operator should read it: duplicate record number, CPF or CRM,
    // invalid birth date, or the engine's own text.
    static void ShowDatabaseError(TRecordKind kind, const QString& message);

    // The validation of a record before it is stored, apart from the statements and from any box: the
    // messages of what is wrong, empty when it may be stored. The texts the checks read trimmed (and the
    // doctor's sex, upper-cased, and name, given its title) are left so in the record.
    // Every wrong patient field, in the order of the fields, each message as " - Nome de Paciente Inválido!".
    static QStringList ValidatePatient(TPaciente& patient);
    // The first wrong doctor field only, such as "CRM Inválido!".
    static QStringList ValidateDoctor(TMedico& doctor);
    // The box text of a patient's messages: "ERRO! DADO(S) INVÁLIDO(S)!\n\n" and the numbered lines.
    static QString InvalidPatientText(const QStringList& errors);

private:
    TQuery& Prepare(TQuery& query, const QStringList& lines);
    // Runs write in a savepoint, appends the trail's entries it returns as the last step and commits them together
    // (CommitRetaining): the change and its rows are kept together or not at all. No entries: nothing changed and
    // nothing is committed. what names the change in the messages. The write's own errors reach the caller with the
    // savepoint rolled back; an append that fails or a refused commit as EAuditNotRecorded, with nothing kept.
    void WriteRecorded(const std::function<QList<TAuditEntry>()>& write, const QString& what);
    // WriteRecorded with its failure shown (the write's own errors as ShowDatabaseError reads them); false then.
    bool Written(TRecordKind kind, const std::function<QList<TAuditEntry>()>& write, const QString& what);
    // Writes the patient's status when it differs from the stored one; the trail's entry of the switch.
    QList<TAuditEntry> SwitchPatientStatus(std::int32_t id, std::int32_t status);
    // Sets an active record's status to 0; false after a message when the id is not found.
    bool Inactivate(const char* table, const char* key, const char* status, const QString& notFound, TRecordKind kind,
                    std::int32_t id);
    // Opens a list and returns its row count: when the first rows fetched are not all of them, from
    // countQuery if given (so that the rest are fetched only as a grid shows them), otherwise by fetching.
    // countColumn names a column every row carries the row count in.
    int OpenList(TQuery& query, int recNo, TQuery* countQuery = nullptr, const char* countColumn = nullptr);
    // OpenList on a list already open.
    int CountList(TQuery& query, int recNo, TQuery* countQuery = nullptr, const char* countColumn = nullptr);
    QString NextDirection(QString& orderBy);

    TDataModule1& FModule;
    TQuery FCount; // the patient list's count, run beside it in the same transaction
    bool FCountInSlices = false;
    TSlicedCount FPatientCount;
    quint64 FCountedOpening = 0; // the opening of the shared list the count in progress is for
};
