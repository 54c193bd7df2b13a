// The clinic-sized database the window benchmarks run on: the one POLYCYTE_BENCH_DB names (made with
// polycyte-dbtool seed), connected once for every benchmark.
#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace benchmark {
class State;
}
class TDataModule1;

// The data module on the bench database with its transaction started; null, with the reason in why, when there
// is no database.
TDataModule1* BenchDatabase(std::string& why);

// The same for a benchmark: null after skipping it, with the reason, when there is no bench database.
TDataModule1* BenchDatabaseOrSkip(benchmark::State& state);

// A new database in a folder of its own (which the database server may write into), connected, with the
// statements run in its transaction; Error says why when it could not be made.
struct TBenchDatabase {
    QTemporaryDir Folder;
    std::unique_ptr<TDataModule1> Module;
    std::string Error;

    explicit TBenchDatabase(const QStringList& statements = {});
    ~TBenchDatabase();
};
