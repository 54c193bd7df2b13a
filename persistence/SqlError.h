// Turns an error of the database client into the exception the program reports.
#pragma once

#include <QSqlError>

#include "PolycyteError.h"

// Two transactions changed the same row at once and this one lost: the work may simply be done again in a new
// transaction. The text is the engine's own, not meant for the operator.
class EDatabaseConflict : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Throws EDatabaseError with the engine's own message (or the driver's when the engine gave none);
// EDatabaseConflict for an update conflict or a deadlock.
[[noreturn]] void ThrowDatabaseError(const QSqlError& error);

// The engine refused a value a unique key or primary key already holds.
bool IsKeyViolation(const QSqlError& error);
// The engine refused a change to a row another transaction changed meanwhile (update conflict, deadlock).
bool IsUpdateConflict(const QSqlError& error);
