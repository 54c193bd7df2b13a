// A login prompt for tests: answers from a script, records what each prompt was asked, and can run something of
// the test's while a prompt is up (what the system or a timer does meanwhile).
#pragma once

#include "LoginPrompt.h"

#include <QList>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

// Answers the login prompts from a script and records what each was asked.
class TScriptedLoginPrompt : public ILoginPrompt {
public:
    struct TAsked {
        bool administrator = false;
        QString message;
        QString login;
    };
    using TAnswer = std::optional<std::pair<QString, QString>>;

    std::deque<TAnswer> Answers;
    QList<TAsked> Asked;
    // Runs, once, when the next prompt is up, before it is answered.
    std::function<void()> WhileAsking;

    std::optional<TCredentials> AskLogin(const QString& message, const QString& login) override
    {
        Asked << TAsked{false, message, login};
        const TAnswer answer = Next();
        if (!answer)
            return std::nullopt;
        return TCredentials{answer->first, answer->second};
    }
    std::optional<std::pair<QString, QString>> AskNewAdministrator(const QString& message) override
    {
        Asked << TAsked{true, message, {}};
        return Next();
    }

private:
    TAnswer Next()
    {
        if (WhileAsking)
            std::exchange(WhileAsking, nullptr)();
        if (Answers.empty())
            return std::nullopt; // a prompt the script did not expect gives up
        TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

inline std::pair<QString, QString> Pair(const char* first, const char* second)
{
    return {QString::fromUtf8(first), QString::fromUtf8(second)};
}

