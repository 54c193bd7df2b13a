// The whole journey of a clinic on a fresh database, as the operator walks it through the workstation's own
// windows: register a doctor and a patient, start an examination from the launcher, capture with the
// instrument's joystick from the synthetic camera, select a region, correct a cell, generate the results, save,
// write the report as PDF, close, find the examination in the browser, review it, export the browser's list and
// open the patient's follow-up. The clinic's settings file may write its numbers with "," (the factory's) or with
// "." (the first installations'): the journey is walked with each, and every figure shows in that mark.
#include "DataRoot.h"
#include "ExamRecovery.h"
#include "FactorySettings.h"
#include "FrameView.h"
#include "InstrumentSim.h"
#include "LinkFolder.h"
#include "ListGrid.h"
#include "NumberFormat.h"
#include "PdfText.h"
#include "ProcessStateGuards.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "QtTranslations.h"
#include "RecordWindows.h"
#include "ResultsPage.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UBIniSettings.h"
#include "UBViewExmManager.h"
#include "UfrmDataModule.h"
#include "UfrmExame.h"
#include "UfrmExaminationManager.h"
#include "UfrmFollowUp.h"
#include "UfrmMain.h"
#include "WaitUntil.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

template <typename T>
T* Named(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

void Type(QWidget* edit, const QString& text)
{
    edit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->setCursorPosition(0);
    QTest::keyClicks(edit, text);
}

// The one child window of that type the main window shows, once it is there.
template <typename T>
T* ChildWindow(TfrmMain& main)
{
    T* window = nullptr;
    WaitUntil([&] { return (window = main.findChild<T*>()) != nullptr; }, 5000);
    return window;
}

// The factory settings (synthetic cameras) on the database, numbers in the decimal mark given, with the
// instrument on the simulator's port; empty when the file cannot be written.
QString SettingsOnInstrument(const TTestDatabase& database, const QString& tty, QChar decimalMark = u'.')
{
    const QString settings = database.WriteSettingsFile(QStringLiteral("polycyte.ini"), decimalMark);
    QFile file(settings);
    if (!file.open(QIODevice::ReadWrite))
        return {};
    const QString text = QString::fromUtf8(file.readAll())
                             .replace(QStringLiteral("comPort=") + QLatin1String(kNoInstrumentPort),
                                      QStringLiteral("comPort=") + tty);
    file.resize(0);
    file.write(text.toUtf8());
    return settings;
}

// A figure with decimals written in the mark: digits, the mark, digits.
bool InMark(const QString& text, QChar mark)
{
    return QRegularExpression(QStringLiteral("^-?[0-9]+%1[0-9]+$").arg(QRegularExpression::escape(QString(mark))))
        .match(text)
        .hasMatch();
}

// The cells of the CSV line whose "Exame" cell is the examination's id.
QStringList CsvRow(const QString& path, std::int32_t id, QStringList* titles)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"));
    *titles = lines.value(0).split(QLatin1Char(';'));
    const qsizetype column = titles->indexOf(QStringLiteral("Exame"));
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char(';'));
        if (column >= 0 && cells.value(column) == QString::number(id))
            return cells;
    }
    return {};
}

void WalkTheJourney(QChar mark)
{
    TScriptedDialogsScope dialogs;
    TTestDatabase database;
    TLinkFolder links;
    const QString tty = links.Path(links.UniqueName() + QStringLiteral(".tty"));
    TInstrumentSim instrument(tty);
    ASSERT_TRUE(instrument.Started());

    const QString settings = SettingsOnInstrument(database, tty, mark);
    ASSERT_FALSE(settings.isEmpty());
    TDataModule1 module;
    TfrmMain main(module, settings);
    QSignalSpy started(&main, &TfrmMain::StartupFinished);
    main.resize(1600, 1000);
    main.show();
    ASSERT_TRUE(started.wait(10000));
    ASSERT_TRUE(started.first().first().toBool()) << dialogs->LastText().toStdString();
    ASSERT_EQ(NumberFormat::DecimalSeparator(), mark);
    InstallRecordOpeners(main, module);

    // A doctor.
    Named<QAction>(&main, "mnuMedico")->trigger();
    QWidget* doctors = main.findChild<QWidget*>(QStringLiteral("frmDoctorManager"));
    ASSERT_NE(doctors, nullptr);
    Click(Named<QToolButton>(doctors, "Spb_BDNew"));
    Type(Named<QLineEdit>(doctors, "Edt_Doc_Name"), QStringLiteral("Helena Prado"));
    Named<QComboBox>(doctors, "Cbb_Doc_Sex")->setCurrentText(QStringLiteral("F"));
    Type(Named<QLineEdit>(doctors, "Edt_Doc_CRM"), QStringLiteral("54321"));
    Click(Named<QToolButton>(doctors, "Spb_BDSave"));
    ASSERT_EQ(dialogs->LastText(), QStringLiteral("Novo Registro Cadastrado Com Sucesso!"));
    Click(Named<QToolButton>(doctors, "SpeedButton1"));
    ASSERT_TRUE(WaitUntil([&] { return !main.IsFormOpen(QStringLiteral("frmDoctorManager")); }));

    // A patient, typed without the accents the receptionist leaves out.
    Named<QAction>(&main, "mnuPaciente")->trigger();
    QWidget* patients = main.findChild<QWidget*>(QStringLiteral("frmPatientManager"));
    ASSERT_NE(patients, nullptr);
    Click(Named<QToolButton>(patients, "spb_bdNew"));
    Type(Named<QLineEdit>(patients, "Mke_Pac_Prontuario"), QStringLiteral("777"));
    Type(Named<QLineEdit>(patients, "Edt_PAC_Nome"), QStringLiteral("JOÃO DAS GRAÇAS"));
    Type(Named<QLineEdit>(patients, "Mke_PAC_Nascimento"), QStringLiteral("15061960"));
    Click(Named<QToolButton>(patients, "spb_bdSave"));
    ASSERT_EQ(dialogs->LastText(), QStringLiteral("Novo Registro Cadastrado Com Sucesso!"));
    Click(Named<QToolButton>(patients, "SpeedButton1"));
    ASSERT_TRUE(WaitUntil([&] { return !main.IsFormOpen(QStringLiteral("frmPatientManager")); }));

    // The launcher: the patient found by name, the doctor chosen, "Novo Exame".
    Named<QAction>(&main, "mnuNovoExame")->trigger();
    auto* launcher = ChildWindow<TfrmExaminationManager>(main);
    ASSERT_NE(launcher, nullptr);
    Named<QLineEdit>(launcher, "Edt_ExmPatFilter")->setText(QStringLiteral("joao gracas"));
    auto* patientList = Named<TListGrid>(launcher, "dbgPatients");
    ASSERT_TRUE(WaitUntil([&] { return patientList->model()->rowCount() == 1; }));
    Named<QComboBox>(launcher, "Cbb_Exm_SelDoc")->setCurrentIndex(0);
    dialogs->Clear();
    launcher->spb_doc_StartExaminationClick();
    QPointer<TfrmExamination> exam = launcher->ExaminationWindow();
    ASSERT_NE(exam, nullptr) << dialogs->LastText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return exam->Started(); }, 10000)) << dialogs->LastText().toStdString();
    // The examination identifies the instrument and lights the central fixation (the main window's status line
    // may have asked for the version before).
    const QStringList opening = instrument.Received(3);
    ASSERT_GE(opening.size(), 3);
    EXPECT_EQ(opening.mid(opening.size() - 3), (QStringList{"V000", "I001", "C001"}));

    // One frame from the joystick's click; then the region over the cells of the lit band.
    const TBFrameBuffer& buffer = exam->Session().FrameBuffer();
    ASSERT_TRUE(instrument.Control(QStringLiteral("click")));
    ASSERT_TRUE(WaitUntil([&] { return buffer.FrameCount() == 1; }, 10000));
    Click(Named<QPushButton>(exam, "btnAvanc1"));
    auto* view = Named<TFrameView>(exam, "imgActual");
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(230, 60));
    QTest::mouseMove(view, QPoint(300, 200));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(410, 420));
    ASSERT_NE(buffer.GetMatrix(0), nullptr) << dialogs->LastText().toStdString();

    // "Edição": one cell deleted and added back with Ctrl, the frame chosen for the report.
    Click(Named<QPushButton>(exam, "btnAvanc2"));
    Click(Named<TFrameView>(exam, "img0"));
    auto* plot = Named<TFrameView>(exam, "imgFrameToPlot");
    const TRegion region = buffer.GetRegion(0);
    const TDistMatrix& matrix = *buffer.GetMatrix(0);
    QPoint at;
    for (int k = 1; k <= matrix.MarkerCount() && at.isNull(); ++k) {
        const TCellEntry& cell = matrix.Cells()[k];
        if (cell.Area > 0 && cell.Row > region.Top + 60 && cell.Col > region.Left + 40)
            at = QPoint(2 * static_cast<int>(std::nearbyint((cell.Col - region.Left) * 1.2)),
                        2 * static_cast<int>(std::nearbyint((cell.Row - region.Top) * 1.2)));
    }
    ASSERT_FALSE(at.isNull());
    const int detected = matrix.MarkerCount();
    Click(Named<QToolButton>(exam, "spbDeleteCell"));
    QTest::mouseClick(plot, Qt::LeftButton, {}, at);
    EXPECT_EQ(buffer.GetMatrix(0)->MarkerCount(), detected - 1);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(buffer.GetMatrix(0)->MarkerCount(), detected);
    Click(Named<QToolButton>(exam, "spbPrintIt"));
    Click(Named<QToolButton>(exam, "spbGenerateReport"));
    ASSERT_TRUE(Named<QTabWidget>(exam, "pgExamination")->isTabVisible(3));

    // Results, saved with a diagnosis, and the report written as PDF.
    auto* results = exam->findChild<TResultsPage*>();
    ASSERT_NE(results, nullptr);
    results->memDiag->setPlainText(QStringLiteral("Endotélio com densidade normal para a idade"));
    const TResultsSummary shown = results->ShownSummary();
    const QImage cropped = results->CroppedPicture();
    const QImage processed = results->ProcessedPicture();
    EXPECT_GT(shown.Density.toInt(), 0);
    for (const QString& figure : {shown.TotalArea, shown.SD, shown.AvgSize})
        EXPECT_TRUE(InMark(figure, mark)) << figure.toStdString();
    dialogs->Clear();
    Click(Named<QToolButton>(exam, "spb_Save_Exame"));
    ASSERT_EQ(dialogs->LastText(), QStringLiteral("Exame Salvo com Sucesso!"));
    const TExame saved = exam->Session().Exam();
    ASSERT_GT(saved.ID, 0);
    QTemporaryDir pdfFolder;
    dialogs->AnswerPath(pdfFolder.path());
    Click(Named<QToolButton>(exam, "spbSavePDF"));
    const QStringList pdfs = QDir(pdfFolder.path()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1) << dialogs->LastText().toStdString();
    // The printed figures are the page's, in the settings' mark.
    const QString report = PdfText(QDir(pdfFolder.path()).filePath(pdfs.first()));
    for (const QString& figure : {shown.TotalArea, shown.SD, shown.AvgSize})
        EXPECT_TRUE(report.contains(figure)) << figure.toStdString() << " in\n" << report.toStdString();
    Click(Named<QToolButton>(exam, "SpbSair"));
    ASSERT_TRUE(WaitUntil([&] { return exam.isNull(); }, 5000));
    EXPECT_EQ(instrument.Received(opening.size() + 1).value(opening.size()), QStringLiteral("S000"));
    launcher->close();
    ASSERT_TRUE(WaitUntil([&] { return !main.IsFormOpen(QStringLiteral("frmExaminationManager")); }));

    // The browser: the patient found by name, the examination opened for review.
    Named<QAction>(&main, "mnuReverExame")->trigger();
    auto* browser = ChildWindow<TfrmViewExmManager>(main);
    ASSERT_NE(browser, nullptr);
    browser->lbl_Exm_FiltroClick();
    Named<QLineEdit>(browser, "Edt_MVExm_Patient")->setText(QStringLiteral("graças"));
    auto* examinations = Named<TListGrid>(browser, "Dbg_MVExm_ExameList");
    ASSERT_TRUE(WaitUntil([&] { return examinations->model()->rowCount() == 1; }));
    browser->Dbg_MVExm_ExameListDblClick();
    ASSERT_EQ(browser->ExaminationWindows().size(), 1) << dialogs->LastText().toStdString();
    TfrmExamination* review = browser->ExaminationWindows().first();
    ASSERT_TRUE(WaitUntil([&] { return review->Started(); }, 5000));
    auto* reviewed = review->findChild<TResultsPage*>();
    ASSERT_NE(reviewed, nullptr);

    // What the review shows is what was saved: figures as the page showed them, texts and pictures.
    const TResultsSummary again = reviewed->ShownSummary();
    const std::pair<const char*, QString TResultsSummary::*> fields[] = {
        {"TotalCells", &TResultsSummary::TotalCells}, {"TotalArea", &TResultsSummary::TotalArea},
        {"Density", &TResultsSummary::Density},       {"SD", &TResultsSummary::SD},
        {"MinSize", &TResultsSummary::MinSize},       {"AvgSize", &TResultsSummary::AvgSize},
        {"MaxSize", &TResultsSummary::MaxSize},       {"HexCells", &TResultsSummary::HexCells},
        {"CV", &TResultsSummary::CV},                 {"ImgsQttyUsed", &TResultsSummary::ImgsQttyUsed}};
    for (const auto& [name, field] : fields) {
        if (field == &TResultsSummary::TotalArea) // the stored column keeps three decimals of the four shown
            EXPECT_NEAR(NumberFormat::StrToFloat(again.*field), NumberFormat::StrToFloat(shown.*field), 0.0005) << name;
        else
            EXPECT_EQ(again.*field, shown.*field) << name;
    }
    EXPECT_EQ(again.AvgPaq.toInt(), shown.AvgPaq.toInt()); // the review shows the stored number unpadded
    EXPECT_EQ(reviewed->memDiag->toPlainText().trimmed(), QStringLiteral("Endotélio com densidade normal para a idade"));
    EXPECT_FALSE(reviewed->CroppedPicture().isNull());
    EXPECT_EQ(reviewed->CroppedPicture().convertToFormat(QImage::Format_RGB888),
              cropped.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(reviewed->ProcessedPicture().convertToFormat(QImage::Format_RGB888),
              processed.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(review->Session().Exam().ID, saved.ID);
    review->close();

    // "Exportar lista": the examination's row of the CSV table, its decimals in the settings' mark.
    QTemporaryDir exportFolder;
    const QString csv = exportFolder.filePath(QStringLiteral("exames.csv"));
    dialogs->Clear();
    dialogs->AnswerPath(csv);
    Click(Named<QToolButton>(browser, "Btn_MVExm_Export"));
    EXPECT_EQ(dialogs->LastText(), QStringLiteral("1 exame(s) exportado(s) para\n") + csv);
    QStringList titles;
    const QStringList row = CsvRow(csv, saved.ID, &titles);
    ASSERT_EQ(row.size(), titles.size()) << titles.join(u';').toStdString();
    const QString area = row.value(titles.indexOf(QStringLiteral("Área analisada (mm²)")));
    EXPECT_TRUE(InMark(area, mark)) << area.toStdString();
    EXPECT_NEAR(NumberFormat::StrToFloat(area), NumberFormat::StrToFloat(shown.TotalArea), 0.0005);
    const QString meanArea = row.value(titles.indexOf(QStringLiteral("Área média (µm²)")));
    EXPECT_TRUE(InMark(meanArea, mark)) << meanArea.toStdString();
    EXPECT_NEAR(NumberFormat::StrToFloat(meanArea), NumberFormat::StrToFloat(shown.AvgSize), 0.005);

    // "Evolução do endotélio": the examination's row, with its density and the precision in the mark.
    Click(Named<QToolButton>(browser, "Btn_MVExm_Evolucao"));
    auto* followUp = ChildWindow<TfrmFollowUp>(main);
    ASSERT_NE(followUp, nullptr) << dialogs->LastText().toStdString();
    QTableWidget* eyeTable = nullptr;
    for (auto* table : followUp->findChildren<QTableWidget*>())
        if (table->rowCount() == 1)
            eyeTable = table;
    ASSERT_NE(eyeTable, nullptr);
    EXPECT_EQ(eyeTable->item(0, 0)->text(), saved.Data);
    EXPECT_EQ(eyeTable->item(0, 2)->text(), shown.Density);
    const QString precision = eyeTable->item(0, 3)->text();
    ASSERT_TRUE(precision.startsWith(QStringLiteral("±"))) << precision.toStdString();
    EXPECT_TRUE(InMark(precision.mid(1), mark)) << precision.toStdString();
    followUp->close();

    // The examination's pictures live beside the program; this test leaves none behind.
    QDir(QFileInfo(saved.ImgCropOrig).absolutePath()).removeRecursively();
}

TEST(Journey, RegisterCaptureAnalyseEditSaveReportAndReview)
{
    // As the workstation starts: Qt's own texts in Portuguese and pt_BR the default locale.
    ASSERT_EQ(QtTranslations::Install(), QString());
    for (const QChar mark : {QChar(u','), QChar(u'.')}) {
        SCOPED_TRACE(std::string("decimal mark ") + mark.toLatin1());
        TDecimalSeparatorScope separator;
        WalkTheJourney(mark);
        if (HasFatalFailure())
            break;
    }
    QtTranslations::Remove();
}

} // namespace

namespace {

// Ended by the system (a logout, a shutdown) in the middle of an examination: nothing is asked, the examination
// window stops the instrument and keeps its frames, every window closes, and the next start offers to reopen
// the examination, which comes back with its frames.
TEST(Journey, HardeningTwoAnExaminationEndedByTheSystemIsOfferedAtTheNextStart)
{
    TScriptedDialogsScope dialogs;
    TTestDatabase database;
    database.Execute({QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Helena Prado', '54321')"),
                      QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_NASCIMENTO) "
                                     "values (777, 'JOÃO DAS GRAÇAS', '1960-06-15')")});
    TLinkFolder links;
    const QString tty = links.Path(links.UniqueName() + QStringLiteral(".tty"));
    TInstrumentSim instrument(tty);
    ASSERT_TRUE(instrument.Started());
    const QString settings = SettingsOnInstrument(database, tty);
    ASSERT_FALSE(settings.isEmpty());
    for (const QString& folder : ExamRecovery::Pending(DataRoot::Path()))
        ExamRecovery::Discard(folder);

    {
        TDataModule1 module;
        TfrmMain main(module, settings);
        InstallRecordOpeners(main, module);
        QSignalSpy started(&main, &TfrmMain::StartupFinished);
        main.show();
        ASSERT_TRUE(started.wait(10000));
        Named<QAction>(&main, "mnuNovoExame")->trigger();
        auto* launcher = ChildWindow<TfrmExaminationManager>(main);
        ASSERT_NE(launcher, nullptr);
        auto* patientList = Named<TListGrid>(launcher, "dbgPatients");
        ASSERT_TRUE(WaitUntil([&] { return patientList->model()->rowCount() == 1; }));
        Named<QComboBox>(launcher, "Cbb_Exm_SelDoc")->setCurrentIndex(0);
        launcher->spb_doc_StartExaminationClick();
        QPointer<TfrmExamination> exam = launcher->ExaminationWindow();
        ASSERT_NE(exam, nullptr) << dialogs->LastText().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return exam->Started(); }, 10000));
        ASSERT_TRUE(instrument.Control(QStringLiteral("click")));
        ASSERT_TRUE(WaitUntil([&] { return exam->Session().FrameBuffer().FrameCount() == 1; }, 10000));
        const int received = instrument.Received(100).size();

        dialogs->Clear();
        TScriptedDialogsScope during; // the termination puts its own dialogs in place; this one is put back after
        main.CloseForTermination();
        EXPECT_TRUE(WaitUntil([&] { return exam.isNull(); }, 5000)) << "the examination window closed";
        EXPECT_FALSE(main.isVisible());
        EXPECT_TRUE(dialogs->Shown().isEmpty()) << dialogs->LastText().toStdString();
        EXPECT_EQ(instrument.Received(received + 1).value(received), QStringLiteral("S000"));
    }
    ASSERT_EQ(ExamRecovery::Pending(DataRoot::Path()).size(), 1);

    TDataModule1 module;
    TfrmMain main(module, settings);
    InstallRecordOpeners(main, module);
    QSignalSpy started(&main, &TfrmMain::StartupFinished);
    dialogs->Clear();
    dialogs->Answer(true);
    main.show();
    ASSERT_TRUE(started.wait(10000));
    ASSERT_FALSE(dialogs->Shown().isEmpty());
    EXPECT_TRUE(dialogs->Shown().first().text.startsWith(QStringLiteral("Recuperar exame não salvo?")));
    EXPECT_TRUE(dialogs->Shown().first().text.contains(QStringLiteral("JOÃO DAS GRAÇAS")));
    auto* exam = ChildWindow<TfrmExamination>(main);
    ASSERT_NE(exam, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return exam->Session().FrameBuffer().FrameCount() == 1; }, 10000));
    dialogs->Answer(true); // discarded: nothing is kept any longer
    exam->close();
    EXPECT_TRUE(ExamRecovery::Pending(DataRoot::Path()).isEmpty());
}

} // namespace
