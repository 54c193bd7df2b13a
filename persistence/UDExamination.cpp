/*
 * Reads one stored examination into a TExame: the EXAME row first, then its side and area count
 * texts, then its doctor and patient and, only for a signed examination, the signer's name and the
 * addenda. Every look-up goes through the data module's Lookup with the examination id, and each
 * returned query is closed before the next look-up starts. The doctor, patient and signer are
 * reached by subqueries on the examination row, so the id is the only parameter any statement
 * binds. The small helpers convert one column of the current row into a record field.
 */
#include "UDExamination.h"

#include "ExamResults.h"
#include "NumberFormat.h"
#include "PatientAge.h"
#include "PolycyteError.h"
#include "StoredValues.h"
#include "UfrmDataModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Runs one look-up with the examination id, leaving its first row current.
TQuery& Run(TDataModule1& module, const QString& statement, std::int32_t id)
{
    // Every statement in this file names its parameter :idExamination, the key bound here.
    return module.Lookup(statement, {{QStringLiteral("idExamination"), id}});
}

// FieldByName gives an invalid QVariant past the last row or for an unknown column, so these
// helpers read empty text or 0 then.
QString Text(const TQuery& query, const char* column) { return query.FieldByName(QLatin1String(column)).toString(); }
int Integer(const TQuery& query, const char* column) { return query.FieldByName(QLatin1String(column)).toInt(); }
double Decimal(const TQuery& query, const char* column)
{
    return StoredDecimal(query.FieldByName(QLatin1String(column)));
}
std::uint16_t Count(const TQuery& query, const char* column)
{
    // Clamped into the 16-bit range: a stored -5 reads 0, a stored 70000 reads 65535.
    return StoredCount(query.FieldByName(QLatin1String(column)));
}

} // namespace

TDExamination::TDExamination(TDataModule1& dataModule) : FModule(dataModule) {}

QString TDExamination::NotFoundText(std::int32_t id)
{
    return QStringLiteral("O exame %1 não foi encontrado no banco de dados.").arg(id);
}

bool TDExamination::LoadExamination(std::int32_t id, TExame& exam)
{
    // The examination row first: an id that is not stored changes nothing.
    TQuery& query = Run(FModule, QStringLiteral("SELECT * FROM EXAME WHERE EXM_ID = :idExamination"), id);
    if (query.Eof()) {
        query.Close();
        // A row not found on a connection that was lost is no missing examination: the look-up below throws
        // the engine's error then, and only a live connection says the examination is not stored.
        FModule.Lookup(QStringLiteral("select 1 from RDB$DATABASE"), {}).Close();
        return false;
    }
    // Built apart from exam, so a throw from any step below leaves the caller's record as it was.
    TExame loaded;
    loaded.ID = Integer(query, "EXM_ID");
    loaded.PacienteID = Integer(query, "EXM_PACIENTE");
    const QDate date = query.FieldByName(QStringLiteral("EXM_DATA")).toDate();
    // An empty EXM_DATA gives an invalid QDate and so empty text; date is kept for the age worked
    // out at the end.
    loaded.Data = date.isValid() ? NumberFormat::DateToStr(date) : QString();
    const QTime time = query.FieldByName(QStringLiteral("EXM_HORA")).toTime();
    loaded.Hora = time.isValid() ? NumberFormat::TimeToStr(time) : QString();
    loaded.TotalIMG = Integer(query, "EXM_TOTALIMG");
    loaded.PaqMed = StoredOptionalInteger(query.FieldByName(QStringLiteral("EXM_PAQUIMETRIA")));
    loaded.CelulasContadas = StoredOptionalInteger(query.FieldByName(QStringLiteral("EXM_CELULASCONTADAS")));
    loaded.PrecisaoDensidade = StoredOptionalDecimal(query.FieldByName(QStringLiteral("EXM_PRECISAODENS")));
    // Only the first non-blank character of the side is kept; a blank column gives empty text.
    loaded.FixSide = Text(query, "EXM_FIX_SIDE").trimmed().left(1);
    loaded.FixPos = Count(query, "EXM_FIX_POS");
    loaded.Firmware = Text(query, "EXM_FIRMWARE");
    loaded.Software = Text(query, "EXM_SOFTWARE");
    TCellFigures& figures = loaded.Figures;
    figures.CellCount = Count(query, "EXM_TOTALCELULAS");
    figures.AnalysedArea = Decimal(query, "EXM_AREAANALISADA");
    figures.AreaCV = Decimal(query, "EXM_COEFVAR");
    figures.Sides6 = Count(query, "EXM_HEXAGONAIS");
    // Density is read as a count, so it is clamped into the 16-bit range too.
    figures.Density = Count(query, "EXM_DENSIDADE");
    figures.AreaSD = Decimal(query, "EXM_DP");
    figures.MinArea = Decimal(query, "EXM_AREAMIN");
    figures.MeanArea = Decimal(query, "EXM_AREAMED");
    figures.MaxArea = Decimal(query, "EXM_AREAMAX");
    // Kept as text and parsed only after the query is closed, since Close drops its rows.
    const QString morphoInfo = Text(query, "EXM_MORPHOINFO");
    const QString megatInfo = Text(query, "EXM_MEGATINFO");
    loaded.ImgCropOrig = Text(query, "EXM_IMG_CROP_ORIG");
    loaded.ImgCropProc = Text(query, "EXM_IMG_CROP_PROC");
    loaded.Diagnostico = Text(query, "EXM_DIAGNOSTICO");
    loaded.Observacao = Text(query, "EXM_OBSERVACAO");
    loaded.Olho = Integer(query, "EXM_OLHO");
    loaded.Acesso = Text(query, "EXM_ACESSO");
    loaded.ProcedimentoID = Text(query, "EXM_PROCEDIMENTO");
    loaded.EstudoUID = Text(query, "EXM_ESTUDOUID");
    // A null EXM_BORDAS_CELULAS means no traced figures: Bordas stays empty whatever the other
    // EXM_BORDAS_ columns hold.
    if (const std::optional<std::int32_t> cells =
            StoredOptionalInteger(query.FieldByName(QStringLiteral("EXM_BORDAS_CELULAS")))) {
        TTracedFigures traced;
        traced.CellCount = *cells;
        // A null traced density reads 0.
        traced.Density = StoredOptionalInteger(query.FieldByName(QStringLiteral("EXM_BORDAS_DENSIDADE"))).value_or(0);
        traced.MeanArea = Decimal(query, "EXM_BORDAS_AREAMED");
        traced.AreaCV = Decimal(query, "EXM_BORDAS_COEFVAR");
        traced.HexagonalPercent = Decimal(query, "EXM_BORDAS_HEXAGONAIS");
        loaded.Bordas = traced;
    }
    // The signature's moment is kept in UTC, so workstations in other zones read the same instant.
    if (const QVariant signedAt = query.FieldByName(QStringLiteral("EXM_ASSINADOEM")); !signedAt.isNull()) {
        QDateTime moment = signedAt.toDateTime();
        // setTimeSpec relabels the stored clock time as UTC without shifting it; toLocalTime then
        // converts, so 12:00 stored reads 09:00 on a workstation at UTC-3.
        moment.setTimeSpec(Qt::UTC);
        loaded.AssinadoEm = moment.toLocalTime();
        // The signer's id, signature and signed PDF are read only when a signing moment is stored.
        loaded.AssinadoPor = StoredOptionalInteger(query.FieldByName(QStringLiteral("EXM_ASSINADOPOR")));
        loaded.Assinatura = Text(query, "EXM_ASSINATURA").trimmed();
        loaded.PdfAssinado = Text(query, "EXM_PDFASSINADO");
    }
    query.Close();

    // The side counts and area bins; the hexagonal count of the row stays the one of its own column. A row
    // without count texts has no counts to show.
    TCellFigures counts;
    if (!morphoInfo.trimmed().isEmpty() &&
        !ParseCountText(morphoInfo, std::array<std::uint16_t*, 5>{&counts.Sides4, &counts.Sides5, &counts.Sides6,
                                                                  &counts.Sides7, &counts.SidesOther}))
        throw EPolycyteError(QStringLiteral("O exame %1 tem a contagem de lados (EXM_MORPHOINFO) ilegível: \"%2\"")
                                 .arg(id)
                                 .arg(morphoInfo));
    // ParseCountText fills the fields it is given pointers to, one pointer per area bin,
    // kAreaBinCount in all.
    std::array<std::uint16_t*, kAreaBinCount> bins{};
    for (int i = 0; i < kAreaBinCount; ++i)
        bins[static_cast<std::size_t>(i)] = &counts.AreaBins[static_cast<std::size_t>(i)];
    if (!megatInfo.trimmed().isEmpty() && !ParseCountText(megatInfo, bins))
        throw EPolycyteError(QStringLiteral("O exame %1 tem a contagem por área (EXM_MEGATINFO) ilegível: \"%2\"")
                                 .arg(id)
                                 .arg(megatInfo));
    // Copied field by field: assigning counts whole would replace Sides6 and every figure read
    // from the row above.
    figures.Sides4 = counts.Sides4;
    figures.Sides5 = counts.Sides5;
    figures.Sides7 = counts.Sides7;
    figures.SidesOther = counts.SidesOther;
    figures.AreaBins = counts.AreaBins;

    // No doctor row, or a null EXM_MEDICO, leaves the doctor fields as a new TExame holds them.
    TQuery& doctor =
        Run(FModule,
            QStringLiteral("SELECT MED_ID, MED_NOME, MED_CRM FROM MEDICO WHERE MED_ID = (SELECT EXM_MEDICO FROM "
                           "EXAME WHERE EXM_ID = :idExamination)"),
            id);
    if (!doctor.Eof()) {
        loaded.MedicoID = Integer(doctor, "MED_ID");
        loaded.MedicoNome = Text(doctor, "MED_NOME");
        loaded.MedicoCRM = Text(doctor, "MED_CRM");
    }
    doctor.Close();

    TQuery& patient = Run(FModule,
                          QStringLiteral("SELECT PAC_PRONTUARIO, PAC_NASCIMENTO FROM PACIENTE WHERE PAC_ID = (SELECT "
                                         "EXM_PACIENTE FROM EXAME WHERE EXM_ID = :idExamination)"),
                          id);
    // Stays invalid when no patient row is found or PAC_NASCIMENTO is empty.
    QDate birth;
    if (!patient.Eof()) {
        loaded.Prontuario = Integer(patient, "PAC_PRONTUARIO");
        birth = patient.FieldByName(QStringLiteral("PAC_NASCIMENTO")).toDate();
    }
    patient.Close();
    // The age is taken on the examination's own date, not on today's.
    loaded.Idade = AgeInYears(birth, date);

    // Only for a signed examination, as TExame's Assinado() judges it, are the signer's name and
    // the addenda read.
    if (loaded.Assinado()) {
        TQuery& signer = Run(FModule,
                             QStringLiteral("SELECT USU_NOME FROM USUARIO WHERE USU_ID = (SELECT EXM_ASSINADOPOR FROM "
                                            "EXAME WHERE EXM_ID = :idExamination)"),
                             id);
        if (!signer.Eof())
            loaded.AssinadoPorNome = Text(signer, "USU_NOME").trimmed();
        signer.Close();
        TQuery& addenda = Run(FModule,
                              QStringLiteral("SELECT ADE_ID, ADE_AUTOR, ADE_MOMENTO, ADE_TEXTO FROM ADENDO "
                                             "WHERE ADE_EXAME = :idExamination ORDER BY ADE_ID"),
                              id);
        // Eof fetches further rows as needed and throws the engine's error if a result breaks off
        // after giving rows.
        for (; !addenda.Eof(); addenda.Next()) {
            TAdendo addendum;
            addendum.ID = Integer(addenda, "ADE_ID");
            addendum.Autor = Text(addenda, "ADE_AUTOR").trimmed();
            QDateTime moment = addenda.FieldByName(QStringLiteral("ADE_MOMENTO")).toDateTime();
            // Stored in UTC like the signing moment, so relabelled and converted the same way.
            moment.setTimeSpec(Qt::UTC);
            addendum.Momento = moment.toLocalTime();
            addendum.Texto = Text(addenda, "ADE_TEXTO");
            loaded.Adendos << addendum;
        }
        addenda.Close();
    }

    // Only here does the caller's record change, taking over the local one.
    exam = std::move(loaded);
    return true;
}
