// The steps that bring a database of an older form (the first one: CPF required and unique; before the
// follow-up: no baseline table; before the precision: no count of cells or precision of the density; before the
// audit trail: no AUDITORIA; before the accounts: no USUARIO, no signature of an examination, no ADENDO; before
// the worklist: no order of an examination; before the traced borders: no traced figures; before the server's
// roles: no roles and every account with a password hash) to the current form.
#pragma once

#include <QString>
#include <optional>

class TDataModule1;

namespace SchemaUpgrade {

// Drops the unique constraint INTEG_6 on PACIENTE.PAC_CPF when it exists and lets the column be empty when
// it is still required, in the module's transaction; commits nothing. Doing it again changes nothing.
// Throws EDatabaseError when the engine refuses.
void MakeCpfOptional(TDataModule1& module);

// Creates the follow-up's baseline table EVOLUCAO_REFERENCIA when it does not exist, in the module's
// transaction; commits nothing. Doing it again changes nothing. Throws EDatabaseError when the engine refuses.
void AddFollowUpBaselines(TDataModule1& module);

// Adds the examination's count of cells and the precision of its density (EXAME.EXM_CELULASCONTADAS,
// EXM_PRECISAODENS) when they are missing, in the module's transaction; commits nothing. Rows stored before
// keep them null. Doing it again changes nothing. Throws EDatabaseError when the engine refuses.
void AddMeasurementPrecision(TDataModule1& module);

// Creates the audit trail as a new database has it (the table AUDITORIA, its exception, the two triggers that
// refuse changing and removing its rows, its index), each object only when it is missing, in the module's
// transaction; commits nothing. The statements are the schema's own. Doing it again changes nothing. Throws
// EDatabaseError when the engine refuses.
void AddAuditTrail(TDataModule1& module);

// Creates the accounts (USUARIO), the examination's signature columns (EXAME.EXM_ASSINADOPOR, EXM_ASSINADOEM,
// EXM_ASSINATURA, EXM_PDFASSINADO), the addenda (ADENDO) and the exceptions, triggers and index that keep a signed
// examination and its addenda unchanged, each only when it is missing. The columns are committed before the
// trigger that names them is created; the rest is left uncommitted in the module's transaction. Doing it again
// changes nothing. Throws EDatabaseError when the engine refuses.
void AddAccountsAndSignatures(TDataModule1& module);

// Adds the order an examination was made for (EXAME.EXM_ACESSO, EXM_PROCEDIMENTO, EXM_ESTUDOUID) when it is
// missing and commits the columns; where the trigger that keeps a signed examination unchanged already exists,
// it is replaced by the schema's, which covers them too. Rows stored before keep them null. Runs before
// AddAccountsAndSignatures, whose trigger names them. Doing it again changes nothing. Throws EDatabaseError when
// the engine refuses.
void AddExaminationOrder(TDataModule1& module);

// Adds the figures of the cells traced along their borders (EXAME.EXM_BORDAS_CELULAS, EXM_BORDAS_DENSIDADE,
// EXM_BORDAS_AREAMED, EXM_BORDAS_COEFVAR, EXM_BORDAS_HEXAGONAIS) when they are missing, as AddExaminationOrder adds
// its columns (committed, the signed examination's trigger replaced to cover them). Rows stored before keep them
// null. Runs before AddAccountsAndSignatures. Doing it again changes nothing.
void AddTracedFigures(TDataModule1& module);

// Adds what the DICOM identifiers of a clinic without a root of its own are made from: this database's random
// number (DB_INFO.DB_UIDRAIZ), drawn when missing, and the identifiers each examination's objects went out with
// (EXAME_UID), where every examination stored until now gets a row that keeps it numbered as before, since it may
// have gone out already. Commits the table and the column; the rows are left uncommitted in the module's
// transaction. Doing it again changes nothing. Throws EDatabaseError when the engine refuses.
void AddExaminationUids(TDataModule1& module);

// Lets an account be a login of the database server (USUARIO.USU_SENHA may be empty; USUARIO.USU_TROCARSENHA asks
// for a new password at the next login) and makes the roles of the program with their rights (DatabaseCreator::
// AddRoles). Commits. Needs the database's owner. Doing it again changes nothing.
void AddServerRoles(TDataModule1& module);

// The version stamp of the current form.
inline constexpr const char* kCurrentVersion = "1.9.0.0";

// Compares two version stamps "a.b.c.d" part by part as numbers: below 0, 0 or above 0 as a is older than, the
// same as or newer than b; no value when either is not such a stamp.
std::optional<int> CompareVersions(const QString& a, const QString& b);

// Why this program must not write to a database stamped with that version: a stamp newer than the current form
// (written by a newer program, whose data this one would damage) or no stamp it can read. Empty when it may.
QString WriteRefusal(const QString& version);

} // namespace SchemaUpgrade
