#include "MessageBoxDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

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
