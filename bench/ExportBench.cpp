// The examination list as data at clinic scale: every examination of the browser's whole patient list ("Todos"
// the doctors, every status) written as CSV and as JSON into a file. Skipped without POLYCYTE_BENCH_DB.
#include "BenchDatabase.h"
#include "ExaminationExport.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void Export_WholeList(benchmark::State& state, TExportFormat format)
{
    TDataModule1* module = BenchDatabaseOrSkip(state);
    if (!module)
        return;
    TBDPolycyte access(*module);
    access.ListPatients(QString(), 2, 0, QString(), 0, QString(), QString(), QString(), QString(), 0);
    const TExportSelection selection{access.LastPatientSQL, access.LastPatientParameters, 0};
    QTemporaryDir folder;
    const QString path = folder.filePath(format == TExportFormat::Csv ? "exames.csv" : "exames.json");
    int written = 0;
    for (auto _ : state)
        written = ExaminationExport::WriteFile(*module, selection, format, path).Written;
    state.counters["examinations"] = written;
    state.counters["examinations/s"] = benchmark::Counter(written, benchmark::Counter::kIsIterationInvariantRate);
}

void Export_Csv(benchmark::State& state) { Export_WholeList(state, TExportFormat::Csv); }
void Export_Json(benchmark::State& state) { Export_WholeList(state, TExportFormat::Json); }

} // namespace

BENCHMARK(Export_Csv)->Name("Export/csv_whole_list")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Export_Json)->Name("Export/json_whole_list")->Unit(benchmark::kSecond)->Iterations(1);
