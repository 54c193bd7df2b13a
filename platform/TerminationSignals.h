// Turns SIGTERM, SIGINT and SIGHUP (logout, system shutdown, Ctrl+C) into a Qt signal on the user-interface
// thread, so the program closes in order instead of being killed mid-transaction.
#pragma once

#include <QObject>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; only one object may exist at a time.
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;

    // Installs the handlers again. Libraries that set their own handlers when first used (the database client
    // does, on its first attach) would otherwise take the signals over.
    static void Reinstall();

signals:
    // Emitted on the user-interface thread once per signal received.
    void Requested(int signalNumber);

private:
    void Drain();

    QSocketNotifier* FNotifier = nullptr;
};
