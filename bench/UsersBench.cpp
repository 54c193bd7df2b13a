// A login: the Argon2id hash of a password at the accounts' cost, its check, and a whole login against the
// database (read the account, check, reset the count, write the trail's row, commit), which must stay well under a
// second.
#include "BenchDatabase.h"
#include "UfrmDataModule.h"
#include "UserAccounts.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

void BM_UsersHashPassword(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TUserAccounts::HashPassword(QStringLiteral("senha-da-clinica")));
}
BENCHMARK(BM_UsersHashPassword)->Unit(benchmark::kMillisecond);

void BM_UsersLogin(benchmark::State& state)
{
    const TBenchDatabase database(QStringList{});
    if (!database.Error.empty()) {
        state.SkipWithError(database.Error.c_str());
        return;
    }
    TUserAccounts accounts(*database.Module);
    TAccount account;
    account.Login = QStringLiteral("ana");
    account.Name = QStringLiteral("Dra. Ana");
    account.Role = TRole::Administrator;
    accounts.Create(account, QStringLiteral("senha-da-clinica"), TSessionUser::WithoutLogin());
    for (auto _ : state) {
        const TLoginOutcome outcome = accounts.Login(QStringLiteral("ana"), QStringLiteral("senha-da-clinica"));
        if (!outcome.Ok())
            state.SkipWithError("login refused");
    }
}
BENCHMARK(BM_UsersLogin)->Unit(benchmark::kMillisecond);

} // namespace
