// What the audit tests share: a logged-in session of a role, and the trail's rows appended since the last look.
#pragma once

#include "SessionUser.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"

#include <QStringList>

// A session logged in with that role, its name its login.
inline TSessionUser AuditAccount(TRole role, const char* login)
{
    TSessionUser user;
    user.Id = 7;
    user.Login = QString::fromUtf8(login);
    user.Name = user.Login;
    user.Role = role;
    return user;
}

// The rows of the trail appended since the last call, as another workstation sees them (committed only), each as
// "action|table|record|patient|user|detail".
class TNewAuditRows {
public:
    QStringList operator()(const TTestDatabase& database)
    {
        const QStringList rows = SelectRows(
            *database.Connect(), QStringLiteral("select AUD_ACAO, AUD_TABELA, cast(AUD_REGISTRO as varchar(11)), "
                                                "cast(AUD_PACIENTE as varchar(11)), AUD_USUARIO, AUD_DETALHE "
                                                "from AUDITORIA where AUD_ID > %1 order by AUD_ID")
                                     .arg(FSeen));
        FSeen += static_cast<int>(rows.size());
        return rows;
    }

private:
    int FSeen = 0;
};
