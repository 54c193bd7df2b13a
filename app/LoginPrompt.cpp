/*
 * Builds the login window behind ILoginPrompt and keeps the one prompt the program asks through.
 * TfrmLogin lays out an optional message, a form that its callers fill row by row with AddField,
 * and the "Entrar" and "Sair" buttons. TWindowLoginPrompt builds a fresh window for each question,
 * runs it modally and reads the fields back only when it was accepted. Installed holds the current
 * prompt, which LoginPrompt hands out and InstallLoginPrompt swaps.
 */
#include "LoginPrompt.h"

#include "WindowLook.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The login window: the program's name, why it asks, the account and the password.
class TfrmLogin : public QDialog {
public:
    TfrmLogin(const QString& title, const QString& message)
    {
        setObjectName(QStringLiteral("frmLogin"));
        setWindowTitle(title);
        ApplyWindowLook(this);
        auto* layout = new QVBoxLayout(this);
        FMessage = new QLabel(message, this);
        FMessage->setObjectName(QStringLiteral("lblLoginMessage"));
        FMessage->setWordWrap(true);
        // An empty message hides the label, so a first login shows no blank line above the fields.
        FMessage->setVisible(!message.isEmpty());
        layout->addWidget(FMessage);
        FForm = new QFormLayout;
        layout->addLayout(FForm);
        auto* buttons = new QDialogButtonBox(this);
        FOk = buttons->addButton(QStringLiteral("Entrar"), QDialogButtonBox::AcceptRole);
        FOk->setObjectName(QStringLiteral("btnEntrar"));
        buttons->addButton(QStringLiteral("Sair"), QDialogButtonBox::RejectRole)
            ->setObjectName(QStringLiteral("btnSair"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        setMinimumWidth(420);
    }
    // Rows go into the form in call order, so the order of the AddField calls is the order on
    // screen; a secret field shows its text as password dots.
    QLineEdit* AddField(const char* name, const QString& caption, bool secret)
    {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromUtf8(name));
        if (secret)
            edit->setEchoMode(QLineEdit::Password);
        FForm->addRow(caption, edit);
        return edit;
    }
    QPushButton* OkButton() const { return FOk; }

private:
    QLabel* FMessage = nullptr;
    QFormLayout* FForm = nullptr;
    QPushButton* FOk = nullptr;
};

class TWindowLoginPrompt : public ILoginPrompt {
public:
    std::optional<TCredentials> AskLogin(const QString& message, const QString& login) override
    {
        // An empty login means a fresh login. A given one means a locked session: the account is
        // shown read-only so only the password can be typed, and the focus goes to the first field
        // still to fill.
        TfrmLogin window(login.isEmpty() ? QStringLiteral("Polycyte - Entrar") : QStringLiteral("Sessão bloqueada"),
                         message);
        QLineEdit* account = window.AddField("edtUsuario", QStringLiteral("Usuário:"), false);
        QLineEdit* password = window.AddField("edtSenha", QStringLiteral("Senha:"), true);
        account->setText(login);
        account->setReadOnly(!login.isEmpty());
        (login.isEmpty() ? account : password)->setFocus();
        if (window.exec() != QDialog::Accepted)
            return std::nullopt;
        return TCredentials{account->text(), password->text()};
    }

    std::optional<std::pair<QString, QString>> AskNewAdministrator(const QString& message) override
    {
        TfrmLogin window(QStringLiteral("Polycyte - Primeiro acesso"), message);
        window.OkButton()->setText(QStringLiteral("Criar"));
        QLineEdit* password = window.AddField("edtSenha", QStringLiteral("Senha:"), true);
        QLineEdit* confirmation = window.AddField("edtConfirmacao", QStringLiteral("Confirme a senha:"), true);
        password->setFocus();
        if (window.exec() != QDialog::Accepted)
            return std::nullopt;
        // Both typed texts are returned as typed; comparing them and judging the password is left
        // to the caller.
        return std::make_pair(password->text(), confirmation->text());
    }
};

std::unique_ptr<ILoginPrompt>& Installed()
{
    // A function-local static, built on the first call, so the window prompt is in place until
    // InstallLoginPrompt replaces it.
    static std::unique_ptr<ILoginPrompt> prompt = WindowLoginPrompt();
    return prompt;
}

} // namespace

std::unique_ptr<ILoginPrompt> WindowLoginPrompt() { return std::make_unique<TWindowLoginPrompt>(); }

ILoginPrompt& LoginPrompt() { return *Installed(); }

std::unique_ptr<ILoginPrompt> InstallLoginPrompt(std::unique_ptr<ILoginPrompt> prompt)
{
    // The swap moves the previous prompt into the parameter, so the caller gets it back and can
    // install it again later.
    std::swap(Installed(), prompt);
    return prompt;
}
