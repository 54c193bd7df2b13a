// The list operations of the registers on a clinic-sized database: each runs on every keystroke in a search
// box, so it must come back within a grid's refresh. The database is the one POLYCYTE_BENCH_DB names (made
// with polycyte-dbtool seed); without it these benchmarks are skipped.
#include "Dialogs.h"
#include "UBIniSettings.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct TClinic {
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<TBDPolycyte> access;
    int doctorID = 0;
    int patientID = 0;
};

// Connects once for all the list benchmarks; null when no database is named.
TClinic* Clinic()
{
    static std::unique_ptr<TClinic> clinic = []() -> std::unique_ptr<TClinic> {
        const QString path = qEnvironmentVariable("POLYCYTE_BENCH_DB");
        if (path.isEmpty())
            return nullptr;
        auto result = std::make_unique<TClinic>();
        result->module = std::make_unique<TDataModule1>();
        result->module->ConnectDatabase(path, TBIniSettings::ReadDatabaseConnection(DefaultSettingsFile()));
        result->module->StartTransaction();
        result->access = std::make_unique<TBDPolycyte>(*result->module);
        // A doctor and a patient with examinations, to list by.
        TQuery& query = result->module->qryOperation;
        query.SQL = QStringList{QStringLiteral("select first 1 EXM_MEDICO, EXM_PACIENTE from EXAME order by EXM_ID")};
        result->module->Open(query);
        result->doctorID = query.FieldByName(QStringLiteral("EXM_MEDICO")).toInt();
        result->patientID = query.FieldByName(QStringLiteral("EXM_PACIENTE")).toInt();
        return result;
    }();
    return clinic.get();
}

template <typename List>
void RunList(benchmark::State& state, List list)
{
    TClinic* clinic = Clinic();
    if (!clinic) {
        state.SkipWithError("POLYCYTE_BENCH_DB is not set");
        return;
    }
    int rows = 0;
    for (auto _ : state)
        rows = list(*clinic);
    state.counters["rows"] = rows;
}

void List_Patients_NoFilter(benchmark::State& state)
{
    RunList(state, [](TClinic& c) {
        return c.access->ListPatients(QString(), 1, 0, QString(), -1, QString(), QString(), QString(), QString(), 0);
    });
}

void List_Patients_TwoWordName(benchmark::State& state)
{
    RunList(state, [](TClinic& c) {
        return c.access->ListPatients(QStringLiteral("maria silva"), 1, 0, QString(), -1, QString(), QString(),
                                      QString(), QString(), 0);
    });
}

void List_Patients_CpfFragment(benchmark::State& state)
{
    RunList(state, [](TClinic& c) {
        return c.access->ListPatients(QString(), 1, 0, QStringLiteral("1234"), -1, QString(), QString(), QString(),
                                      QString(), 0);
    });
}

void List_Patients_Doctor(benchmark::State& state)
{
    RunList(state, [](TClinic& c) {
        return c.access->ListPatients(QString(), 1, 0, QString(), c.doctorID, QString(), QString(), QString(),
                                      QString(), 0);
    });
}

void List_Examinations_OnePatient(benchmark::State& state)
{
    RunList(state,
            [](TClinic& c) { return c.access->ListExaminations(c.patientID, 0, QString(), QString(), QString()); });
}

} // namespace

BENCHMARK(List_Patients_NoFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(List_Patients_TwoWordName)->Unit(benchmark::kMillisecond);
BENCHMARK(List_Patients_CpfFragment)->Unit(benchmark::kMillisecond);
BENCHMARK(List_Patients_Doctor)->Unit(benchmark::kMillisecond);
BENCHMARK(List_Examinations_OnePatient)->Unit(benchmark::kMillisecond);
