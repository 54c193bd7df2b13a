// Waiting in GoogleTest for something the event loop brings about. QtTest's QTRY_ macros cannot be used
// here: on a time-out they return from the test without failing it.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// Runs the event loop (deleting what was closed) until condition() holds or timeoutMs have passed; returns the last value of condition().
template <typename TCondition>
bool WaitUntil(TCondition condition, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The event loop of the program deletes closed windows; processEvents alone leaves them waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return true;
}
