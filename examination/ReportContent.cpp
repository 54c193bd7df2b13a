/*
 * Builds a saved examination's report content from TReportSources, and gathers those sources for a
 * stored record. StoredReportSources copies the record and patient, loads the two pictures through
 * ImageStore while noting why either could not be used, and reads limits and clinic details from
 * IniSettings when it is loaded. FillReport then turns the sources into texts, figures and charts.
 * ReportFileName derives the PDF name from raw fields, or back from a filled content's date line
 * and eye.
 */
#include "ReportContent.h"

#include "ExamSaving.h"
#include "ExamSeal.h"
#include "FixationRules.h"
#include "ImageStore.h"
#include "NumberFormat.h"
#include "PatientAge.h"
#include "PolycyteError.h"
#include "TextHelpers.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QFileInfo>

std::optional<std::uint8_t> AgeOnExaminationDay(const TExame& exam, const QDate& birthDate)
{
    // A record with no date uses today. A date that fails to parse gives an unknown age rather
    // than today's.
    QDate day = QDate::currentDate();
    if (!exam.Data.isEmpty())
        try {
            day = NumberFormat::StrToDate(exam.Data);
        } catch (const EConvertError&) {
            return std::nullopt;
        }
    return AgeInYears(birthDate, day);
}

TReportBuild FillReport(const TReportSources& s)
{
    TReportBuild build;
    TReportContent& c = build.Content;
    const TExame& exam = s.Exam;
    const std::optional<std::uint8_t> age = AgeOnExaminationDay(exam, s.Patient.BirthDate);
    c.PatientName = s.Patient.Name;
    // An unknown birth date or age is said in words: "0 anos" would be a figure.
    c.PatientInfo = QStringLiteral("Prontuário : %1 - Dt. Nasc. : %2 - %3")
                        .arg(exam.Prontuario)
                        .arg(s.Patient.BirthDate.isValid() ? NumberFormat::DateToStr(s.Patient.BirthDate)
                                                           : QStringLiteral("não informada"))
                        .arg(age ? QString::number(*age) + QStringLiteral(" anos") : QStringLiteral("idade desconhecida"));
    c.DoctorLine = QStringLiteral("Resp.: ") + exam.MedicoNome + QStringLiteral(" - CRM: ") + exam.MedicoCRM;
    c.ExaminationDate = exam.Data + QStringLiteral(" - ") + exam.Hora;
    // Any eye value other than kEyeOS prints as OD.
    c.Eye = exam.Olho == kEyeOS ? QStringLiteral("OS") : QStringLiteral("OD");
    c.Fixation = FixationText(TFixation{exam.FixSide, exam.FixPos});
    // Only the text "0h" becomes "0 (Central)"; other fixations print as FixationText gives them.
    if (c.Fixation == QLatin1String("0h"))
        c.Fixation = QStringLiteral("0 (Central)");
    c.Figures = SummaryOf(exam);
    c.MeasurementWarning = MeasurementWarning(exam, s.Limits);
    // The traced line needs both the clinic's setting and a record holding border figures;
    // otherwise it stays empty.
    if (s.TracedFigures && exam.Bordas)
        c.TracedLine = TracedLine(c.Figures);
    c.FramesUsed = c.Figures.ImgsQttyUsed;
    c.Diagnosis = ShownMemoText(exam.Diagnostico);
    c.Observations = ShownMemoText(exam.Observacao);
    c.SignatureLine = ExamSeal::SignatureLine(exam, s.Seal);
    // Only a signed record can be marked broken, whatever the seal check reports.
    c.SealBroken = exam.Assinado() && s.Seal.Broken();
    for (const TAdendo& addendum : exam.Adendos)
        c.Addenda << QStringLiteral("%1 %2 - %3: %4")
                         .arg(NumberFormat::DateToStr(addendum.Momento.date()),
                              addendum.Momento.time().toString(QStringLiteral("HH:mm")), addendum.Autor,
                              addendum.Texto);
    c.ClinicName = s.ClinicName;
    c.ClinicAddress = s.ClinicAddress;
    c.ClinicPhone = QStringLiteral("Tel.: ") + s.ClinicPhone;
    c.PrintTime = NumberFormat::DateToStr(s.PrintedAt.date()) + QStringLiteral(" - ") +
                  NumberFormat::TimeToStr(s.PrintedAt.time());
    // Without an age, the charts get no age and DensityPlotted is false, which lets the caller
    // show kNoDensityMessage.
    c.Charts = ChartsOf(exam.Figures, age ? std::optional<int>(*age) : std::nullopt);
    c.Charts.DensityTitle = ChartLook::kDensityTitle; // the paper's title is fixed; its patient line gives the age
    build.DensityPlotted = age.has_value();
    c.Cropped = s.Cropped;
    c.Processed = s.Processed;
    return build;
}

QString UnreadablePictureText(const QString& path)
{
    const QFileInfo file(path);
    // An unreadable file names its owner and group. A readable one that QImage could not load is
    // called damaged or not a picture.
    if (!file.isReadable())
        return QStringLiteral("A imagem %1 existe, mas este usuário não tem permissão para lê-la (dono %2, grupo %3). "
                              "As imagens dos exames devem pertencer ao grupo dos usuários da clínica.")
            .arg(QDir::toNativeSeparators(path), file.owner(), file.group());
    return QStringLiteral("A imagem %1 está danificada ou não é uma imagem.").arg(QDir::toNativeSeparators(path));
}

TReportSources StoredReportSources(const TExame& exam, const TPatientHeader& patient, const QDateTime& printedAt)
{
    TReportSources s;
    s.Exam = exam;
    s.Patient = patient;
    const QString root = ImageStore::WorkstationRoot();
    // Each pass pairs a picture slot with its stored path. A found file that loads as null
    // replaces the refusal with the unreadable text. An empty result with no refusal leaves the
    // picture null and unlisted.
    for (const auto& [picture, stored] : {std::pair{&s.Cropped, exam.ImgCropOrig}, std::pair{&s.Processed, exam.ImgCropProc}}) {
        QString refusal;
        const QString found = ImageStore::Locate(stored, root, exam.ID, &refusal);
        if (!found.isEmpty()) {
            *picture = QImage(found);
            if (picture->isNull())
                refusal = UnreadablePictureText(found);
        }
        if (!refusal.isEmpty())
            s.PictureRefusals << refusal;
    }
    // Without settings the limits are the defaults, the clinic fields stay empty and TracedFigures
    // keeps true.
    s.Limits = MeasurementLimitsOf(IniSettings.get());
    if (IniSettings) {
        s.TracedFigures = IniSettings->GetTracedFigures();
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
    // A date that cannot be parsed is used as written, and FileNameSafe replaces any characters a
    // file name cannot hold. The colons are dropped from the time, so "14:05:09" becomes "140509".
    try {
        day = NumberFormat::StrToDate(date).toString(QStringLiteral("yyyy-MM-dd"));
    } catch (const std::exception&) {
    }
    QString name = QStringLiteral("%1 - %2 - %3 %4")
                       .arg(patientName.simplified(), eye == kEyeOS ? QStringLiteral("OS") : QStringLiteral("OD"), day,
                            QString(time).remove(QLatin1Char(':')));
    return FileNameSafe(name) + QStringLiteral(".pdf");
}

QString ReportFileName(const TReportContent& content)
{
    // The date is the text before the first " - ", and the time is everything after it. An eye
    // text other than "OS" maps to kEyeOD.
    const QString date = content.ExaminationDate.section(QStringLiteral(" - "), 0, 0);
    const QString time = content.ExaminationDate.section(QStringLiteral(" - "), 1);
    return ReportFileName(content.PatientName, content.Eye == QLatin1String("OS") ? kEyeOS : kEyeOD, date, time);
}
