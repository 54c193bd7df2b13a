#include "BenchDatabase.h"

#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <memory>

TDataModule1* BenchDatabase(std::string& why)
{
    static std::string reason;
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
