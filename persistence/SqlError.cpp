#include "SqlError.h"

#include "PolycyteError.h"

void ThrowDatabaseError(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Erro desconhecido do banco de dados");
    if (IsUpdateConflict(error))
        throw EDatabaseConflict(text);
    throw EDatabaseError(text);
}

// The driver gives the engine's SQLCODE as the native code: -803 a duplicate key, -913 a deadlock or update
// conflict. The texts are the engine's, which has no other language.
bool IsKeyViolation(const QSqlError& error)
{
    return error.nativeErrorCode() == QLatin1String("-803") ||
           error.databaseText().contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive);
}

bool IsUpdateConflict(const QSqlError& error)
{
    const QString text = error.databaseText();
    return error.nativeErrorCode() == QLatin1String("-913") ||
           text.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}
