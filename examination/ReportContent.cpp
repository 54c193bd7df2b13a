#include "ReportContent.h"

#include "FixationRules.h"
#include "ImageStore.h"
#include "NumberFormat.h"
#include "PatientAge.h"
#include "TextHelpers.h"
#include "UBIniSettings.h"

TReportBuild FillReport(const TReportSources& s)
{
    TReportBuild build;
    TReportContent& c = build.Content;
    c.PatientName = s.PatientName;
    c.PatientInfo = QStringLiteral("Prontuário : %1 - Dt. Nasc. : %2 - %3 anos")
                        .arg(s.Exam.Prontuario)
                        .arg(s.BirthDate)
                        .arg(s.Exam.Idade);
    c.DoctorLine = QStringLiteral("Resp.: ") + s.DoctorName + QStringLiteral(" - CRM: ") + s.DoctorCRM;
    c.ExaminationDate = s.Exam.Data + QStringLiteral(" - ") + s.Exam.Hora;
    c.Eye = s.Eye == kEyeOS ? QStringLiteral("OS") : QStringLiteral("OD");
    c.Fixation = FixationText(s.Fixation);
    if (c.Fixation == QLatin1String("0h"))
        c.Fixation = QStringLiteral("0 (Central)");
    c.FramesUsed = s.Shown.ImgsQttyUsed;
    c.Figures = s.Shown;
    c.Diagnosis = s.Diagnosis;
    c.Observations = s.Observations;
    c.ClinicName = s.ClinicName;
    c.ClinicAddress = s.ClinicAddress;
    c.ClinicPhone = QStringLiteral("Tel.: ") + s.ClinicPhone;
    c.PrintTime = NumberFormat::DateToStr(s.PrintedAt.date()) + QStringLiteral(" - ") +
                  NumberFormat::TimeToStr(s.PrintedAt.time());

    TBSeriesPlot plot(c.Charts, s.Results);
    plot.ClearSeries();
    plot.PlotPolymorphism();
    plot.PlotPolymegathism();
    // A birth date that passes the typed-date check may still be no real date (31/04): no age, no point.
    const std::optional<std::uint8_t> age = IsValidBirthDate(s.BirthDate)
                                                ? AgeInYears(s.BirthDate, NumberFormat::DateToStr(s.PrintedAt.date()))
                                                : std::nullopt;
    build.DensityPlotted = age.has_value();
    if (age)
        plot.PlotDensityForAge(*age);

    c.Cropped = s.Cropped;
    c.Processed = s.Processed;
    return build;
}

TExamResults ResultsOfRecord(const TExame& exam)
{
    TExamResults results;
    results.FrameCount = static_cast<uint16_t>(exam.TotalIMG);
    results.Figures = exam.Figures;
    return results;
}

TReportSources StoredReportSources(const TExame& exam, const QString& patientName, const QString& birthDate,
                                   const QDateTime& printedAt)
{
    TReportSources s;
    s.Exam = exam;
    s.Results = ResultsOfRecord(exam);
    s.Shown = SummaryOf(exam);
    s.PatientName = patientName;
    s.BirthDate = birthDate;
    s.DoctorName = exam.MedicoNome;
    s.DoctorCRM = exam.MedicoCRM;
    s.Fixation = TFixation{exam.FixSide, exam.FixPos};
    s.Eye = static_cast<std::uint8_t>(exam.Olho & 0xFF);
    s.Diagnosis = exam.Diagnostico;
    s.Observations = exam.Observacao;
    const QString root = ImageStore::WorkstationRoot();
    s.Cropped = QImage(ImageStore::Locate(exam.ImgCropOrig, root));
    s.Processed = QImage(ImageStore::Locate(exam.ImgCropProc, root));
    if (IniSettings) {
        s.ClinicName = IniSettings->GetClinicName();
        s.ClinicAddress = IniSettings->GetClinicAddress();
        s.ClinicPhone = IniSettings->GetClinicPhone();
    }
    s.PrintedAt = printedAt;
    return s;
}

QString ReportFileName(const QString& patientName, std::uint8_t eye, const QString& date, const QString& time)
{
    QString day = date;
    try {
        day = NumberFormat::StrToDate(date).toString(QStringLiteral("yyyy-MM-dd"));
    } catch (const std::exception&) {
    }
    QString name = QStringLiteral("%1 - %2 - %3 %4")
                       .arg(patientName.simplified(), eye == kEyeOS ? QStringLiteral("OS") : QStringLiteral("OD"), day,
                            QString(time).remove(QLatin1Char(':')));
    return FileNameSafe(name) + QStringLiteral(".pdf");
}
