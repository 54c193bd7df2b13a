// The results page filled by "Gerar relatório", the report's content painted into a PDF file, and the save
// of one examination with its three bitmaps on the local server, beside the program and in a shared image root
// (a new database in a temporary folder, on the connection of the polycyte.ini beside the program; skipped
// without it).
#include "ExamSaving.h"
#include "ExamSession.h"
#include "AnalysisDriver.h"
#include "AnalysisOverlay.h"
#include "BenchDatabase.h"
#include "ExaminationStore.h"
#include "ReportContent.h"
#include "ReportPainter.h"
#include "ResultsPage.h"
#include "ScriptedDialogs.h"
#include "SynthEndothelium.h"
#include "UBFrameBuffer.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr double kPixelToMM = 0.0017;

// One synthetic frame analysed and drawn, chosen for the report, as the editing page leaves it.
struct TAnalysedExam {
    TBFrameBuffer buffer;
    TExamResults results;

    TAnalysedExam()
    {
        const TSynthFrame synth = GenerateEndothelium(TSynthParams{});
        QImage grey(synth.Width, synth.Height, QImage::Format_Grayscale8);
        for (int y = 0; y < synth.Height; ++y)
            std::copy_n(synth.Grey.data() + y * synth.Width, synth.Width, grey.scanLine(y));
        buffer.AddFrame(grey.convertToFormat(QImage::Format_RGB888), {}, -3.0, {}, {}, 100, 0);
        SelectRegionAndAnalyse(buffer, 0, 230, 60, 410, 420, kPixelToMM);
        TAnalysisOverlay overlay;
        overlay.Redraw(buffer, 0, TOverlayMode::AfterSelection, {}, kPixelToMM);
        results = buffer.ComputeExamResults(0.5);
    }
};

// The record of the analysed examination as the save stores it.
TExame Record(const TAnalysedExam& exam)
{
    TExame record;
    record.Prontuario = 4321;
    record.Data = QStringLiteral("10/03/2026");
    record.Hora = QStringLiteral("16:05:00");
    record.MedicoNome = QStringLiteral("Ana Souza");
    record.MedicoCRM = QStringLiteral("54321");
    FillExamFromResults(record, ResultsAsStored(exam.results));
    record.Diagnostico = QStringLiteral("Endotélio dentro da normalidade para a idade.\n");
    return record;
}

TReportSources Sources(const TAnalysedExam& exam)
{
    TReportSources s;
    s.Exam = Record(exam);
    s.Patient.Name = QStringLiteral("Maria da Silva");
    s.Patient.BirthDate = QDate(1980, 6, 15);
    s.ClinicName = QStringLiteral("Clínica Visão Clara");
    s.Cropped = exam.buffer.Frame(0).CropImage;
    s.Processed = exam.buffer.Frame(0).ProcessedImage;
    s.PrintedAt = QDateTime::currentDateTime();
    return s;
}

void BM_ResultsPageFill(benchmark::State& state)
{
    const TAnalysedExam exam;
    TResultsPage page;
    page.resize(1400, 800);
    page.show();
    const TFrameRecord& frame = exam.buffer.Frame(0);
    const TExame record = Record(exam);
    for (auto _ : state) {
        page.ShowRecord(record, 45, frame.CropImage, frame.ProcessedImage);
        QCoreApplication::processEvents(); // the charts lay themselves out
        // What the charts let go of is deleted as the window's event loop would delete it; without a loop it
        // would pile up and slow every later fill.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_ResultsPageFill)->Unit(benchmark::kMillisecond);

void BM_ReportToPdf(benchmark::State& state)
{
    const TAnalysedExam exam;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("relatorio.pdf"));
    const TReportSources sources = Sources(exam);
    for (auto _ : state) {
        const TReportBuild build = FillReport(sources);
        if (!WriteReportPdf(build.Content, path).isEmpty())
            state.SkipWithError("the PDF could not be written");
    }
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond);

// Saves one examination per iteration into a new database, its pictures beside the program or, with a shared
// root, in a folder standing for the share every workstation mounts.
void SaveExaminations(benchmark::State& state, bool sharedRoot)
{
    const TBenchDatabase database;
    if (!database.Error.empty()) {
        state.SkipWithError(database.Error.c_str());
        return;
    }
    TDataModule1& module = *database.Module;
    const QTemporaryDir& folder = database.Folder;
    const QString program = folder.filePath(QStringLiteral("bin"));
    QDir().mkpath(program + QStringLiteral("/Database"));
    const TAnalysedExam exam;
    TScriptedDialogsScope quiet;
    const QString share = folder.filePath(QStringLiteral("share/polycyte"));
    if (sharedRoot)
        QDir().mkpath(share);
    TExaminationStore store(module, program, sharedRoot ? share : QString());
    for (auto _ : state) {
        TExame record;
        record.MedicoID = 1;
        record.PacienteID = 1;
        record.Figures = exam.results.Figures;
        record.TotalIMG = exam.results.FrameCount;
        if (!store.SaveExamination(record, PicturesOf(exam.buffer)))
            state.SkipWithError(store.LastError().toStdString().c_str());
        module.Commit();
    }
}
// What "Salvar" does as a whole: the store, the commit and the stored record read back for the page.
void BM_FinishExamination(benchmark::State& state)
{
    const TBenchDatabase database({QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '54321')"),
                                   QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (4321, 'Maria')")});
    if (!database.Error.empty()) {
        state.SkipWithError(database.Error.c_str());
        return;
    }
    TDataModule1& module = *database.Module;
    const QTemporaryDir& folder = database.Folder;
    const QString program = folder.filePath(QStringLiteral("bin"));
    QDir().mkpath(program + QStringLiteral("/Database"));
    TAnalysedExam exam;
    TScriptedDialogsScope quiet;
    TExamInputs inputs;
    inputs.DoctorId = 1;
    inputs.PatientId = 1;
    for (auto _ : state) {
        state.PauseTiming();
        TExamSession session(inputs);
        TBFrameBuffer& buffer = session.FrameBuffer();
        buffer.AddFrame(exam.buffer.Frame(0).Image, {}, -3.0, {}, exam.buffer.GetRegion(0), 100, 0);
        buffer.Frame(0).CropImage = exam.buffer.Frame(0).CropImage;
        buffer.Frame(0).ProcessedImage = exam.buffer.Frame(0).ProcessedImage;
        buffer.Frame(0).Figures = exam.buffer.Frame(0).Figures;
        buffer.SetUseInReport(0, true);
        session.SetReportFrame(0);
        session.KeepResults(ResultsAsStored(exam.results));
        state.ResumeTiming();
        if (!SaveExamination(session, module, QStringLiteral("Córnea clara"), QString(), program, QString()))
            state.SkipWithError("the examination was not saved");
    }
}
BENCHMARK(BM_FinishExamination)->Unit(benchmark::kMillisecond);

void BM_SaveExamination(benchmark::State& state) { SaveExaminations(state, false); }
BENCHMARK(BM_SaveExamination)->Unit(benchmark::kMillisecond);

void BM_SaveExaminationToSharedRoot(benchmark::State& state) { SaveExaminations(state, true); }
BENCHMARK(BM_SaveExaminationToSharedRoot)->Unit(benchmark::kMillisecond);

} // namespace
