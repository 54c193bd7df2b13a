// Runs polycyte-instrument-sim from the test program's folder for one test, and talks to its control input.
#pragma once

#include <QProcess>
#include <QStringList>

class TInstrumentSim {
public:
    // Starts the simulator with its pseudo-terminal linked at linkPath; Started() tells whether it came up.
    explicit TInstrumentSim(const QString& linkPath, const QStringList& arguments = {});
    ~TInstrumentSim();
    TInstrumentSim(const TInstrumentSim&) = delete;
    TInstrumentSim& operator=(const TInstrumentSim&) = delete;

    bool Started() const { return FStarted; }
    // Sends one control line; true once the simulator has acknowledged it.
    bool Control(const QString& line);
    // The commands received so far, in order, once at least `count` have been logged (or after 5 s).
    QStringList Received(int count);

private:
    QProcess FProcess;
    QString FLog;
    bool FStarted = false;
};
