// A bound on the time one examination may take in polycyte-report: a statement on a database connection that
// was lost can wait for ever, and a batch run must end with a message instead. When the limit passes, the
// partial files of that examination are removed, the reason is printed and the tool ends with exit code 1.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TWatchdog {
public:
    explicit TWatchdog(std::chrono::seconds limit);
    ~TWatchdog();
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

    // Starts the clock for one examination, named in the message.
    void Arm(const QString& what);
    // A file being written for it, removed if the limit passes.
    void Partial(const QString& path);
    // The examination finished (or failed on its own) in time.
    void Disarm();

private:
    void Watch();

    std::chrono::seconds FLimit;
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FArmed = false;
    bool FStopping = false;
    std::chrono::steady_clock::time_point FDeadline;
    QString FWhat;
    QStringList FPartials;
    std::thread FThread;
};
