// Turns an error of the database client into the exception the program reports.
#pragma once

#include <QSqlError>

// Throws EDatabaseError with the engine's own message (or the driver's when the engine gave none).
[[noreturn]] void ThrowDatabaseError(const QSqlError& error);
