/*
 * Loads one examination for polycyte-report. A single joined query over EXAME, MEDICO and
 * PACIENTE, run on the data module's shared operation query, fills a TExame field by field. The
 * count texts are parsed into its figures, and the patient's age is worked out from the birth date
 * and the examination date. It throws when the row is absent or the counts don't parse.
 */
#include "StoredExamination.h"

#include "PatientAge.h"
#include "ExamResults.h"
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "UfrmDataModule.h"

#include <QDate>
#include <QTime>

TStoredExamination ReadStoredExamination(TDataModule1& module, std::int32_t id)
{
    // The shared query is cleared first, so statement lines from an earlier use do not stay ahead
    // of these.
    TQuery& query = module.qryOperation;
    query.Clear();
    // The left joins keep the examination even when its doctor or patient row is gone; those
    // columns then come back null.
    query.SQL << QStringLiteral("select E.*, M.MED_NOME, M.MED_CRM, P.PAC_NOME, P.PAC_PRONTUARIO, P.PAC_NASCIMENTO")
              << QStringLiteral("from EXAME E left join MEDICO M on M.MED_ID = E.EXM_MEDICO")
              << QStringLiteral("left join PACIENTE P on P.PAC_ID = E.EXM_PACIENTE where E.EXM_ID = :idExamination");
    query.ParamByName(QStringLiteral("idExamination"), id);
    module.Open(query);
    if (query.Eof())
        throw EPolycyteError(QStringLiteral("Exame %1 não encontrado").arg(id));
    const auto field = [&](const char* name) { return query.FieldByName(QLatin1String(name)); };
    TStoredExamination stored;
    TExame& e = stored.Exam;
    e.ID = field("EXM_ID").toInt();
    e.MedicoID = field("EXM_MEDICO").toInt();
    e.MedicoNome = field("MED_NOME").toString();
    e.MedicoCRM = field("MED_CRM").toString();
    e.PacienteID = field("EXM_PACIENTE").toInt();
    e.Prontuario = field("PAC_PRONTUARIO").toInt();
    e.Data = NumberFormat::DateToStr(field("EXM_DATA").toDate());
    e.Hora = NumberFormat::TimeToStr(field("EXM_HORA").toTime());
    e.Olho = field("EXM_OLHO").toInt();
    // Only the first non-blank character is kept; a blank column gives an empty side.
    e.FixSide = field("EXM_FIX_SIDE").toString().trimmed().left(1);
    e.FixPos = static_cast<std::uint16_t>(field("EXM_FIX_POS").toInt());
    e.Firmware = field("EXM_FIRMWARE").toString();
    e.Software = field("EXM_SOFTWARE").toString();
    TCellFigures& f = e.Figures;
    f.CellCount = static_cast<uint16_t>(field("EXM_TOTALCELULAS").toInt());
    f.AnalysedArea = field("EXM_AREAANALISADA").toDouble();
    f.Density = static_cast<uint16_t>(field("EXM_DENSIDADE").toInt());
    f.AreaSD = field("EXM_DP").toDouble();
    f.MinArea = field("EXM_AREAMIN").toDouble();
    f.MeanArea = field("EXM_AREAMED").toDouble();
    f.MaxArea = field("EXM_AREAMAX").toDouble();
    f.AreaCV = field("EXM_COEFVAR").toDouble();
    // Read before the count texts are parsed and stored after, so this column's value is the one f
    // keeps, whatever the parse writes.
    const uint16_t sides6 = static_cast<uint16_t>(field("EXM_HEXAGONAIS").toInt());
    if (!ParseCountTexts(field("EXM_MORPHOINFO").toString(), field("EXM_MEGATINFO").toString(), f))
        throw EPolycyteError(QStringLiteral("Exame %1: contagens por lados ou por área inválidas").arg(id));
    f.Sides6 = sides6;
    e.TotalIMG = field("EXM_TOTALIMG").toInt();
    e.PaqMed = field("EXM_PAQUIMETRIA").toInt();
    e.ImgCropOrig = field("EXM_IMG_CROP_ORIG").toString();
    e.ImgCropProc = field("EXM_IMG_CROP_PROC").toString();
    e.Diagnostico = field("EXM_DIAGNOSTICO").toString();
    e.Observacao = field("EXM_OBSERVACAO").toString();
    stored.PatientName = field("PAC_NOME").toString();
    const QDate birth = field("PAC_NASCIMENTO").toDate();
    stored.BirthDate = birth.isValid() ? NumberFormat::DateToStr(birth) : QString();
    // Age 0 stands for an age AgeInYears cannot give.
    e.Idade = AgeInYears(stored.BirthDate, e.Data).value_or(0);
    query.Close();
    return stored;
}
