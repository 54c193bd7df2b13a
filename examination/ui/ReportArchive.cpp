/*
 * Loads a stored examination into a TStoredReport and turns it into archive output: the report PDF
 * (the kept signed file while it still stands for the examination, else freshly painted), DICOM
 * report and picture objects, and their sending to a PACS. Load gathers everything the later steps
 * read: the exam, the patient header, the seal check, the built report, the picture refusals, the
 * whole frame picture, a revision key and the UID parts, with a UID failure kept as text rather
 * than thrown. Each writer refuses in the same order, missing pictures, then the seal, then a UID
 * problem, returning that text; an empty string means success.
 */
#include "ReportArchive.h"

#include "ExamSeal.h"
#include "ExamSignatures.h"
#include "ImageStore.h"
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "ReportPainter.h"
#include "ResultsSummary.h"
#include "UDExamination.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace ReportArchive {

// Only an examination that cannot be found throws; every later failure is recorded in the report
// for the writers to refuse on.
TStoredReport Load(TDataModule1& dataModule, std::int32_t id, const QDateTime& printedAt)
{
    TStoredReport report;
    if (!TDExamination(dataModule).LoadExamination(id, report.Exam))
        throw EPolycyteError(TDExamination::NotFoundText(id));
    report.Patient = ReadPatientHeader(dataModule, report.Exam.PacienteID);
    TReportSources sources = StoredReportSources(report.Exam, report.Patient, printedAt);
    // Every copy of a signed examination, shown, printed, written or sent, is checked here against its seal.
    report.Seal = ExamSeal::Check(dataModule, report.Exam, report.Patient);
    sources.Seal = report.Seal;
    report.Build = FillReport(sources);
    report.PictureRefusals = sources.PictureRefusals;
    const TExame& exam = report.Exam;
    const QString root = ImageStore::WorkstationRoot();
    // The whole frame is read as "Original.bmp" from the folder of the located cropped picture;
    // when the crop cannot be located WholeFrame stays null and WriteObjects writes the report
    // alone.
    if (const QString crop = ImageStore::Locate(exam.ImgCropOrig, root, exam.ID); !crop.isEmpty())
        report.WholeFrame = QImage(QFileInfo(crop).dir().filePath(QStringLiteral("Original.bmp")));
    try {
        // The revision joins the content hash, the signature and each addendum's ID with '|': hash
        // "ab", signature "s" and addenda 3 and 7 give "ab|s|3|7"; ObjectUids passes it to
        // DicomObject::Uids.
        QByteArray revision = TExamSignatures(dataModule, root).ContentHash(exam).toLatin1();
        revision += '|' + exam.Assinatura.toLatin1();
        for (const TAdendo& addendum : exam.Adendos)
            revision += '|' + QByteArray::number(addendum.ID);
        // Set only when hashing succeeds; otherwise Revision keeps its default value.
        report.Revision = revision;
    } catch (const EPolycyteError&) {
        // A picture that cannot be read: MissingPicturesText refuses the report before any object is made.
    }
    try {
        // A failure here only sets UidProblem, which WriteDicom and KeepUids turn into a refusal
        // or an exception.
        report.UidParts = ExamUids::Parts(dataModule, exam.ID);
    } catch (const EPolycyteError& error) {
        // Only the DICOM objects need them: the report still prints.
        report.UidProblem = QStringLiteral("Os UIDs DICOM do exame %1 não puderam ser formados: %2")
                                .arg(exam.ID)
                                .arg(error.Message());
    }
    return report;
}

QString FileName(const TStoredReport& report, const QString& extension)
{
    // The eye is the low byte of Olho; the name ReportFileName gives ends in a four-character
    // extension, which is swapped for the one passed, e.g. ".dcm".
    QString name = ReportFileName(report.Patient.Name, static_cast<std::uint8_t>(report.Exam.Olho & 0xFF),
                                  report.Exam.Data, report.Exam.Hora);
    name.chop(4); // ".pdf"
    return name + extension;
}

QString MissingPicturesText(const TStoredReport& report)
{
    // A picture refused for leading outside its folder is named as such: nothing of it is embedded.
    if (!report.PictureRefusals.isEmpty())
        return QStringLiteral("O relatório do exame %1 não pode ser arquivado:\n").arg(report.Exam.ID) +
               report.PictureRefusals.join(QLatin1Char('\n'));
    QStringList missing;
    // A picture counts as missing when the built report holds a null image; it is named by its
    // stored file name, or "(sem nome)" when that is empty.
    if (report.Build.Content.Cropped.isNull())
        missing << (report.Exam.ImgCropOrig.isEmpty() ? QStringLiteral("(sem nome)") : report.Exam.ImgCropOrig);
    if (report.Build.Content.Processed.isNull())
        missing << (report.Exam.ImgCropProc.isEmpty() ? QStringLiteral("(sem nome)") : report.Exam.ImgCropProc);
    if (missing.isEmpty())
        return {};
    return QStringLiteral("O relatório do exame %1 não pode ser arquivado: falta(m) a(s) imagem(ns)\n")
               .arg(report.Exam.ID) +
           missing.join(QLatin1Char('\n'));
}

QString SealRefusal(const TStoredReport& report) { return ExamSeal::ArchiveRefusal(report.Exam, report.Seal); }

DicomReport::TInfo DicomInfo(const TStoredReport& report, const QString& uidRoot, const QDateTime& createdAt)
{
    const TExame& exam = report.Exam;
    DicomReport::TInfo info;
    info.PatientName = report.Patient.Name;
    info.PatientId = QString::number(exam.Prontuario);
    info.BirthDate = report.Patient.BirthDate;
    info.Sex = report.Patient.Sex;
    try {
        // An empty stored date or time leaves the field null rather than failing.
        info.StudyDate = exam.Data.isEmpty() ? QDate() : NumberFormat::StrToDate(exam.Data);
        info.StudyTime = exam.Hora.isEmpty() ? QTime() : NumberFormat::StrToTime(exam.Hora);
    } catch (const EConvertError&) {
        // A stored date the loader wrote itself is always readable; an unreadable one is left out.
    }
    info.StudyId = QString::number(exam.ID);
    // Only Olho 1 marks the left eye; any other value is written as the right one.
    info.LeftEye = exam.Olho == 1;
    info.Institution = report.Build.Content.ClinicName;
    // The root follows UidRoot, so the DICOM info and the object UIDs use the same root.
    info.UidRoot = UidRoot(report, uidRoot);
    info.CreatedAt = createdAt;
    info.Software = exam.Software;
    info.AccessionNumber = exam.Acesso;
    info.RequestedProcedureId = exam.ProcedimentoID;
    return info;
}

namespace {

// The signed PDF kept with the examination, when it stands for this copy: the seal holds and no addendum came
// after it; else empty.
QByteArray SignedPdf(const TStoredReport& report)
{
    const TExame& exam = report.Exam;
    // The kept PDF is used only for a signed examination with no addenda and an intact seal; a
    // file that cannot be opened also gives empty, and a fresh PDF is painted instead.
    if (!exam.Assinado() || !exam.Adendos.isEmpty() || report.Seal.State != TSealCheck::TState::Intact)
        return {};
    QFile file(ImageStore::Locate(exam.PdfAssinado, ImageStore::WorkstationRoot(), exam.ID));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The signed file is located and read again on every call.
bool UsesSignedPdf(const TStoredReport& report) { return !SignedPdf(report).isEmpty(); }

QByteArray ArchivedPdf(const TStoredReport& report)
{
    if (QByteArray signedPdf = SignedPdf(report); !signedPdf.isEmpty())
        return signedPdf;
    // The fresh PDF is painted into memory and returned as bytes.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    WriteReportPdf(report.Build.Content, pdf);
    return pdf.data();
}

// The checks run before ArchivedPdf, so a refused report never has a PDF painted for it.
QString WriteDicom(const TStoredReport& report, const QString& path, const QString& uidRoot)
{
    if (const QString missing = MissingPicturesText(report); !missing.isEmpty())
        return missing;
    if (const QString refusal = SealRefusal(report); !refusal.isEmpty())
        return refusal;
    return WriteDicom(report, ArchivedPdf(report), path, uidRoot);
}

QString WriteDicom(const TStoredReport& report, const QByteArray& pdf, const QString& path, const QString& uidRoot)
{
    if (const QString missing = MissingPicturesText(report); !missing.isEmpty())
        return missing;
    if (const QString refusal = SealRefusal(report); !refusal.isEmpty())
        return refusal;
    // The UID problem is checked last, so a missing picture or a seal refusal is the message shown
    // first.
    if (!report.UidProblem.isEmpty())
        return report.UidProblem;
    // The creation time is the moment of writing.
    DicomReport::TInfo info = DicomInfo(report, uidRoot, QDateTime::currentDateTime());
    const DicomObject::TIdentity ids = ObjectUids(report, uidRoot, DicomObject::TObject::Report);
    info.StudyUid = ids.StudyUid;
    info.SeriesUid = ids.SeriesUid;
    info.InstanceUid = ids.InstanceUid;
    return DicomReport::Write(info, pdf, path);
}

QString UidRoot(const TStoredReport& report, const QString& uidRoot)
{
    // Kept UIDs with a root use that root; kept ones without a root use the given root, or the
    // library root when it is empty; with nothing kept, the given root, or else the root formed
    // from the database number.
    if (const std::optional<ExamUids::TSent>& sent = report.UidParts.Sent)
        return !sent->Root.isEmpty() ? sent->Root : uidRoot.isEmpty() ? DicomObject::LibraryRoot() : uidRoot;
    return !uidRoot.isEmpty() ? uidRoot : DicomObject::DatabaseRoot(report.UidParts.DatabaseNumber);
}

DicomObject::TIdentity ObjectUids(const TStoredReport& report, const QString& uidRoot, DicomObject::TObject object)
{
    // The report object goes in the report series; every other object in the images series.
    const DicomObject::TSeries series =
        object == DicomObject::TObject::Report ? DicomObject::TSeries::Report : DicomObject::TSeries::Images;
    const std::optional<ExamUids::TSent>& sent = report.UidParts.Sent;
    // The study UID is the kept one when there is one, else the examination's EstudoUID.
    const QString study = sent && !sent->StudyUid.isEmpty() ? sent->StudyUid : report.Exam.EstudoUID;
    return DicomObject::Uids(UidRoot(report, uidRoot), report.Exam.ID, study, series, object, report.Revision);
}

void KeepUids(TDataModule1& dataModule, TStoredReport& report, const QString& uidRoot)
{
    // Unlike the writers, this throws on a UID problem.
    if (!report.UidProblem.isEmpty())
        throw EPolycyteError(report.UidProblem);
    // UIDs already kept with a root stay as they are.
    if (report.UidParts.Sent && !report.UidParts.Sent->Root.isEmpty())
        return;
    // Keeps the root and the study UID that this report's objects use at this moment.
    const ExamUids::TSent kept =
        ExamUids::Keep(dataModule, report.Exam.ID, UidRoot(report, uidRoot),
                       ObjectUids(report, uidRoot, DicomObject::TObject::Report).StudyUid);
    // Another workstation may have kept its own a moment before: those are the examination's.
    report.UidParts.Sent = kept;
}

QString FiguresText(const TExame& exam)
{
    // One line of the examination's figures, embedded in each DICOM picture.
    const TResultsSummary s = SummaryOf(exam);
    QString text = QStringLiteral("Células: %1; Densidade: %2 células/mm²; Área média: %3 µm²; DP: %4 µm²; CV: %5 %; "
                                  "Hexagonais: %6 %; Paquimetria: %7 µm; Imagens: %8")
                       .arg(s.TotalCells, DensityWithPrecision(s), s.AvgSize, s.SD, s.CV, s.HexCells, s.AvgPaq,
                            s.ImgsQttyUsed);
    // The cells traced along their borders, when the examination has them.
    if (exam.Bordas)
        text += QStringLiteral("; Por bordas: ") + TracedLine(s);
    return text;
}

QString WriteObjects(const TStoredReport& report, const QByteArray& pdf, const QString& reportPath,
                     const QString& uidRoot, double pixelSpacingMm, QList<TArchiveObject>& objects, QString* notice)
{
    // Emptied first, so on any refusal or error the list the caller gets is empty.
    objects.clear();
    if (const QString missing = MissingPicturesText(report); !missing.isEmpty())
        return missing;
    if (const QString refusal = SealRefusal(report); !refusal.isEmpty())
        return refusal;
    // Deletes every file already written, the report's included, and empties the list, so a failed
    // picture leaves no partial set behind.
    const auto removeAll = [&objects] {
        for (const TArchiveObject& object : objects)
            QFile::remove(object.File);
        objects.clear();
    };
    // A failed report write returns before anything is listed, so there is nothing to remove.
    if (const QString error = WriteDicom(report, pdf, reportPath, uidRoot); !error.isEmpty())
        return error;
    objects << TArchiveObject{DicomObject::TObject::Report, QStringLiteral("relatório"), reportPath,
                              ObjectUids(report, uidRoot, DicomObject::TObject::Report)};
    // Without the whole frame the report alone is a success; the notice explains it when the
    // caller asked for one.
    if (report.WholeFrame.isNull()) {
        if (notice)
            *notice = QStringLiteral("A imagem completa do exame %1 não foi encontrada; só o relatório foi gravado, "
                                     "sem as imagens.")
                          .arg(report.Exam.ID);
        return {};
    }
    DicomObject::TInfo info = DicomInfo(report, uidRoot, QDateTime::currentDateTime());
    const QString figures = FiguresText(report.Exam);
    // Picture files are named after the report path without ".dcm" (in any case):
    // "x/relatorio.dcm" gives "x/relatorio - imagem.dcm" and "x/relatorio - regiao.dcm".
    QString base = reportPath;
    if (base.endsWith(QLatin1String(".dcm"), Qt::CaseInsensitive))
        base.chop(4);
    // The whole frame's instance UID is what the derived analysed region refers to.
    const DicomObject::TIdentity frame = ObjectUids(report, uidRoot, DicomObject::TObject::WholeFrame);
    const struct {
        DicomObject::TObject Kind;
        const char* Caption;
        const char* Suffix;
        QImage Image;
        bool Derived;
    } pictures[] = {
        {DicomObject::TObject::WholeFrame, "imagem completa", " - imagem.dcm", report.WholeFrame, false},
        {DicomObject::TObject::AnalysedRegion, "região analisada", " - regiao.dcm", report.Build.Content.Processed,
         true},
    };
    // The pictures get instance numbers 1 and 2 in list order.
    int number = 1;
    for (const auto& p : pictures) {
        const DicomObject::TIdentity ids = ObjectUids(report, uidRoot, p.Kind);
        info.StudyUid = ids.StudyUid;
        info.SeriesUid = ids.SeriesUid;
        info.InstanceUid = ids.InstanceUid;
        const QString caption = QString::fromUtf8(p.Caption);
        DicomImage::TPicture picture{p.Image,
                                     pixelSpacingMm,
                                     p.Derived,
                                     number++,
                                     caption.left(1).toUpper() + caption.mid(1),
                                     figures,
                                     p.Derived ? frame.InstanceUid : QString()};
        const QString file = base + QLatin1String(p.Suffix);
        if (const QString error = DicomImage::Write(info, picture, file); !error.isEmpty()) {
            removeAll();
            return error;
        }
        objects << TArchiveObject{p.Kind, caption, file, ids};
    }
    return {};
}

PacsSender::TOutcome SendObjects(const QList<TArchiveObject>& objects, const TPacsSettings& pacs,
                                 const std::function<void(int, int, const QString&)>& progress)
{
    // Returned as it stands for an empty list.
    PacsSender::TOutcome outcome{PacsSender::TResult::BadFile, QStringLiteral("Não há nada a enviar.")};
    // Objects go in list order, report first; the first one not stored stops the sending, and
    // progress gets the 1-based position, the total and the caption.
    for (qsizetype k = 0; k < objects.size(); ++k) {
        if (progress)
            progress(static_cast<int>(k + 1), static_cast<int>(objects.size()), objects[k].Caption);
        outcome = PacsSender::Send(pacs, objects[k].File);
        if (!outcome.Stored())
            return outcome;
    }
    // The message is rewritten only when pictures went too: three objects give "Relatório e 2
    // imagens …"; a report alone keeps the sender's own message.
    const qsizetype images = objects.size() - 1;
    if (images > 0)
        outcome.Message = QStringLiteral("Relatório e %1 imagens arquivados no PACS %2 (%3:%4).")
                              .arg(images)
                              .arg(pacs.calledAE, pacs.host)
                              .arg(pacs.port);
    return outcome;
}

PacsSender::TOutcome Send(const TStoredReport& report, const QByteArray& pdf, const TPacsSettings& pacs,
                          double pixelSpacingMm)
{
    // QTemporaryDir removes the folder and its files when it goes out of scope, which is after the
    // sending.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {PacsSender::TResult::Failed, QStringLiteral("Não foi possível criar uma pasta temporária.")};
    QList<TArchiveObject> objects;
    // No notice is asked for, so a missing whole frame quietly sends the report alone.
    if (const QString error = WriteObjects(report, pdf, folder.filePath(QStringLiteral("relatorio.dcm")), pacs.uidRoot,
                                           pixelSpacingMm, objects);
        !error.isEmpty())
        return {PacsSender::TResult::BadFile, error};
    return SendObjects(objects, pacs);
}

} // namespace ReportArchive
