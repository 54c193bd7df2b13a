// The audit trail: one Append inside a save's transaction (after the examination's row is written, before the
// commit), on an empty trail and on one already holding many rows; a command's row recorded apart on the data
// module's second connection, as a print or an export records it; and the verification of a whole trail. Each
// runs on a new database of its own in a temporary folder.
#include "ActionAudit.h"
#include "AuditTrail.h"
#include "BenchDatabase.h"
#include "UfrmDataModule.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// A new database whose trail starts with that many rows written directly (not chained: an append only reads
// the last one), committed.
QStringList TrailRows(int rows)
{
    if (rows <= 0)
        return {};
    return {QStringLiteral("execute block as declare variable N integer = 1; begin "
                           "while (N <= %1) do begin "
                           "insert into AUDITORIA (AUD_ID, AUD_MOMENTO, AUD_ACAO, AUD_PACIENTE, "
                           "AUD_HASH) values (:N, current_timestamp, 'salvar', :N, "
                           "lpad(:N, 64, '0')); N = N + 1; end end")
                .arg(rows)};
}

void BM_AuditAppendInASave(benchmark::State& state)
{
    const TBenchDatabase database(TrailRows(static_cast<int>(state.range(0))));
    if (!database.Error.empty()) {
        state.SkipWithError(database.Error.c_str());
        return;
    }
    TDataModule1& module = *database.Module;
    module.Commit();
    TAuditTrail trail(module);
    const QString detail = AuditChanges({{QStringLiteral("EXM_DIAGNOSTICO"), QStringLiteral("Córnea clara")}},
                                        {{QStringLiteral("EXM_DIAGNOSTICO"), QStringLiteral("Guttata leve")}});
    int patient = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++patient;
        module.Execute(QStringLiteral("insert into EXAME (EXM_PACIENTE, EXM_DENSIDADE) values (%1, 2500)").arg(patient));
        state.ResumeTiming();
        TAuditEntry entry;
        entry.User = QStringLiteral("Dra. Inês");
        entry.Action = QStringLiteral("salvar");
        entry.Table = QStringLiteral("EXAME");
        entry.Row = patient;
        entry.Patient = patient;
        entry.Detail = detail;
        benchmark::DoNotOptimize(trail.Append(entry));
        state.PauseTiming();
        module.Commit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AuditAppendInASave)->ArgName("rows")->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

// What a print, a PDF or an export waits for before it runs: its row appended and committed on the second
// connection (opened before the first iteration), the program's own transaction left open.
void BM_AuditRecordACommand(benchmark::State& state)
{
    const TBenchDatabase database(TrailRows(static_cast<int>(state.range(0))));
    if (!database.Error.empty()) {
        state.SkipWithError(database.Error.c_str());
        return;
    }
    TDataModule1& module = *database.Module;
    // The rows written first are committed: the second connection's append would wait for them.
    module.Commit();
    const TAuditEntry entry =
        AuditEntry(QStringLiteral("imprimir"), QStringLiteral("EXAME"), 12, 7, QStringLiteral("/tmp/laudo.pdf"));
    ActionAudit::Record(module, {entry}, QStringLiteral("Imprimir"));
    for (auto _ : state)
        ActionAudit::Record(module, {entry}, QStringLiteral("Imprimir"));
}
BENCHMARK(BM_AuditRecordACommand)->ArgName("rows")->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AuditVerify(benchmark::State& state)
{
    const TBenchDatabase database;
    if (!database.Error.empty()) {
        state.SkipWithError(database.Error.c_str());
        return;
    }
    TDataModule1& module = *database.Module;
    TAuditTrail trail(module);
    TAuditEntry entry;
    entry.Action = QStringLiteral("salvar");
    for (int k = 0; k < state.range(0); ++k)
        trail.Append(entry);
    module.Commit();
    for (auto _ : state) {
        if (!trail.Verify().Ok())
            state.SkipWithError("the trail is not whole");
    }
    state.counters["rows/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AuditVerify)->ArgName("rows")->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
