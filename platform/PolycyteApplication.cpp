#include "PolycyteApplication.h"

#include "ErrorReport.h"

TPolycyteApplication::TPolycyteApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TPolycyteApplication::notify(QObject* receiver, QEvent* event)
{
    // Handlers are connected through Guarded(); this is the last net for anything that still escapes.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportUnhandledError(error);
    } catch (...) {
        ReportUnknownError();
    }
    return false;
}
