/*
 * Words the refusal for a command. Without a session everything is refused. A command needing no
 * right, or a right the user holds, gets empty text. Administer, Report and Sign name the roles
 * allowed, and the other rights name the user's role.
 */
#include "CommandRights.h"

namespace CommandRights {

QString Refusal(const TSessionUser& user, std::optional<TRight> right, const QString& what)
{
    if (!user.LoggedIn())
        return QStringLiteral("Nenhum usuário entrou: não é possível abrir %1.").arg(what);
    if (!right || user.Allows(*right))
        return {};
    switch (*right) {
    case TRight::Administer:
        return QStringLiteral("Somente um administrador pode abrir %1.").arg(what);
    case TRight::Report:
    case TRight::Sign:
        return QStringLiteral("Somente um médico ou um administrador pode abrir %1.").arg(what);
    case TRight::Register:
    case TRight::Capture:
    case TRight::Save:
        break;
    }
    return QStringLiteral("O perfil %1 não permite abrir %2.").arg(RoleName(user.Role), what);
}

} // namespace CommandRights
