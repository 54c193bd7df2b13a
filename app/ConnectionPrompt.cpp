/*
 * Builds the connection window, holds the one prompt that ConnectionPrompt() hands out, and checks
 * and writes a connection to the settings file. Ask shows TfrmConnection modally, with its fields
 * filled from the current connection and the password left blank. It returns the trimmed fields on
 * "Conectar" and nothing on "Cancelar". The installed prompt lives in a function-local static that
 * starts as the window prompt; InstallConnectionPrompt swaps it out and returns the old one, so a
 * caller can put that back. Write writes what it is given and does not call Refusal itself.
 */
#include "ConnectionPrompt.h"

#include "WindowLook.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class TfrmConnection : public QDialog {
public:
    // The message label stays in the layout but is hidden when the message is empty, so an ask
    // with no reason shows only the form. Every widget is parented to the dialog, so Qt deletes
    // them with it.
    TfrmConnection(const TDatabaseConnection& current, const QString& message)
    {
        setObjectName(QStringLiteral("frmConnection"));
        setWindowTitle(QStringLiteral("Conexão com o banco de dados"));
        ApplyWindowLook(this);
        auto* layout = new QVBoxLayout(this);
        auto* why = new QLabel(message, this);
        why->setObjectName(QStringLiteral("lblConnectionMessage"));
        why->setWordWrap(true);
        why->setVisible(!message.isEmpty());
        layout->addWidget(why);
        auto* form = new QFormLayout;
        FHost = Edit("edtServidor", current.host);
        FHost->setPlaceholderText(QStringLiteral("vazio: o arquivo neste computador, sem servidor"));
        FPath = Edit("edtArquivo", current.path);
        FPath->setPlaceholderText(QStringLiteral("vazio: Database/Polycyte.FDB na pasta do programa"));
        FUser = Edit("edtUsuario", current.user);
        // The password never starts with the stored one. A blank answer tells
        // ConnectionSettings::Write to keep the stored password.
        FPassword = Edit("edtSenha", QString());
        FPassword->setEchoMode(QLineEdit::Password);
        FPassword->setPlaceholderText(QStringLiteral("em branco: a senha atual"));
        form->addRow(QStringLiteral("Servidor:"), FHost);
        form->addRow(QStringLiteral("Arquivo do banco de dados:"), FPath);
        form->addRow(QStringLiteral("Usuário:"), FUser);
        form->addRow(QStringLiteral("Senha:"), FPassword);
        layout->addLayout(form);
        auto* buttons = new QDialogButtonBox(this);
        QPushButton* connect = buttons->addButton(QStringLiteral("Conectar"), QDialogButtonBox::AcceptRole);
        connect->setObjectName(QStringLiteral("btnConectar"));
        QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("btnCancelar"));
        // Only the AcceptRole button leads to accept(), so exec() returns Accepted only through
        // "Conectar". Any other way of closing the window counts as a refusal to change.
        QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }

    // Host, file and user are trimmed, but the password is returned exactly as typed, so its
    // spaces are kept.
    TDatabaseConnection Answer() const
    {
        TDatabaseConnection answer;
        answer.host = FHost->text().trimmed();
        answer.path = FPath->text().trimmed();
        answer.user = FUser->text().trimmed();
        answer.password = FPassword->text();
        return answer;
    }

private:
    // A line edit parented to the dialog, with the object name given and a minimum width of 320
    // pixels, so long paths stay readable.
    QLineEdit* Edit(const char* name, const QString& text)
    {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QString::fromUtf8(name));
        edit->setMinimumWidth(320);
        return edit;
    }

    QLineEdit* FHost = nullptr;
    QLineEdit* FPath = nullptr;
    QLineEdit* FUser = nullptr;
    QLineEdit* FPassword = nullptr;
};

class TWindowConnectionPrompt : public IConnectionPrompt {
public:
    // The window lives on the stack. exec() blocks until it closes, and Answer() is read before
    // the window is destroyed.
    std::optional<TDatabaseConnection> Ask(const TDatabaseConnection& current, const QString& message) override
    {
        TfrmConnection window(current, message);
        if (window.exec() != QDialog::Accepted)
            return std::nullopt;
        return window.Answer();
    }
};

// The function-local static is created on the first call, which installs the window prompt. It
// returns a reference so that InstallConnectionPrompt can replace the stored pointer in place.
std::unique_ptr<IConnectionPrompt>& Installed()
{
    static std::unique_ptr<IConnectionPrompt> prompt = WindowConnectionPrompt();
    return prompt;
}

} // namespace

IConnectionPrompt& ConnectionPrompt() { return *Installed(); }

std::unique_ptr<IConnectionPrompt> WindowConnectionPrompt() { return std::make_unique<TWindowConnectionPrompt>(); }

std::unique_ptr<IConnectionPrompt> InstallConnectionPrompt(std::unique_ptr<IConnectionPrompt> prompt)
{
    // The old prompt is moved out before the new one goes in. Passing the returned pointer back to
    // InstallConnectionPrompt restores the earlier prompt.
    std::unique_ptr<IConnectionPrompt> previous = std::move(Installed());
    Installed() = std::move(prompt);
    return previous;
}

namespace ConnectionSettings {

// The user is the only required field. An empty server or file is allowed, since the placeholders
// give those a meaning: the local file and the default path. The fields are then checked in the
// order server, file, user, password, and only the first one that fails is named; a server holding
// a line break gives "O servidor não pode ter quebras…".
QString Refusal(const TDatabaseConnection& connection)
{
    if (connection.user.trimmed().isEmpty())
        return QStringLiteral("Informe o usuário do banco de dados.");
    const std::pair<const char*, const QString*> fields[] = {{"O servidor", &connection.host},
                                                             {"O arquivo", &connection.path},
                                                             {"O usuário", &connection.user},
                                                             {"A senha", &connection.password}};
    for (const auto& [name, value] : fields)
        if (!TBIniSettings::IsWritableText(*value))
            return QStringLiteral("%1 não pode ter quebras de linha nem caracteres de controle.")
                .arg(QString::fromUtf8(name));
    return {};
}

// Each key is a separate write into the DATABASE section. A blank password writes nothing, so the
// password already in the file stays as it is.
void Write(const QString& settingsFile, const TDatabaseConnection& connection)
{
    const auto write = [&](const char* key, const QString& value) {
        TBIniSettings::WriteValue(settingsFile, QStringLiteral("Str"), false, value, QLatin1String(key),
                                  QStringLiteral("DATABASE"));
    };
    write("host", connection.host);
    write("path", connection.path);
    write("user", connection.user);
    if (!connection.password.isEmpty())
        write("password", connection.password);
}

} // namespace ConnectionSettings
