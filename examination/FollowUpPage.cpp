/*
 * FollowUpPageOf gathers the patient header, the computed follow-up, the clinic settings and the
 * print time into one page record. FollowUpFileName names the PDF with the patient and day.
 */
#include "FollowUpPage.h"

#include "NumberFormat.h"
#include "TextHelpers.h"
#include "UBIniSettings.h"

TFollowUpPage FollowUpPageOf(const FollowUpStore::TPatientHeader& patient, const TFollowUp& followUp,
                             const QDateTime& printedAt)
{
    TFollowUpPage page;
    page.PatientName = patient.Nome;
    page.PatientInfo = QStringLiteral("Prontuário : %1").arg(patient.Prontuario);
    if (patient.Nascimento.isValid())
        page.PatientInfo += QStringLiteral(" - Dt. Nasc. : ") + NumberFormat::DateToStr(patient.Nascimento);
    page.FollowUp = followUp;
    // Without loaded settings the three clinic fields stay empty, the phone included, with no
    // "Tel.:" prefix.
    if (IniSettings) {
        page.ClinicName = IniSettings->GetClinicName();
        page.ClinicAddress = IniSettings->GetClinicAddress();
        page.ClinicPhone = QStringLiteral("Tel.: ") + IniSettings->GetClinicPhone();
    }
    page.PrintTime = QStringLiteral("Impresso em %1 - %2")
                         .arg(NumberFormat::DateToStr(printedAt.date()), NumberFormat::TimeToStr(printedAt.time()));
    return page;
}

QString FollowUpFileName(const QString& patientName, const QDate& day)
{
    // In the pattern, MM is the month (mm would be minutes). An invalid date formats as an empty
    // string, leaving "... - Evolução - .pdf".
    return FileNameSafe(
        QStringLiteral("%1 - Evolução - %2.pdf").arg(patientName, day.toString(QStringLiteral("yyyy-MM-dd"))));
}
