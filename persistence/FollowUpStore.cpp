/*
 * Loads what a patient's follow-up view needs (header, examinations and the reference examination
 * of each eye) and stores a new reference. Reads use their own queries on the module's database
 * and throw on a database error. SaveBaseline first checks the examination, then writes through
 * the module's shared IBQuery. It writes the audit row inside one savepoint, so a failing audit
 * also undoes the reference. Nothing here commits.
 */
#include "FollowUpStore.h"

#include "ActionAudit.h"
#include "NumberFormat.h"
#include "SqlError.h"
#include "StoredValues.h"
#include "UfrmDataModule.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace {
// One name for creating, rolling back to and releasing the savepoint, so all three statements
// address the same one.
const QString kBaselineSavepoint = QStringLiteral("SAVE_REFERENCIA");
}

namespace FollowUpStore {

// Empty when no patient has that id; the lookup query is closed before returning either way.
std::optional<TPatientHeader> LoadPatient(TDataModule1& module, std::int32_t patientId)
{
    TQuery& query = module.Lookup(QStringLiteral("select PAC_ID, PAC_NOME, PAC_PRONTUARIO, PAC_NASCIMENTO from "
                                                 "PACIENTE where PAC_ID = :patient"),
                                  {{QStringLiteral("patient"), patientId}});
    std::optional<TPatientHeader> patient;
    if (!query.Eof()) {
        patient = TPatientHeader{query.FieldByName(QStringLiteral("PAC_ID")).toInt(),
                                 query.FieldByName(QStringLiteral("PAC_NOME")).toString(),
                                 query.FieldByName(QStringLiteral("PAC_PRONTUARIO")).toInt(),
                                 query.FieldByName(QStringLiteral("PAC_NASCIMENTO")).toDate()};
    }
    query.Close();
    return patient;
}

std::vector<TExame> LoadExaminations(TDataModule1& module, std::int32_t patientId)
{
    // One forward pass over one statement: a patient followed for years has hundreds of rows.
    QSqlQuery query(module.Database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("select E.EXM_ID, E.EXM_DATA, E.EXM_HORA, E.EXM_OLHO, E.EXM_DENSIDADE, E.EXM_TOTALCELULAS, "
                       "E.EXM_HEXAGONAIS, E.EXM_COEFVAR, E.EXM_PAQUIMETRIA, E.EXM_TOTALIMG, E.EXM_MEDICO, M.MED_NOME, "
                       "E.EXM_PRECISAODENS from EXAME E left join MEDICO M on M.MED_ID = E.EXM_MEDICO where "
                       "E.EXM_PACIENTE = :patient"));
    query.bindValue(QStringLiteral(":patient"), patientId);
    if (!query.exec())
        ThrowDatabaseError(query.lastError());
    std::vector<TExame> exams;
    while (query.next()) {
        TExame exam;
        exam.ID = query.value(0).toInt();
        exam.PacienteID = patientId;
        const QDate date = query.value(1).toDate();
        // A null or invalid date becomes an empty string rather than formatted text; the time
        // below is handled the same way.
        exam.Data = date.isValid() ? NumberFormat::DateToStr(date) : QString();
        const QTime time = query.value(2).toTime();
        exam.Hora = time.isValid() ? NumberFormat::TimeToStr(time) : QString();
        const QVariant eye = query.value(3);
        // Only 0 and 1 are kept as eyes; a null column or any other stored value, say 2, reads as
        // -1.
        exam.Olho = !eye.isNull() && (eye.toInt() == 0 || eye.toInt() == 1) ? eye.toInt() : -1;
        exam.Figures.Density = StoredCount(query.value(4));
        exam.Figures.CellCount = StoredCount(query.value(5));
        exam.Figures.Sides6 = StoredCount(query.value(6));
        exam.Figures.AreaCV = StoredDecimal(query.value(7));
        exam.PaqMed = StoredOptionalInteger(query.value(8));
        exam.TotalIMG = query.value(9).toInt();
        exam.MedicoID = query.value(10).toInt();
        // The left join keeps examinations whose doctor row is gone; for those the name reads as
        // empty.
        exam.MedicoNome = query.value(11).toString().trimmed();
        exam.PrecisaoDensidade = StoredOptionalDecimal(query.value(12));
        exams.push_back(std::move(exam));
    }
    return exams;
}

TBaselines LoadBaselines(TDataModule1& module, std::int32_t patientId)
{
    TBaselines baselines;
    QSqlQuery query(module.Database());
    query.setForwardOnly(true);
    // Without the EVOLUCAO_REFERENCIA table in the database's relations, the baselines are
    // returned as default-constructed instead of failing.
    if (!query.exec(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'EVOLUCAO_REFERENCIA'")))
        ThrowDatabaseError(query.lastError());
    if (!query.next())
        return baselines;
    query.prepare(QStringLiteral("select EVR_OLHO, EVR_EXAME from EVOLUCAO_REFERENCIA where EVR_PACIENTE = :patient"));
    query.bindValue(QStringLiteral(":patient"), patientId);
    if (!query.exec())
        ThrowDatabaseError(query.lastError());
    while (query.next()) {
        const int eye = query.value(0).toInt();
        // The eye is the index into the baselines; rows with any other eye value are skipped.
        if (eye == 0 || eye == 1)
            baselines[static_cast<std::size_t>(eye)] = query.value(1).toInt();
    }
    return baselines;
}

bool SaveBaseline(TDataModule1& module, std::int32_t patientId, int eye, std::int32_t examId)
{
    // An eye other than 0 or 1 is refused before any query runs.
    if (eye != 0 && eye != 1)
        return false;
    QSqlQuery check(module.Database());
    check.setForwardOnly(true);
    // The examination must belong to this patient and to this eye, or nothing is written and the
    // result is false.
    check.prepare(
        QStringLiteral("select 1 from EXAME where EXM_ID = :exam and EXM_PACIENTE = :patient and EXM_OLHO = :eye"));
    check.bindValue(QStringLiteral(":exam"), examId);
    check.bindValue(QStringLiteral(":patient"), patientId);
    check.bindValue(QStringLiteral(":eye"), eye);
    if (!check.exec())
        ThrowDatabaseError(check.lastError());
    if (!check.next())
        return false;
    // The result set is released before the next statements run on the same connection.
    check.finish();
    QSqlQuery previous(module.Database());
    previous.setForwardOnly(true);
    previous.prepare(QStringLiteral("select EVR_EXAME from EVOLUCAO_REFERENCIA where EVR_PACIENTE = :patient and "
                                    "EVR_OLHO = :eye"));
    previous.bindValue(QStringLiteral(":patient"), patientId);
    previous.bindValue(QStringLiteral(":eye"), eye);
    if (!previous.exec())
        ThrowDatabaseError(previous.lastError());
    // Empty when the eye has no reference yet; an empty value never equals examId, so the write
    // goes ahead.
    const std::optional<int> before = previous.next() ? std::optional<int>(previous.value(0).toInt()) : std::nullopt;
    previous.finish();
    if (before == examId)
        return true; // already the baseline: nothing to store or record

    // The upsert and the audit row share this savepoint, so the reference is never kept without
    // its trail entry.
    module.Execute(QStringLiteral("savepoint ") + kBaselineSavepoint);
    try {
        TQuery& write = module.IBQuery;
        write.Clear();
        // One row per patient and eye: an existing reference is overwritten in place, otherwise
        // one is inserted.
        write.SQL = {QStringLiteral("update or insert into EVOLUCAO_REFERENCIA (EVR_PACIENTE, EVR_OLHO, EVR_EXAME) "
                                    "values (:patient, :eye, :exam) matching (EVR_PACIENTE, EVR_OLHO)")};
        write.ParamByName(QStringLiteral("patient"), patientId);
        write.ParamByName(QStringLiteral("eye"), eye);
        write.ParamByName(QStringLiteral("exam"), examId);
        module.ExecSQL(write);
        const QString column = QStringLiteral("EVR_EXAME");
        // Replacing reference 12 with 15 records "alterar" with EVR_EXAME going from 12 to 15; a
        // first reference records "criar" with a null old value.
        ActionAudit::AppendToWrite(
            module,
            AuditEntry(before ? QStringLiteral("alterar") : QStringLiteral("criar"),
                       QStringLiteral("EVOLUCAO_REFERENCIA"), examId, patientId,
                       AuditChanges({{column, before ? QVariant(*before) : QVariant()}}, {{column, examId}})),
            QStringLiteral("a referência da evolução"));
        module.Execute(QStringLiteral("release savepoint ") + kBaselineSavepoint);
    } catch (...) {
        // The savepoint is undone and released, and errors while doing so are swallowed so that
        // the original exception is the one rethrown.
        try {
            module.Execute(QStringLiteral("rollback to savepoint ") + kBaselineSavepoint);
            module.Execute(QStringLiteral("release savepoint ") + kBaselineSavepoint);
        } catch (const std::exception&) {
            // The connection is gone, and the change with its transaction.
        }
        throw;
    }
    // True once the reference is written in the open transaction; the caller still has to commit
    // it.
    return true;
}

} // namespace FollowUpStore
