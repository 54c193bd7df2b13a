#include "SlicedCount.h"

#include "PolycyteError.h"
#include "UfrmDataModule.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <algorithm>

namespace {
// The first range's width in ids; a clinic's patients have dense ids, so a few thousand take a few
// milliseconds. Later ranges follow how long the last one took, within these bounds.
constexpr qint64 kFirstWidth = 4096;
constexpr qint64 kNarrowest = 256;
constexpr qint64 kWidest = qint64(1) << 32; // wider than any range of 32-bit ids
} // namespace

TSlicedCount::TSlicedCount(TDataModule1& module) : FModule(module), FQuery(QStringLiteral("SlicedCount"), {})
{
    // A zero interval runs one range each time the event loop has nothing else to do: input and painting go
    // first.
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, &TSlicedCount::Step);
}

void TSlicedCount::Start(const QStringList& lines, const QVariantMap& parameters)
{
    Cancel();
    // The ids the ranges cover: each end comes from its own index.
    TQuery& bounds = FModule.Lookup(
        QStringLiteral("select (select min(PAC_ID) from paciente) as LOW_ID, (select max(PAC_ID) from paciente) as "
                       "HIGH_ID from rdb$database"),
        {});
    const QVariant low = bounds.FieldByName(QStringLiteral("LOW_ID"));
    const QVariant high = bounds.FieldByName(QStringLiteral("HIGH_ID"));
    bounds.Close();
    // No patient at all: an empty range, so the first step reports 0.
    FNext = low.isNull() ? 1 : low.toLongLong();
    FLast = high.isNull() ? 0 : high.toLongLong();

    FQuery.Clear();
    FQuery.SQL = lines;
    FParameters = parameters;
    FWidth = kFirstWidth;
    FTotal = 0;
    FTimer.start();
}

void TSlicedCount::Cancel()
{
    FTimer.stop();
    FQuery.Close();
}

void TSlicedCount::Step()
{
    if (FNext > FLast) {
        FTimer.stop();
        emit Counted(static_cast<int>(FTotal));
        return;
    }
    const qint64 to = std::min(FLast, FNext + FWidth - 1);
    QElapsedTimer clock;
    clock.start();
    try {
        for (auto it = FParameters.cbegin(); it != FParameters.cend(); ++it)
            FQuery.ParamByName(it.key(), it.value());
        FQuery.ParamByName(QStringLiteral("SliceFrom"), FNext);
        FQuery.ParamByName(QStringLiteral("SliceTo"), to);
        FModule.Open(FQuery);
        FTotal += FQuery.FieldByName(FQuery.Model()->record().fieldName(0)).toLongLong();
        FQuery.Close();
    } catch (const EDatabaseError& error) {
        Cancel();
        emit Failed(error.Message());
        return;
    }
    const qint64 elapsed = clock.elapsed();
    FNext = to + 1;
    if (2 * elapsed < kSliceMs)
        FWidth = std::min(kWidest, 2 * FWidth);
    else if (elapsed > 2 * kSliceMs)
        FWidth = std::max(kNarrowest, FWidth / 2);
}
