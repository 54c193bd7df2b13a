/*
 * A background thread sleeps on the condition variable while disarmed and waits until the deadline
 * while armed. Arm, Disarm and the destructor change the shared state under the mutex and wake it.
 */
#include "Watchdog.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

// FThread is declared last, so it starts only after the mutex, condition variable and flags it
// reads are built.
TWatchdog::TWatchdog(std::chrono::seconds limit) : FLimit(limit), FThread([this] { Watch(); }) {}

TWatchdog::~TWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FStopping = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TWatchdog::Arm(const QString& what)
{
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FArmed = true;
        FWhat = what;
        FPartials.clear();
        FDeadline = std::chrono::steady_clock::now() + FLimit;
    }
    FChanged.notify_all();
}

void TWatchdog::Partial(const QString& path)
{
    const std::lock_guard<std::mutex> lock(FMutex);
    FPartials << path;
}

void TWatchdog::Disarm()
{
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FArmed = false;
    }
    FChanged.notify_all();
}

void TWatchdog::Watch()
{
    std::unique_lock<std::mutex> lock(FMutex);
    while (!FStopping) {
        if (!FArmed) {
            FChanged.wait(lock);
            continue;
        }
        // Any wake, a disarm or a new deadline set by Arm loops back to check again; only a real
        // timeout past the current deadline falls through.
        if (FChanged.wait_until(lock, FDeadline) != std::cv_status::timeout || !FArmed || FStopping ||
            std::chrono::steady_clock::now() < FDeadline)
            continue;
        // The main thread is stuck (in a statement, most likely): it is not waited for.
        for (const QString& path : FPartials)
            QFile::remove(path);
        std::fprintf(stderr,
                     "%s: FALHOU: sem resposta em %lld s (a conexão com o banco de dados ou com o PACS pode ter "
                     "caído); nada deste exame foi gravado\n",
                     FWhat.toUtf8().constData(), static_cast<long long>(FLimit.count()));
        std::fflush(stderr);
        ::_exit(1);
    }
}
