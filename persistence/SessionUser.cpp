/*
 * Decides what a session user may do. Needs gives each right the lowest role that holds it, and
 * Allows compares roles by number, so each role also has the rights of those below it.
 * WithoutLogin and Nobody make the two special users: one is allowed everything, the other
 * nothing. RequireRight turns a refusal into an EAccessDenied whose message names the role and the
 * command.
 */
#include "SessionUser.h"

#include <pwd.h>
#include <unistd.h>

namespace {

// Past the switch, a value outside the enum needs Administrator, the highest role.
TRole Needs(TRight right)
{
    switch (right) {
    case TRight::Register:
    case TRight::Capture:
    case TRight::Save:
        return TRole::Operator;
    case TRight::Report:
    case TRight::Sign:
        return TRole::Doctor;
    case TRight::Administer:
        return TRole::Administrator;
    }
    return TRole::Administrator;
}

// Words that complete the refusal message after "não permite".
QString Command(TRight right)
{
    switch (right) {
    case TRight::Register:
        return QStringLiteral("cadastrar pacientes e médicos");
    case TRight::Capture:
        return QStringLiteral("realizar exames");
    case TRight::Save:
        return QStringLiteral("salvar exames");
    case TRight::Report:
        return QStringLiteral("emitir, imprimir ou exportar laudos");
    case TRight::Sign:
        return QStringLiteral("assinar laudos e registrar adendos");
    case TRight::Administer:
        return QStringLiteral("administrar usuários, configuração, calibração, cópias de segurança e auditoria");
    }
    return {};
}

} // namespace

// Checked in this order: Nobody refuses everything, the workstation without logins allows
// everything, and any other user without an account id is refused. For example, a Doctor (1)
// asking to Save, which needs Operator (0), passes. An Operator (0) asking to Sign, which needs
// Doctor (1), does not.
bool TSessionUser::Allows(TRight right) const
{
    if (FNobody)
        return false;
    if (FWithoutLogin)
        return true;
    if (Id == 0)
        return false;
    return static_cast<int>(Role) >= static_cast<int>(Needs(right));
}

TSessionUser TSessionUser::WithoutLogin()
{
    TSessionUser user;
    // The system's account the program runs as, which the trail names when nobody logs in.
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // When the lookup fails or finds no name, Login and Name stay empty. The 1024-byte buffer
    // holds the entry's strings.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        user.Login = QString::fromLocal8Bit(found->pw_name);
    user.Name = user.Login;
    user.Role = TRole::Administrator;
    user.FWithoutLogin = true;
    return user;
}

TSessionUser TSessionUser::Nobody()
{
    TSessionUser user;
    // Set to Operator, so a refusal's message names the lowest role.
    user.Role = TRole::Operator;
    user.FNobody = true;
    return user;
}

QString RoleName(TRole role)
{
    switch (role) {
    case TRole::Operator:
        return QStringLiteral("Operador");
    case TRole::Doctor:
        return QStringLiteral("Médico");
    case TRole::Administrator:
        return QStringLiteral("Administrador");
    }
    return {};
}

EAccessDenied::EAccessDenied(TRight right, TRole role)
    : EPolycyteError(QStringLiteral("O perfil %1 não permite %2. Entre com um usuário autorizado (\"Trocar "
                                    "usuário\").")
                         .arg(RoleName(role), Command(right))),
      Right(right)
{
}

// The message reports the user's Role, which is Operator for Nobody.
void RequireRight(const TSessionUser& user, TRight right)
{
    if (!user.Allows(right))
        throw EAccessDenied(right, user.Role);
}
