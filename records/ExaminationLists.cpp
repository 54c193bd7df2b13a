/*
 * TDoctorTable::Load fills a doctor selector and a list of entries from the same rows in the same
 * order, so selector item i maps to Entry(i). The other functions build grid column lists and
 * label texts without state. CpfCellText formats stored digits through a TEditMask.
 */
#include "ExaminationLists.h"

#include "EditMask.h"
#include "FormControls.h"
#include "TextHelpers.h"
#include "UfrmDataModule.h"

#include <QComboBox>

void TDoctorTable::Load(TDataModule1& dataModule, QComboBox* selector, bool withAll)
{
    TQuery& query = dataModule.IBQMedList;
    // The doctor list query belongs to the data module, so it is closed and cleared before new SQL
    // is set.
    query.Close();
    query.Clear();
    query.SQL = {QStringLiteral("select * from MEDICO where MED_STATUS=1 order by MED_ID")};
    dataModule.Open(query);
    FEntries.clear();
    QStringList names;
    if (withAll) {
        // With withAll, index 0 of both lists is the empty entry, so later indices stay aligned.
        FEntries.append(TDoctorList{});
        names << QStringLiteral("Todos...");
    }
    for (query.First(); !query.Eof(); query.Next()) {
        FEntries.append(TDoctorList{query.FieldByName(QStringLiteral("MED_ID")).toInt(),
                                    query.FieldByName(QStringLiteral("MED_CRM")).toString()});
        names << query.FieldByName(QStringLiteral("MED_NOME")).toString();
    }
    // Leaves the shared query on its first row after reading.
    query.First();
    // Blocks the selector's signals so clearing and refilling it fires no index-change handlers
    // mid-load.
    const QSignalBlocker blocker(selector);
    selector->clear();
    selector->addItems(names);
    selector->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

TDoctorList TDoctorTable::Entry(int item) const
{
    // Any out-of-range item, including -1 from an empty selector, gives the empty entry.
    return item >= 0 && item < FEntries.size() ? FEntries[item] : TDoctorList{};
}

QString CpfCellText(const QVariant& value)
{
    // Parsed once and reused for every cell.
    static const TEditMask mask(kCpfMask);
    const QString text = value.toString();
    // Example: "12345678901" has no literals, so its digits fill the input positions in order to
    // give "123.456.789-01"; "1234" gives "123.4__.___-__", and each "_" then turns into a space.
    return text.isEmpty() ? text : mask.DisplayOf(text).replace(mask.Blank(), QLatin1Char(' '));
}

QList<TListGridModel::TColumn> PatientGridColumns()
{
    return {{QStringLiteral("PAC_PRONTUARIO"), QStringLiteral("Prontuário"), 90},
            {QStringLiteral("PAC_NOME"), QStringLiteral("Paciente"), 300},
            {QStringLiteral("PAC_CPF"), QStringLiteral("CPF"), 120, Qt::AlignCenter, CpfCellText},
            {QStringLiteral("PAC_IDADE"), QStringLiteral("Idade"), 50, Qt::AlignCenter},
            {QStringLiteral("PAC_TOTALEXAME"), QStringLiteral("Exame(s)"), 70, Qt::AlignCenter}};
}

QList<TListGridModel::TColumn> ExaminationGridColumns(const QString& doctorCaption)
{
    return {{QStringLiteral("EXM_DATA"), QStringLiteral("Data"), 90, Qt::AlignCenter, FormControls::FieldText},
            {QStringLiteral("EXM_HORA"), QStringLiteral("Hora"), 70, Qt::AlignCenter},
            {QStringLiteral("EXM_OLHO"), QStringLiteral("Olho"), 45, Qt::AlignCenter},
            {QStringLiteral("EXM_FIX_POS"), QStringLiteral("Fixação"), 60, Qt::AlignCenter},
            {QStringLiteral("EXM_FIX_SIDE"), QStringLiteral("Lado"), 45, Qt::AlignCenter},
            {QStringLiteral("EXM_MED_NOME"), doctorCaption, 250}};
}

QString LauncherPatientCountText(int count)
{
    // Only counts above one take the plural, so 0 also reads "Paciente".
    return QString::number(count) + (count > 1 ? QStringLiteral(" Pacientes") : QStringLiteral(" Paciente"));
}

QString BrowserPatientCountText(int count)
{
    if (count < 0)
        return QStringLiteral("Contando pacientes... ");
    return count >= 1 ? QString::number(count) + QStringLiteral(" Paciente(s) ") : QStringLiteral("Nenhum Paciente ");
}

QString ExaminationCountText(int count)
{
    if (count == 0)
        return QStringLiteral("Nenhum Exame");
    return QString::number(count) + (count == 1 ? QStringLiteral(" Exame") : QStringLiteral(" Exames"));
}

// A name of 35 characters shows whole; one of 36 or more is abbreviated.
QString PatientNameCaption(const QString& name) { return name.size() < 36 ? name : AbbreviateName(name); }

QString ExaminationSummaryText(const TExaminationSummary& s)
{
    return QStringList{QStringLiteral("Exame   : ") + s.id,      QStringLiteral("Medico  : ") + s.doctor,
                       QStringLiteral("Paciente: ") + s.patient, QStringLiteral("Olho    : ") + s.eye,
                       QStringLiteral("Data    : ") + s.date,    QStringLiteral("Diagnost: ") + s.diagnosis,
                       QStringLiteral("Observ. : ") + s.notes}
        .join(QLatin1Char('\n'));
}
