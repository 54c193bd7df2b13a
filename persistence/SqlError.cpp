#include "SqlError.h"

#include "PolycyteError.h"

void ThrowDatabaseError(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Erro desconhecido do banco de dados");
    throw EDatabaseError(text);
}
