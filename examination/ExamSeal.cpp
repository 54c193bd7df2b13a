/*
 * Checks a stored examination's seal and turns the result into text: Check verifies the seal and
 * passes the outcome to the audit trail, and SignatureLine and ArchiveRefusal word it for the
 * report and for archiving, each empty for an unsigned examination.
 */
#include "ExamSeal.h"

#include "ImageStore.h"
#include "NumberFormat.h"

namespace ExamSeal {

TSealedPatient SealedPatient(const TExame& exam, const TPatientHeader& patient)
{
    // The record number printed and sent is the one the examination's loader read with it.
    return TSealedPatient{patient.Name, exam.Prontuario, patient.BirthDate, patient.Sex};
}

TSealCheck Check(TDataModule1& dataModule, const TExame& exam, const TPatientHeader& patient)
{
    // An unsigned examination returns a default check and touches neither the signature store nor
    // the audit trail.
    if (!exam.Assinado())
        return {};
    TExamSignatures signatures(dataModule, ImageStore::WorkstationRoot());
    const TSealCheck check = signatures.Check(exam, SealedPatient(exam, patient));
    // RecordBroken gets the check every time, whatever its state.
    signatures.RecordBroken(exam, check);
    return check;
}

QString SignatureLine(const TExame& exam, const TSealCheck& check)
{
    if (!exam.Assinado())
        return {};
    if (check.Broken())
        return check.Warning();
    QString line = QStringLiteral("Laudo assinado digitalmente por %1 em %2 às %3")
                       .arg(exam.AssinadoPorNome, NumberFormat::DateToStr(exam.AssinadoEm.date()),
                            exam.AssinadoEm.time().toString(QStringLiteral("HH:mm")));
    // Reached only when the seal is not broken: an Unsigned state keeps who signed and when, but
    // says this copy was not checked and skips the coverage note.
    if (check.State == TSealCheck::TState::Unsigned)
        return line + QStringLiteral(" (assinatura não conferida nesta cópia)");
    if (const QString note = check.CoverageNote(); !note.isEmpty())
        line += QStringLiteral(". ") + note;
    return line;
}

QString ArchiveRefusal(const TExame& exam, const TSealCheck& check)
{
    if (!exam.Assinado() || !check.Broken())
        return {};
    return QStringLiteral("O laudo do exame %1 não pode ser gravado em DICOM nem enviado ao PACS: o conteúdo não é "
                          "mais o que foi assinado.\n\n%2")
        .arg(exam.ID)
        .arg(check.Warning());
}

} // namespace ExamSeal
