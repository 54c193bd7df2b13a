// The new-examination launcher, the examination browser and the review of a stored examination on a
// clinic-sized database, through the windows themselves: opening, a keystroke in the search boxes, a doctor
// change, the "Todos..." doctor (its rows, then its count) and "Hoje" in the browser, and loading plus showing one
// stored examination. Skipped without POLYCYTE_BENCH_DB.
#include "BenchDatabase.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "UBViewExmManager.h"
#include "UDExamination.h"
#include "UfrmDataModule.h"
#include "UfrmExaminationManager.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// An examination window built on the given module and a recording shell, sized and shown as the
// operator would see it.
template <typename TWindow>
struct TOpenWindow {
    // Declared before window, so the shell is built first and destroyed last, outliving the window
    // that is given it.
    TRecordingShell shell;
    std::unique_ptr<TWindow> window;

    explicit TOpenWindow(TDataModule1& module) : window(std::make_unique<TWindow>(module, shell))
    {
        window->resize(1400, 900);
        window->show();
    }
    // The first child of type T with that object name, or null; the template keyword is needed
    // because window's type depends on TWindow.
    template <typename T>
    T* Find(const char* name)
    {
        return window->template findChild<T*>(QString::fromUtf8(name));
    }
};

// Runs body with the bench database, or skips the benchmark without one.
template <typename TBody>
void WithDatabase(benchmark::State& state, TBody body)
{
    // BenchDatabaseOrSkip has already skipped the benchmark when this is null.
    TDataModule1* module = BenchDatabaseOrSkip(state);
    if (!module)
        return;
    // Held for the whole body, so any dialog the windows raise is scripted rather than shown.
    TScriptedDialogsScope dialogs;
    body(*module);
}

// The number the label's text starts with: "1234 pacientes" gives 1234, an empty text or one
// without a leading number gives 0.
int CountIn(QLabel* label) { return label->text().section(QLatin1Char(' '), 0, 0).toInt(); }

void Launcher_Open(benchmark::State& state)
{
    // Each iteration builds, shows and destroys a whole window, so construction and teardown are
    // both timed.
    WithDatabase(state, [&](TDataModule1& module) {
        for (auto _ : state) {
            TOpenWindow<TfrmExaminationManager> open(module);
            benchmark::DoNotOptimize(open.window->SelectedPatientID());
        }
    });
}

void Launcher_SearchKeystroke(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        TOpenWindow<TfrmExaminationManager> open(module);
        QLineEdit* search = open.Find<QLineEdit>("Edt_ExmPatFilter");
        // Alternating "maria" and "mari" makes every iteration a real change of the text,
        // narrowing then widening the filter.
        bool flip = false;
        for (auto _ : state) {
            search->setText(flip ? QStringLiteral("mari") : QStringLiteral("maria"));
            flip = !flip;
        }
        // Read once after the loop, so it counts the rows of whichever text was typed last.
        state.counters["rows"] = CountIn(open.Find<QLabel>("lbl_exm_listpat"));
    });
}

void Launcher_DoctorChange(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        TOpenWindow<TfrmExaminationManager> open(module);
        QComboBox* doctors = open.Find<QComboBox>("Cbb_Exm_SelDoc");
        // The toggle below needs items 0 and 1.
        if (doctors->count() < 2) {
            state.SkipWithError("fewer than two active doctors");
            return;
        }
        int item = 0;
        // item goes 1, 0, 1, ..., so every call changes the selection.
        for (auto _ : state)
            doctors->setCurrentIndex(item = 1 - item);
        state.counters["rows"] = CountIn(open.Find<QLabel>("lbl_exm_listpat"));
    });
}

void Browser_Open(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        for (auto _ : state) {
            TOpenWindow<TfrmViewExmManager> open(module);
            benchmark::DoNotOptimize(open.Find<QLabel>("Lbl_MVExm_PatientTotal")->text());
        }
    });
}

// "Todos...": every active patient with an examination, by name, until the first rows are shown (their count
// follows: Browser/AllDoctorsCounted).
void Browser_AllDoctors(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        TOpenWindow<TfrmViewExmManager> open(module);
        // Each iteration refilters with an empty name, timed until the call returns.
        for (auto _ : state)
            open.window->FiltraPacientes(QString(), false);
    });
}

// "Todos..." until its count is shown, the count made a range of patients at a time between events; the
// longest the window waits for one range is the longest it cannot answer the operator.
void Browser_AllDoctorsCounted(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        TOpenWindow<TfrmViewExmManager> open(module);
        QLabel* total = open.Find<QLabel>("Lbl_MVExm_PatientTotal");
        // Kept across all iterations: the worst single pass of the event loop over the whole
        // benchmark.
        double longestHoldMs = 0;
        int rows = 0;
        for (auto _ : state) {
            open.window->FiltraPacientes(QString(), false);
            // The label reads 0 until the count arrives; each processEvents pass is timed on its
            // own.
            while (CountIn(total) == 0) {
                QElapsedTimer hold;
                hold.start();
                QCoreApplication::processEvents();
                longestHoldMs = std::max(longestHoldMs, hold.nsecsElapsed() / 1e6);
            }
            // Untimed: the count is kept, then the label is cleared so the next iteration's wait
            // starts again from 0.
            state.PauseTiming();
            rows = CountIn(total);
            total->clear();
            state.ResumeTiming();
        }
        state.counters["rows"] = rows;
        state.counters["longest_hold_ms"] = longestHoldMs;
    });
}

void Browser_DoctorChange(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        TOpenWindow<TfrmViewExmManager> open(module);
        QComboBox* doctors = open.Find<QComboBox>("Cbb_MVExm_Doctor");
        // The toggle below uses items 1 and 2, so three items are needed.
        if (doctors->count() < 3) {
            state.SkipWithError("fewer than two active doctors");
            return;
        }
        int item = 1;
        for (auto _ : state)
            doctors->setCurrentIndex(item = 3 - item);
        state.counters["rows"] = CountIn(open.Find<QLabel>("Lbl_MVExm_PatientTotal"));
    });
}

void Browser_SearchKeystroke(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        TOpenWindow<TfrmViewExmManager> open(module);
        // The filter label's click runs once, before the search box is used, as the operator's
        // would.
        open.window->lbl_Exm_FiltroClick();
        QLineEdit* search = open.Find<QLineEdit>("Edt_MVExm_Patient");
        bool flip = false;
        for (auto _ : state) {
            search->setText(flip ? QStringLiteral("mari") : QStringLiteral("maria"));
            flip = !flip;
        }
        state.counters["rows"] = CountIn(open.Find<QLabel>("Lbl_MVExm_PatientTotal"));
    });
}

void Browser_Today(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        TOpenWindow<TfrmViewExmManager> open(module);
        open.window->lbl_Exm_FiltroClick();
        // "Hoje" is chosen once; each iteration refilters with it in effect.
        open.window->Rdb_MVExm_HojeClick();
        for (auto _ : state)
            open.window->FiltraPacientes(QString(), false);
        state.counters["rows"] = CountIn(open.Find<QLabel>("Lbl_MVExm_PatientTotal"));
    });
}

// The id of an examination in the middle of the stored ones.
std::int32_t SomeExamination(TDataModule1& module)
{
    // The module's shared query: cleared before use and closed after, so other code can reuse it.
    TQuery& query = module.IBQuery;
    query.Clear();
    // Integer halving: a largest id of 10000 gives 5000. That id need not exist; an empty table
    // gives a null that toInt reads as 0.
    query.SQL = {QStringLiteral("select max(EXM_ID) / 2 as EXM_ID from EXAME")};
    module.Open(query);
    const std::int32_t id = query.FieldByName(QStringLiteral("EXM_ID")).toInt();
    query.Close();
    return id;
}

void StoredExam_Load(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        const std::int32_t id = SomeExamination(module);
        // One loader serves every iteration; each gets a fresh TExame.
        TDExamination loader(module);
        for (auto _ : state) {
            TExame exam;
            // A false return skips the benchmark with this message.
            if (!loader.LoadExamination(id, exam))
                state.SkipWithError("no examination stored");
            benchmark::DoNotOptimize(exam.Figures.CellCount);
        }
    });
}

// Loading one stored examination and showing it in a review window until it is filled (its pictures are not
// on this machine: the views stay empty).
void StoredExam_LoadAndShow(benchmark::State& state)
{
    WithDatabase(state, [&](TDataModule1& module) {
        const std::int32_t id = SomeExamination(module);
        TRecordingShell shell;
        for (auto _ : state) {
            TExame exam;
            // The load is part of the timed work here, its result unchecked before the window is
            // built from the examination's fields.
            TDExamination(module).LoadExamination(id, exam);
            auto window =
                std::make_unique<TfrmExamination>(shell, module, exam.MedicoID, exam.MedicoNome, exam.MedicoCRM,
                                                  exam.PacienteID, true, true, true, id, exam);
            window->show();
            // Events are processed until the window reports it has started, so the timing covers
            // filling it; the window is destroyed inside the timed iteration.
            while (!window->Started())
                QCoreApplication::processEvents();
        }
    });
}

} // namespace

// Each benchmark is registered under its window's group name and reported in milliseconds.
BENCHMARK(Launcher_Open)->Name("Launcher/Open")->Unit(benchmark::kMillisecond);
BENCHMARK(Launcher_SearchKeystroke)->Name("Launcher/SearchKeystroke")->Unit(benchmark::kMillisecond);
BENCHMARK(Launcher_DoctorChange)->Name("Launcher/DoctorChange")->Unit(benchmark::kMillisecond);
BENCHMARK(Browser_Open)->Name("Browser/Open")->Unit(benchmark::kMillisecond);
BENCHMARK(Browser_AllDoctors)->Name("Browser/AllDoctors")->Unit(benchmark::kMillisecond);
BENCHMARK(Browser_AllDoctorsCounted)->Name("Browser/AllDoctorsCounted")->Unit(benchmark::kMillisecond);
BENCHMARK(Browser_DoctorChange)->Name("Browser/DoctorChange")->Unit(benchmark::kMillisecond);
BENCHMARK(Browser_SearchKeystroke)->Name("Browser/SearchKeystroke")->Unit(benchmark::kMillisecond);
BENCHMARK(Browser_Today)->Name("Browser/Today")->Unit(benchmark::kMillisecond);
BENCHMARK(StoredExam_Load)->Name("StoredExam/Load")->Unit(benchmark::kMillisecond);
BENCHMARK(StoredExam_LoadAndShow)->Name("StoredExam/LoadAndShow")->Unit(benchmark::kMillisecond);
