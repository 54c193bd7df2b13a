/*
 * Gives the benchmarks their databases in two ways: a shared data module on the database that
 * POLYCYTE_BENCH_DB names, made on the first call and kept for the program's whole run, and
 * TBenchDatabase, which creates a new database file in a temporary folder of its own. Both read
 * the connection from the default settings file, connect, and start a transaction before handing
 * the module out. BenchDatabaseOrSkip wraps the shared module for a benchmark, turning its absence
 * into a skip. TBenchDatabase turns any std::exception from creating, connecting or running its
 * statements into its Error text.
 */
#include "BenchDatabase.h"

#include "DatabaseCreator.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <memory>

TDataModule1* BenchDatabase(std::string& why)
{
    // Static so the capture-less initializer below can set it and later calls can still read it.
    static std::string reason;
    // The initializer runs once; every later call returns the same module, or the same null and
    // reason when the variable was unset on the first call.
    static std::unique_ptr<TDataModule1> module = []() -> std::unique_ptr<TDataModule1> {
        const QString path = qEnvironmentVariable("POLYCYTE_BENCH_DB");
        if (path.isEmpty()) {
            reason = "POLYCYTE_BENCH_DB is not set";
            return nullptr;
        }
        auto result = std::make_unique<TDataModule1>();
        result->ConnectDatabase(path, TBIniSettings::ReadDatabaseConnection(DefaultSettingsFile()));
        result->StartTransaction();
        return result;
    }();
    // Copied on every call, so why stays empty whenever a module exists.
    why = reason;
    return module.get();
}

TDataModule1* BenchDatabaseOrSkip(benchmark::State& state)
{
    std::string why;
    TDataModule1* module = BenchDatabase(why);
    if (!module)
        state.SkipWithError(why.c_str());
    return module;
}

// Folder is built first, as members are initialised in declaration order; the six X's become a
// unique suffix. Module exists even when Error is set.
TBenchDatabase::TBenchDatabase(const QStringList& statements)
    : Folder(QDir::tempPath() + QStringLiteral("/polycyte-bench-XXXXXX")), Module(std::make_unique<TDataModule1>())
{
    // Returning here leaves Error set and no database created.
    if (!QFile::exists(DefaultSettingsFile())) {
        Error = "no polycyte.ini beside the program";
        return;
    }
    // The server runs as its own user and creates the file itself.
    QFile::setPermissions(Folder.path(), QFile::permissions(Folder.path()) | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                             QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    const QString path = Folder.filePath(QStringLiteral("Polycyte.FDB"));
    const TDatabaseConnection connection = TBIniSettings::ReadDatabaseConnection(DefaultSettingsFile());
    // The first exception stops the remaining statements; the module keeps whatever connection and
    // transaction it reached.
    try {
        DatabaseCreator::Create(path, connection);
        Module->ConnectDatabase(path, connection);
        Module->StartTransaction();
        for (const QString& statement : statements)
            Module->Execute(statement);
    } catch (const std::exception& error) {
        Error = error.what();
    }
}

// Defined here, where TDataModule1 is complete, since the header only declares it and unique_ptr
// needs the full type to delete it.
TBenchDatabase::~TBenchDatabase() = default;
