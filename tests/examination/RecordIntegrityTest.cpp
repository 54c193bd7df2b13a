// One record of an examination, through the real window on a real database: the results page, the stored row,
// the report printed at once, a reprint, the PDF and the DICOM object's PDF all say the same; results that no
// longer match the frames are neither saved nor printed; the other eye starts empty; the birth date and the
// age are the register's; texts changed after saving are saved before printing; the stored pictures are those
// of the report frame; no measurement is never a zero; and closing asks before losing an unsaved examination.
#include "AuditRows.h"
#include "ExamSaving.h"
#include "ExamWindowFixture.h"
#include "ExaminationStore.h"
#include "ImageStore.h"
#include "MeasurementGuard.h"
#include "NumberFormat.h"
#include "ReportArchive.h"
#include "ReportPainter.h"
#include "UDExamination.h"

#include <QProcess>

namespace {

class RecordIntegrityTest : public ResultsWindowTest {
protected:
    // A second analysed frame, its region elsewhere, as a new selection on "Imagens capturadas" leaves it.
    int SecondAnalysedFrame() { return AnalyseNewFrame({100, 100}, {300, 300}); }
    // Back to the results from the frames, as the operator goes.
    void GoToResults()
    {
        Find<QTabWidget>("pgExamination")->setCurrentIndex(pgCapturedFrames);
        Find<QTabWidget>("pgExamination")->setCurrentIndex(pgResults);
    }
    // Saves and keeps the id for the clean-up; false when nothing was stored.
    bool Save()
    {
        FWindow->spb_Save_ExameClick();
        const std::int32_t id = FWindow->Session().Exam().ID;
        if (id <= 0)
            return false;
        if (std::find(FSaved.begin(), FSaved.end(), id) == FSaved.end())
            FSaved.push_back(id);
        return true;
    }
    TExame Stored(std::int32_t id)
    {
        TExame exam;
        EXPECT_TRUE(TDExamination(*FModule).LoadExamination(id, exam));
        return exam;
    }
    QString Column(const char* column, std::int32_t id)
    {
        return SelectRows(*FModule, QStringLiteral("select %1 from EXAME where EXM_ID = %2")
                                        .arg(QLatin1String(column))
                                        .arg(id))
            .value(0);
    }
};

TEST_F(RecordIntegrityTest, MeasurementTrustAFewCountedCellsAreSaidEverywhereAndSavedOnlyWhenConfirmed)
{
    Settings.Set("ANALYSIS", "minCountedCells", QStringLiteral("5000")); // more than one frame holds
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    const TExamResults& results = FWindow->Session().Generated()->Results;
    ASSERT_GT(results.CountedCells, 0u);
    ASSERT_TRUE(results.DensityPrecision.has_value());
    const TResultsSummary shown = Page()->ShownSummary();
    EXPECT_EQ(shown.CountedCells, QString::number(results.CountedCells));
    EXPECT_EQ(shown.DensityPrecision, PrecisionText(*results.DensityPrecision));
    const QString warning = Page()->MeasurementWarningShown();
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Atenção: contagem baixa (%1 células)").arg(results.CountedCells)))
        << warning.toStdString();

    // "Não" stores nothing and keeps the capture; "Sim" stores the record with its count and precision.
    FDialogs->Answer(false);
    EXPECT_FALSE(Save());
    EXPECT_EQ(FDialogs->LastText(), SaveDespiteWarningQuestion(warning));
    EXPECT_TRUE(FWindow->Session().HasFrames());
    FDialogs->Answer(true);
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    const TExame stored = Stored(FWindow->Session().Exam().ID);
    EXPECT_EQ(stored.CelulasContadas, std::optional<std::int32_t>(static_cast<std::int32_t>(results.CountedCells)));
    EXPECT_EQ(stored.PrecisaoDensidade, results.DensityPrecision);
    EXPECT_EQ(Page()->MeasurementWarningShown(), warning) << "the stored record says the same";

    // The paper: the count, the density with its precision, and the warning under the figures.
    QTemporaryDir folder;
    FDialogs->AnswerPath(folder.path());
    FWindow->spbSavePDFClick();
    const QString pdf =
        QDir(folder.path()).filePath(ReportFileName(QStringLiteral("Maria da Silva"), 0, stored.Data, stored.Hora));
    const QString text = PdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Células contadas: ") + shown.CountedCells)) << text.toStdString();
    EXPECT_TRUE(text.contains(shown.Density + QStringLiteral(" ± ") + shown.DensityPrecision + QStringLiteral(" %")));
    // Each clause of the warning, as it wraps in its column: the text of the chart beside it may be read between
    // its lines.
    for (const QString& clause : warning.simplified().split(QStringLiteral("; ")))
        EXPECT_TRUE(text.contains(clause)) << clause.toStdString() << " in " << text.toStdString();
}

TEST_F(RecordIntegrityTest, RecordIntegrityStaleResultsAreNeitherShownAsCurrentNorSaved)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    const TResultsSummary first = Page()->ShownSummary();
    EXPECT_FALSE(Page()->OutOfDateShown());

    // Back on the frames: a region on another frame, the first one out of use, the new one for the report.
    const int second = SecondAnalysedFrame();
    FWindow->Session().FrameBuffer().SetUseInReport(0, false);
    FWindow->Session().SetReportFrame(second);
    GoToResults();
    EXPECT_TRUE(Page()->OutOfDateShown());
    EXPECT_FALSE(Find<QToolButton>("spb_Save_Exame")->isEnabled());
    FWindow->spb_Save_ExameClick();
    EXPECT_EQ(FDialogs->LastText(), kStaleResultsMessage);
    EXPECT_EQ(FWindow->Session().Exam().ID, -1);
    EXPECT_EQ(Frames(), 2) << "nothing of the capture is lost";

    // Generated again, the page shows the new results, and they are what is stored.
    FWindow->spbGenerateReportClick();
    EXPECT_FALSE(Page()->OutOfDateShown());
    const TResultsSummary regenerated = Page()->ShownSummary();
    EXPECT_NE(regenerated, first);
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(SummaryOf(Stored(FWindow->Session().Exam().ID)), regenerated);
    EXPECT_EQ(Page()->ShownSummary(), regenerated);
    EXPECT_EQ(Page()->Charts().Polymorphism, ChartsOf(FWindow->Session().Exam().Figures, std::nullopt).Polymorphism);
}

TEST_F(RecordIntegrityTest, RecordIntegrityOtherEyeStartsAnEmptyExamination)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    Page()->memDiag->setPlainText(QStringLiteral("diagnóstico do OD"));
    Page()->memOBS->setPlainText(QStringLiteral("observação do OD"));
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();

    FWindow->spbOutroOlhoClick();
    EXPECT_EQ(FWindow->Session().Eye(), 1);
    EXPECT_TRUE(Page()->memDiag->toPlainText().isEmpty());
    EXPECT_TRUE(Page()->memOBS->toPlainText().isEmpty());
    EXPECT_EQ(Page()->ShownSummary(), TResultsSummary{});
    EXPECT_TRUE(Page()->Charts().Polymorphism.empty());
    EXPECT_TRUE(Page()->CroppedPicture().isNull());
    EXPECT_FALSE(Find<QWidget>("Pnl_Exm_Time")->isVisibleTo(FWindow));
    EXPECT_FALSE(FWindow->Session().Generated());
    EXPECT_TRUE(FWindow->Session().Exam().Diagnostico.isEmpty());
    EXPECT_TRUE(FWindow->Session().Exam().Data.isEmpty());

    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    Page()->memDiag->setPlainText(QStringLiteral("diagnóstico do OS"));
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    const TExame left = Stored(FWindow->Session().Exam().ID);
    EXPECT_EQ(left.Olho, 1);
    EXPECT_EQ(left.Diagnostico, QStringLiteral("diagnóstico do OS\n"));
    EXPECT_TRUE(left.Observacao.isEmpty());
}

TEST_F(RecordIntegrityTest, RecordIntegrityTheBirthDateIsTheRegistersOnScreenAndOnPaper)
{
    Open();
    auto* birth = Find<QLineEdit>("edtDateOfBirth");
    EXPECT_TRUE(birth->isReadOnly());
    birth->setText(QStringLiteral("15/03/1990")); // even a text put there cannot reach the report
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    FWindow->spbPrintPreviewClick();
    ASSERT_NE(FWindow->Report(), nullptr) << FDialogs->LastText().toStdString();
    const TReportContent& report = FWindow->Report()->Content();
    const int age = *AgeInYears(QDate(1980, 6, 15), QDate::currentDate());
    EXPECT_TRUE(report.PatientInfo.contains(QStringLiteral("Dt. Nasc. : 15/06/1980 - %1 anos").arg(age)))
        << report.PatientInfo.toStdString();
    EXPECT_EQ(report.Charts.Density[3].Points.at(0).x(), age);
    EXPECT_EQ(SelectRows(*FModule, QStringLiteral("select PAC_NASCIMENTO from PACIENTE where PAC_ID = 1")).value(0),
              QStringLiteral("1980-06-15"));
}

TEST_F(RecordIntegrityTest, RecordIntegrityTextTypedAfterSavingIsSavedBeforeItIsPrinted)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    const std::int32_t id = FWindow->Session().Exam().ID;
    Page()->memDiag->setPlainText(QStringLiteral("TEXTO-NAO-SALVO"));
    EXPECT_TRUE(FWindow->HasUnsavedWork());
    EXPECT_TRUE(Find<QToolButton>("spb_Save_Exame")->isEnabled());

    // "Não": nothing is printed, for the paper would say what the record does not.
    FDialogs->Answer(false);
    FWindow->spbPrintPreviewClick();
    EXPECT_EQ(FDialogs->Shown().last().kind, TScriptedDialogs::TKind::Question);
    EXPECT_EQ(FWindow->Report(), nullptr);
    EXPECT_TRUE(Stored(id).Diagnostico.isEmpty());

    // "Sim": the examination is saved again, then printed as stored.
    FDialogs->Answer(true);
    FWindow->spbPrintPreviewClick();
    ASSERT_NE(FWindow->Report(), nullptr) << FDialogs->LastText().toStdString();
    EXPECT_EQ(FWindow->Report()->Content().Diagnosis, QStringLiteral("TEXTO-NAO-SALVO"));
    EXPECT_EQ(Stored(id).Diagnostico, QStringLiteral("TEXTO-NAO-SALVO\n"));
    EXPECT_EQ(FWindow->Session().Exam().ID, id) << "the same examination, not a second one";
    EXPECT_FALSE(FWindow->HasUnsavedWork());
}

TEST_F(RecordIntegrityTest, RecordIntegrityTheStoredPicturesAreThoseOfTheReportFrame)
{
    Open();
    AnalysedFrame(); // frame 0, chosen for the report
    const int later = SecondAnalysedFrame();
    TBFrameBuffer& buffer = FWindow->Session().FrameBuffer();
    buffer.SetUseInReport(later, true); // the highest frame in use is not the report's
    const QImage reportCrop = buffer.Frame(0).CropImage;
    ASSERT_NE(reportCrop.size(), buffer.Frame(later).CropImage.size());
    FWindow->spbGenerateReportClick();
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    const TExame stored = Stored(FWindow->Session().Exam().ID);
    const QImage written(ImageStore::Locate(stored.ImgCropOrig, ImageStore::WorkstationRoot(), stored.ID));
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB888), reportCrop.convertToFormat(QImage::Format_RGB888));
}

TEST_F(RecordIntegrityTest, RecordIntegrityNoPachymetryIsNoMeasurementAnywhere)
{
    Open();
    AnalysedFrame();
    FWindow->Session().FrameBuffer().SetPach(0, 0, 0, 0, false);
    FWindow->spbGenerateReportClick();
    EXPECT_EQ(Text("lblAvgPaqValue"), QStringLiteral("—"));
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    const std::int32_t id = FWindow->Session().Exam().ID;
    EXPECT_EQ(Column("coalesce(cast(EXM_PAQUIMETRIA as varchar(10)), 'null')", id), QStringLiteral("null"));
    EXPECT_EQ(ReportArchive::Load(*FModule, id, QDateTime::currentDateTime()).Build.Content.Figures.AvgPaq,
              QStringLiteral("—"));

    // A measured frame is a figure, kept as measured.
    FWindow->spbOutroOlhoClick();
    AnalysedFrame();
    FWindow->Session().FrameBuffer().SetPach(0, 100, 300, 200);
    FWindow->spbGenerateReportClick();
    const QString shown = Text("lblAvgPaqValue");
    EXPECT_NE(shown, QStringLiteral("—"));
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(SummaryOf(Stored(FWindow->Session().Exam().ID)).AvgPaq, shown);
}

TEST_F(RecordIntegrityTest, RecordIntegrityClosingAnUnsavedExaminationAsksFirst)
{
    Open();
    EXPECT_EQ(Find<QToolButton>("SpbSair")->focusPolicy(), Qt::NoFocus) << "Tab never lands on leaving";
    ASSERT_TRUE(CaptureOne());
    FDialogs->Answer(false);
    QTest::mouseClick(Find<QToolButton>("SpbSair"), Qt::LeftButton);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Descartar o exame não salvo?"));
    QTest::qWait(50);
    ASSERT_TRUE(FWindow) << "\"Não\" keeps the window";
    EXPECT_EQ(Frames(), 1);
    EXPECT_TRUE(FMainSource && FMainSource->IsRunning());

    // Saved, it closes without a question.
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    FDialogs->Clear();
    QTest::mouseClick(Find<QToolButton>("SpbSair"), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !FWindow; }));
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
}

// Saved once, the examination reads the same on the page, in its row, on the report printed at once, on a
// reprint a year later, in the PDF and in the DICOM object's PDF.
TEST_F(RecordIntegrityTest, RecordIntegrityThePageTheRowThePaperAndTheArchiveAgree)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    Page()->memDiag->setPlainText(QStringLiteral("Córnea clara"));
    ASSERT_TRUE(Save()) << FDialogs->LastText().toStdString();
    const std::int32_t id = FWindow->Session().Exam().ID;
    const TResultsSummary page = Page()->ShownSummary();

    const TExame row = Stored(id);
    EXPECT_EQ(SummaryOf(row), page);
    EXPECT_EQ(NumberFormat::FormatFloat(QStringLiteral("0.000"), Column("EXM_AREAANALISADA", id).toDouble()),
              page.TotalArea);
    EXPECT_EQ(Column("EXM_TOTALCELULAS", id), page.TotalCells);
    EXPECT_EQ(Column("EXM_DENSIDADE", id), page.Density);

    FWindow->spbPrintPreviewClick();
    ASSERT_NE(FWindow->Report(), nullptr) << FDialogs->LastText().toStdString();
    const TReportContent atOnce = FWindow->Report()->Content();
    const TReportContent reprint =
        ReportArchive::Load(*FModule, id, QDateTime::currentDateTime().addYears(1)).Build.Content;
    for (const TReportContent* report : {&atOnce, &reprint}) {
        EXPECT_EQ(report->Figures, page);
        EXPECT_EQ(report->Charts.Polymorphism, Page()->Charts().Polymorphism);
        EXPECT_EQ(report->Charts.Polymegathism, Page()->Charts().Polymegathism);
        EXPECT_EQ(report->Charts.Density, Page()->Charts().Density);
        EXPECT_EQ(report->Diagnosis, Page()->memDiag->toPlainText());
        EXPECT_EQ(report->PatientInfo, atOnce.PatientInfo);
        EXPECT_EQ(report->Cropped.convertToFormat(QImage::Format_RGB888),
                  Page()->CroppedPicture().convertToFormat(QImage::Format_RGB888));
    }

    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("relatorio.pdf"));
    ASSERT_EQ(WriteReportPdf(atOnce, pdf), QString());
    const QString pdfText = PdfText(pdf);
    for (const QString& figure : {page.TotalCells, page.TotalArea, page.Density, page.SD, page.MinSize, page.AvgSize,
                                  page.MaxSize, page.HexCells, page.CV, page.AvgPaq})
        EXPECT_TRUE(pdfText.contains(figure)) << figure.toStdString();
    EXPECT_TRUE(pdfText.contains(QStringLiteral("Córnea clara")));

    const TStoredReport stored = ReportArchive::Load(*FModule, id, QDateTime::currentDateTime());
    const QString dicom = folder.filePath(QStringLiteral("relatorio.dcm"));
    ASSERT_EQ(ReportArchive::WriteDicom(stored, dicom, QStringLiteral("1.2.826.0.1.3680043.10.1234")), QString());
    const QString extracted = folder.filePath(QStringLiteral("extraido.pdf"));
    QProcess dcm2pdf;
    dcm2pdf.start(QStringLiteral("dcm2pdf"), {dicom, extracted});
    ASSERT_TRUE(dcm2pdf.waitForFinished(30000));
    ASSERT_EQ(dcm2pdf.exitCode(), 0) << dcm2pdf.readAllStandardError().toStdString();
    EXPECT_EQ(PdfText(extracted), pdfText);
}

} // namespace

namespace {

// The examination window's save, print and PDF in the audit trail, with the session's role.
class AuditExamWindow : public RecordIntegrityTest {
protected:
    QStringList NewRows() { return FNewRows(*FDatabase); }
    // A saved examination of the stored patient; its id.
    std::int32_t Saved(const QString& diagnosis)
    {
        Open();
        AnalysedFrame();
        FWindow->spbGenerateReportClick();
        Page()->memDiag->setPlainText(diagnosis);
        NewRows(); // what earlier tests of the suite left
        EXPECT_TRUE(Save()) << FDialogs->LastText().toStdString();
        return FWindow->Session().Exam().ID;
    }

    TNewAuditRows FNewRows;
};

TEST_F(AuditExamWindow, SavePrintAndPdfAreRecordedWithTheExaminationAndItsPatient)
{
    FModule->User = AuditAccount(TRole::Doctor, "dra");
    const std::int32_t id = Saved(QStringLiteral("Córnea clara"));
    const QString patient = QString::number(FWindow->Session().Exam().PacienteID);
    const QString of = QStringLiteral("EXAME|%1|%2|dra|").arg(id).arg(patient);
    EXPECT_EQ(NewRows(), QStringList{QStringLiteral("salvar|") + of});

    FWindow->spbPrintPreviewClick();
    ASSERT_NE(FWindow->Report(), nullptr) << FDialogs->LastText().toStdString();
    EXPECT_EQ(NewRows(), QStringList{QStringLiteral("imprimir|") + of});
    FWindow->Report()->PreviewDialog()->close();

    QTemporaryDir folder;
    const TExame& exam = FWindow->Session().Exam();
    const QString pdf =
        QDir(folder.path()).filePath(ReportFileName(QStringLiteral("Maria da Silva"), 0, exam.Data, exam.Hora));
    FDialogs->AnswerPath(folder.path());
    FWindow->spbSavePDFClick();
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(NewRows(), QStringList{QStringLiteral("pdf|") + of + pdf});
    // The preview's own "Salvar PDF" names the examination the preview shows.
    FDialogs->AnswerPath(folder.path());
    emit FWindow->Report()->SavePdfRequested();
    EXPECT_EQ(NewRows(), QStringList{QStringLiteral("pdf|") + of + pdf});

    // An operator saves examinations but may not print them or write their PDF: refused before a folder is asked.
    FModule->User = AuditAccount(TRole::Operator, "op");
    for (const auto& command : {std::function<void()>([&] { FWindow->spbPrintPreviewClick(); }),
                                std::function<void()>([&] { FWindow->spbSavePDFClick(); })}) {
        FDialogs->Clear();
        command();
        ASSERT_EQ(FDialogs->Shown().size(), 1);
        EXPECT_EQ(FDialogs->LastText(), EAccessDenied(TRight::Report, TRole::Operator).Message());
        EXPECT_TRUE(FDialogs->Choices().isEmpty());
    }
    EXPECT_TRUE(NewRows().isEmpty());
}

TEST_F(AuditExamWindow, WhatTheTrailCannotRecordIsNeitherSavedNorPrinted)
{
    const std::int32_t id = Saved(QStringLiteral("antes"));
    EXPECT_EQ(NewRows().size(), 1);
    FDatabase->Execute({QStringLiteral("create exception AUDIT_TEST_REFUSED 'a trilha recusou o registro'"),
                        QStringLiteral("create trigger AUDIT_TEST_REFUSE for AUDITORIA before insert as begin "
                                       "exception AUDIT_TEST_REFUSED; end")});
    QTemporaryDir folder;
    const struct {
        const char* what;
        std::function<void()> run;
        QString message;
    } cases[] = {
        {"print", [&] { FWindow->spbPrintPreviewClick(); },
         QStringLiteral(
             "O comando \"Imprimir\" não foi executado: não foi possível registrá-lo na trilha de auditoria")},
        {"PDF",
         [&] {
             FDialogs->AnswerPath(folder.path());
             FWindow->spbSavePDFClick();
         },
         QStringLiteral(
             "O comando \"Salvar PDF\" não foi executado: não foi possível registrá-lo na trilha de auditoria")},
        {"save of a changed diagnosis",
         [&] {
             Page()->memDiag->setPlainText(QStringLiteral("depois"));
             FWindow->spb_Save_ExameClick();
         },
         QStringLiteral("Nada foi gravado: não foi possível registrar o exame na trilha de auditoria.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FDialogs->Clear();
        c.run();
        ASSERT_FALSE(FDialogs->Shown().isEmpty());
        EXPECT_TRUE(FDialogs->LastText().startsWith(c.message)) << FDialogs->LastText().toStdString();
    }
    EXPECT_EQ(FWindow->Report(), nullptr) << "no preview was opened";
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "no PDF was written";
    EXPECT_EQ(SelectRows(*FDatabase->Connect(),
                         QStringLiteral("select EXM_DIAGNOSTICO from EXAME where EXM_ID = %1").arg(id)),
              QStringList{QStringLiteral("antes")});
    EXPECT_TRUE(NewRows().isEmpty());
    FDatabase->Execute(
        {QStringLiteral("drop trigger AUDIT_TEST_REFUSE"), QStringLiteral("drop exception AUDIT_TEST_REFUSED")});
}

} // namespace
