// What the main window's commands need of the session, and the plain refusal said to whoever may not: every
// opener asks here before it opens anything, whichever way it was reached (menu, button, shortcut, a call).
#pragma once

#include "SessionUser.h"

#include <QString>
#include <optional>

namespace CommandRights {

// Empty when the user may open "what" (a phrase such as "a configuração"); otherwise why not, in the operator's
// words. right: what the command needs beyond a session; none when any session will do. Nobody logged in may
// open nothing.
QString Refusal(const TSessionUser& user, std::optional<TRight> right, const QString& what);

// The caption of the refusal's message box.
inline const QString kCaption = QStringLiteral("Acesso negado");

} // namespace CommandRights
