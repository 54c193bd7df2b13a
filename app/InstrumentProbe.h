// Asks the instrument for its version on a link of its own, on a thread of its own, so the main window never
// waits on a silent instrument.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

class TInstrumentProbe : public QObject {
    Q_OBJECT
public:
    struct TResult {
        QString port;
        bool identified = false;
        QString version; // what the instrument answered, when it answered
        QString reason;  // why it is not identified, in the operator's words
    };

    explicit TInstrumentProbe(QObject* parent = nullptr);
    // Waits for a probe still running: the port it holds is closed before the window goes.
    ~TInstrumentProbe() override;

    // Opens the port briefly, asks for the version and closes it again; Finished follows on this object's
    // thread. False, and nothing started, while an earlier probe is still running.
    bool Start(const QString& port);
    bool Running() const { return FThread != nullptr; }

    // The probe's work itself, on the calling thread: at most about half a second with a silent instrument.
    static TResult Ask(const QString& port);

signals:
    void Finished(const TInstrumentProbe::TResult& result);

private:
    QThread* FThread = nullptr;
};
