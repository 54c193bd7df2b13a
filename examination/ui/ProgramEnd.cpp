#include "ProgramEnd.h"

#include <QApplication>
#include <QTimer>

namespace {

std::function<void()>& Installed()
{
    static std::function<void()> onRequest;
    return onRequest;
}

} // namespace

void RequestProgramEnd()
{
    if (Installed()) {
        Installed()();
        return;
    }
    // Queued, so the window that asks finishes its own handler first; closing the windows lets each of them
    // shut down as on a normal close before the loop ends (the data module then commits as it closes).
    QTimer::singleShot(0, qApp, [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
}

TProgramEndScope::TProgramEndScope(std::function<void()> onRequest) : FPrevious(std::move(Installed()))
{
    Installed() = std::move(onRequest);
}

TProgramEndScope::~TProgramEndScope() { Installed() = std::move(FPrevious); }
