// A count over the patients that would hold the window for a moment if run as one statement (one look at the
// examinations of each of a clinic's patients), made instead over one range of patient ids at a time, each
// range between two events of the program: a list shows its first rows at once and its total follows. Every
// range is counted in the data module's transaction, the one the list itself was read in, so the total is the
// number of rows the list gives.
#pragma once

#include "TQuery.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class TDataModule1;

class TSlicedCount : public QObject {
    Q_OBJECT

public:
    // How long the count of one range is meant to hold the program; ranges widen or narrow towards it.
    static constexpr int kSliceMs = 20;

    explicit TSlicedCount(TDataModule1& module);

    // Starts counting. lines is a "select count(*) from paciente ..." statement whose last condition is
    // "and PAC_ID between :SliceFrom and :SliceTo"; parameters are its other values. A count in progress is
    // dropped without a signal. Counted or Failed comes from the event loop, never from Start itself.
    void Start(const QStringList& lines, const QVariantMap& parameters);
    // Drops the count in progress, if any, without a signal.
    void Cancel();
    bool Running() const { return FTimer.isActive(); }

signals:
    void Counted(int total);
    // The engine's message; the count is dropped.
    void Failed(const QString& message);

private:
    void Step();

    TDataModule1& FModule;
    TQuery FQuery;
    QVariantMap FParameters;
    QTimer FTimer;
    qint64 FNext = 0;  // the first id of the next range
    qint64 FLast = -1; // the highest id there was when the count started
    qint64 FWidth = 0;
    qint64 FTotal = 0;
};
