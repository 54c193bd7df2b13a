// The follow-up of a patient with 200 examinations on a clinic-sized database: opening the window until its
// tables and charts are filled, and the reading and computing alone. The seeded database has no patient
// followed that long, so the benchmarks work on a copy of it in a temporary folder, upgraded and given one
// such patient; the database POLYCYTE_BENCH_DB names is left as it is. Skipped without it.
#include "FollowUp.h"
#include "FollowUpStore.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "UBIniSettings.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "UfrmFollowUp.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kExaminations = 200;

struct TFollowUpDatabase {
    QTemporaryDir folder;
    std::unique_ptr<TDataModule1> module;
    std::int32_t patient = 0;
    std::string why;
};

TQuery& Run(TDataModule1& module, const QString& statement)
{
    module.IBQuery.Clear();
    module.IBQuery.SQL = {statement};
    return module.IBQuery;
}

// The copy with one patient examined kExaminations times, alternating eyes, about once a month; made once.
TFollowUpDatabase& FollowUpDatabase()
{
    static TFollowUpDatabase database = [] {
        TFollowUpDatabase made;
        const QString source = qEnvironmentVariable("POLYCYTE_BENCH_DB");
        if (source.isEmpty()) {
            made.why = "POLYCYTE_BENCH_DB is not set";
            return made;
        }
        // The server runs as its own user and opens the copy itself.
        QFile::setPermissions(made.folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::WriteOther | QFileDevice::ExeOther);
        const QString copy = made.folder.filePath(QStringLiteral("FollowUp.FDB"));
        if (!QFile::copy(source, copy)) {
            made.why = "cannot copy the bench database";
            return made;
        }
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                        QFileDevice::WriteOther);
        try {
            made.module = std::make_unique<TDataModule1>();
            made.module->ConnectDatabase(copy, TBIniSettings::ReadDatabaseConnection(DefaultSettingsFile()));
            made.module->StartTransaction();
            TDataModule1& module = *made.module;
            TBDPolycyte(module).UpgradeDatabase();
            TQuery& patient = Run(module, QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, "
                                                         "PAC_NASCIMENTO) values ((select max(PAC_PRONTUARIO) + 1 "
                                                         "from PACIENTE), 'Paciente Acompanhado', '1950-06-15') "
                                                         "returning PAC_ID"));
            module.Open(patient);
            made.patient = patient.FieldByName(QStringLiteral("PAC_ID")).toInt();
            for (int i = 0; i < kExaminations; ++i) {
                TQuery& exam =
                    Run(module, QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, "
                                               "EXM_OLHO, EXM_DENSIDADE, EXM_TOTALCELULAS, EXM_HEXAGONAIS, "
                                               "EXM_COEFVAR, EXM_PAQUIMETRIA, EXM_TOTALIMG) values ((select "
                                               "min(MED_ID) from MEDICO), :patient, :day, '10:00:00', :eye, "
                                               ":density, 180, 100, 0.34, 540, 3)"));
                exam.ParamByName(QStringLiteral("patient"), made.patient);
                exam.ParamByName(QStringLiteral("day"), QDate(2005, 1, 1).addDays(i / 2 * 30));
                exam.ParamByName(QStringLiteral("eye"), i % 2);
                exam.ParamByName(QStringLiteral("density"), 2900 - i * 4);
                module.ExecSQL(exam);
            }
            module.Commit();
        } catch (const std::exception& error) {
            made.why = std::string("cannot prepare the copy: ") + error.what();
            made.module.reset();
        }
        return made;
    }();
    return database;
}

// Opening the window of the patient until it shows both eyes' tables, rates and charts.
void FollowUp_Open200(benchmark::State& state)
{
    TFollowUpDatabase& database = FollowUpDatabase();
    if (!database.module) {
        state.SkipWithError(database.why.c_str());
        return;
    }
    TScriptedDialogsScope dialogs;
    TRecordingShell shell;
    for (auto _ : state) {
        TfrmFollowUp window(*database.module, shell, database.patient);
        window.resize(1400, 900);
        window.show();
        benchmark::DoNotOptimize(window.FollowUp().Eyes[0].Rate.CellsPerYear);
    }
    state.counters["rows"] = double(FollowUpStore::LoadExaminations(*database.module, database.patient).size());
}

// Reading the patient's examinations and baselines and computing both eyes, without a window.
void FollowUp_LoadAndCompute200(benchmark::State& state)
{
    TFollowUpDatabase& database = FollowUpDatabase();
    if (!database.module) {
        state.SkipWithError(database.why.c_str());
        return;
    }
    for (auto _ : state) {
        TDataModule1& module = *database.module;
        const TFollowUp followUp =
            BuildFollowUp(FollowUpStore::LoadExaminations(module, database.patient), QDate(1950, 6, 15),
                          FollowUpStore::LoadBaselines(module, database.patient));
        benchmark::DoNotOptimize(followUp.Eyes[1].Rate.CellsPerYear);
    }
}

} // namespace

BENCHMARK(FollowUp_Open200)->Name("FollowUp/Open200")->Unit(benchmark::kMillisecond);
BENCHMARK(FollowUp_LoadAndCompute200)->Name("FollowUp/LoadAndCompute200")->Unit(benchmark::kMillisecond);
