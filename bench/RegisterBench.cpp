// The patient register on a clinic-sized database: opening the window, and the refresh each keystroke or
// check box causes, through the window itself (list statement, count, first rows into the grid and the
// current row into the form). The database is the one POLYCYTE_BENCH_DB names (made with polycyte-dbtool
// seed); without it these benchmarks are skipped.
#include "BenchDatabase.h"
#include "Dialogs.h"
#include "ListGrid.h"
#include "RecordingShell.h"
#include "UBIniSettings.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "UfrmPatientManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <limits>
#include <memory>

namespace {

// An open register, filter ON, as the operator leaves it to search.
struct TOpenRegister {
    TRecordingShell shell;
    std::unique_ptr<TfrmPatientManager> window;
    TListGrid* grid = nullptr;
    QLabel* count = nullptr;

    explicit TOpenRegister(TDataModule1& module) : window(std::make_unique<TfrmPatientManager>(module, shell))
    {
        window->resize(1400, 900);
        window->show();
        grid = window->findChild<TListGrid*>(QStringLiteral("DbgPatientManager"));
        count = window->findChild<QLabel*>(QStringLiteral("lbl_PAC_Info_List"));
    }
    template <typename T>
    T* Find(const char* name)
    {
        return window->findChild<T*>(QString::fromUtf8(name));
    }
};

void Register_Patients_Open(benchmark::State& state)
{
    TDataModule1* module = BenchDatabaseOrSkip(state);
    if (!module)
        return;
    int rows = 0;
    for (auto _ : state) {
        TOpenRegister open(*module);
        rows = open.grid->RowCount();
        benchmark::DoNotOptimize(open.count->text());
    }
    state.counters["fetched"] = rows;
}

// Each iteration is one keystroke in the "Nome" box: the text alternates between two prefixes of a search.
void RunKeystrokes(benchmark::State& state, const QString& shorter, const QString& longer)
{
    TDataModule1* module = BenchDatabaseOrSkip(state);
    if (!module)
        return;
    TOpenRegister open(*module);
    open.window->SetFilterOn(true);
    QLineEdit* name = open.Find<QLineEdit>("Edt_PAC_FNome");
    bool flip = false;
    for (auto _ : state) {
        name->setText(flip ? shorter : longer);
        flip = !flip;
    }
    state.counters["rows"] = open.count->text().section(QLatin1Char(' '), 0, 0).toInt();
}

void Register_Patients_NameKeystroke_OneWord(benchmark::State& state)
{
    RunKeystrokes(state, QStringLiteral("mari"), QStringLiteral("maria"));
}

void Register_Patients_NameKeystroke_TwoWords(benchmark::State& state)
{
    RunKeystrokes(state, QStringLiteral("maria sil"), QStringLiteral("maria silv"));
}

// A status check box keeps the position: the refresh re-reads the list and finds the same row number again.
void Register_Patients_StatusBox(benchmark::State& state)
{
    TDataModule1* module = BenchDatabaseOrSkip(state);
    if (!module)
        return;
    TOpenRegister open(*module);
    open.window->SetFilterOn(true);
    open.grid->MakeCurrent(40);
    QCheckBox* inactive = open.Find<QCheckBox>("Chk_PAC_Inativo");
    for (auto _ : state)
        inactive->click();
    state.counters["rows"] = open.count->text().section(QLatin1Char(' '), 0, 0).toInt();
}

// After saving a new patient the list is re-read in id order and its last row made current: the grid then
// fetches every row of the list.
void Register_Patients_LastRowInIdOrder(benchmark::State& state)
{
    TDataModule1* module = BenchDatabaseOrSkip(state);
    if (!module)
        return;
    TOpenRegister open(*module);
    for (auto _ : state) {
        open.window->AtualizaListaPaciente(QStringLiteral("-PAC_ID"), false);
        open.grid->MakeCurrent(std::numeric_limits<int>::max());
    }
    state.counters["rows"] = open.grid->RowCount();
}

} // namespace

BENCHMARK(Register_Patients_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(Register_Patients_NameKeystroke_OneWord)->Unit(benchmark::kMillisecond);
BENCHMARK(Register_Patients_NameKeystroke_TwoWords)->Unit(benchmark::kMillisecond);
BENCHMARK(Register_Patients_StatusBox)->Unit(benchmark::kMillisecond);
BENCHMARK(Register_Patients_LastRowInIdOrder)->Unit(benchmark::kMillisecond)->Iterations(2);

namespace {
// The same keystrokes through the access layer alone, to tell the statement's share from the window's.
void Register_Patients_ListOnly_OneWord(benchmark::State& state)
{
    TDataModule1* module = BenchDatabaseOrSkip(state);
    if (!module)
        return;
    TBDPolycyte access(*module);
    bool flip = false;
    int rows = 0;
    for (auto _ : state) {
        rows = access.ListPatients(flip ? QStringLiteral("mari") : QStringLiteral("maria"), 1, 0, QString(), -1,
                                   QString(), QString(), QString(), QString(), 0);
        flip = !flip;
    }
    state.counters["rows"] = rows;
}
} // namespace
BENCHMARK(Register_Patients_ListOnly_OneWord)->Unit(benchmark::kMillisecond);
