/*
 * Implements the dialogs service with modal Qt dialogs parented to QApplication::activeWindow(),
 * which is null when none of the program's windows is active. Message boxes get their button texts
 * set explicitly and block in exec() until closed. File choices pass Qt's result straight through,
 * empty when cancelled. Typed texts become an empty optional unless the dialog was accepted.
 */
#include "MessageBoxDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Information, Warning and Error differ only in the icon passed here.
void Show(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

} // namespace

bool TMessageBoxDialogs::Question(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    box.setDefaultButton(QMessageBox::Yes);
    // Only an exec() result of Yes gives true; Enter picks Yes as the default, and any other way
    // out counts as No.
    return box.exec() == QMessageBox::Yes;
}

void TMessageBoxDialogs::Information(const QString& caption, const QString& text)
{
    Show(QMessageBox::Information, caption, text);
}

void TMessageBoxDialogs::Warning(const QString& caption, const QString& text)
{
    Show(QMessageBox::Warning, caption, text);
}

void TMessageBoxDialogs::Error(const QString& caption, const QString& text)
{
    Show(QMessageBox::Critical, caption, text);
}

void TMessageBoxDialogs::ErrorOkCancel(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    // The result is discarded, so OK and Cancel have the same effect.
    box.exec();
}

QString TMessageBoxDialogs::SaveFileName(const QString& caption, const QString& suggested, const QString& filters)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggested, filters);
}

QString TMessageBoxDialogs::OpenFileName(const QString& caption, const QString& folder, const QString& filters)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filters);
}

QString TMessageBoxDialogs::FolderName(const QString& caption, const QString& offered)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, offered);
}

std::optional<QString> TMessageBoxDialogs::Password(const QString& caption, const QString& text)
{
    bool accepted = false;
    // The accepted flag, not the returned text, tells Cancel apart from an empty password; the
    // Password echo mode hides the typing.
    QString secret =
        QInputDialog::getText(QApplication::activeWindow(), caption, text, QLineEdit::Password, QString(), &accepted);
    if (!accepted)
        return std::nullopt;
    return secret;
}

std::optional<QString> TMessageBoxDialogs::Text(const QString& caption, const QString& text)
{
    bool accepted = false;
    QString typed = QInputDialog::getMultiLineText(QApplication::activeWindow(), caption, text, QString(), &accepted);
    // As with Password, an accepted empty entry comes back as an empty string, not as nullopt.
    if (!accepted)
        return std::nullopt;
    return typed;
}
