// Qt's own texts in Portuguese: what the operator reads on the standard buttons and dialogs once the program has
// installed Qt's translations, and what happens when they are not there.
#include "QtTranslations.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Qt's texts as the test left them: English and the system's locale again.
struct TTranslationsScope {
    // Runs at the end of every test, even after a failed ASSERT, so no later test inherits
    // Portuguese texts.
    ~TTranslationsScope() { QtTranslations::Remove(); }
};

// A text as the operator reads it: without the mnemonic's "&" and the shortcut a menu entry shows after a tab.
QString Plain(QString text) { return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0); }

// findChildren searches recursively, so actions held in submenus and toolbars are collected too.
QStringList ActionTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QAction* action : widget.findChildren<QAction*>())
        texts << Plain(action->text());
    return texts;
}

TEST(Translation, StandardButtonsProgressAndContextMenuArePortuguese)
{
    TTranslationsScope scope;
    // Install without a folder returns an empty text when it succeeds and also makes pt_BR the
    // default locale.
    ASSERT_EQ(QtTranslations::Install(), QString()) << "installed by the package qt6-translations-l10n";
    EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    const std::pair<QMessageBox::StandardButton, const char*> buttons[] = {{QMessageBox::Save, "Salvar"},
                                                                           {QMessageBox::Cancel, "Cancelar"},
                                                                           {QMessageBox::Yes, "Sim"},
                                                                           {QMessageBox::No, "Não"}};
    for (const auto& [button, text] : buttons) {
        // Each button must exist before its text is read.
        ASSERT_NE(box.button(button), nullptr) << text;
        EXPECT_EQ(Plain(box.button(button)->text()), QString::fromUtf8(text));
    }
    QDialogButtonBox dialogButtons(QDialogButtonBox::Ok | QDialogButtonBox::Close);
    EXPECT_EQ(Plain(dialogButtons.button(QDialogButtonBox::Close)->text()), QStringLiteral("Fechar"));

    QProgressDialog progress;
    // findChild returns the dialog's first QPushButton, which is taken here as its cancel button.
    const QPushButton* cancel = progress.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(Plain(cancel->text()), QStringLiteral("Cancelar"));

    QLineEdit edit;
    // The menu is created for the caller, and unique_ptr deletes it at the end of the test.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList entries = ActionTexts(*menu);
    // Entries are checked by presence, not by position, because the menu also holds separators and
    // other actions.
    for (const char* text : {"Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Excluir", "Selecionar tudo"})
        EXPECT_TRUE(entries.contains(QString::fromUtf8(text))) << text << ": " << entries.join(u'|').toStdString();
}

TEST(Translation, TheProgramsFileDialogShowsPortugueseLabels)
{
    TTranslationsScope scope;
    ASSERT_EQ(QtTranslations::Install(), QString());
    QFileDialog dialog;
    // Forces Qt's own dialog instead of the platform's, so its labels and tool buttons can be
    // read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Labels that may carry a mnemonic go through Plain; the file-type and look-in labels are
    // compared as they are.
    EXPECT_EQ(Plain(dialog.labelText(QFileDialog::FileName)), QStringLiteral("Nome do arquivo:"));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), QStringLiteral("Arquivos do tipo:"));
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Procurar em:"));
    EXPECT_EQ(Plain(dialog.labelText(QFileDialog::Accept)), QStringLiteral("Salvar"));
    EXPECT_EQ(Plain(dialog.labelText(QFileDialog::Reject)), QStringLiteral("Cancelar"));
    QStringList tips;
    // The navigation buttons are told apart by their tooltips.
    for (const QToolButton* button : dialog.findChildren<QToolButton*>())
        tips << button->toolTip();
    for (const char* tip : {"Voltar", "Avançar", "Pasta superior", "Criar nova pasta"})
        EXPECT_TRUE(tips.contains(QString::fromUtf8(tip))) << tip << ": " << tips.join(u'|').toStdString();
}

TEST(Translation, ThePrintPreviewsActionsArePortuguese)
{
    TTranslationsScope scope;
    ASSERT_EQ(QtTranslations::Install(), QString());
    QPrintPreviewDialog preview;
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Visualizar impressão"));
    const QStringList actions = ActionTexts(preview);
    for (const char* text : {"Imprimir", "Ampliar", "Reduzir", "Ajustar à largura", "Ajustar à página", "Retrato",
                             "Paisagem", "Primeira página", "Página anterior", "Próxima página", "Última página"})
        EXPECT_TRUE(actions.contains(QString::fromUtf8(text))) << text << ": " << actions.join(u'|').toStdString();
    // No English entry may remain beside the Portuguese ones.
    EXPECT_FALSE(actions.contains(QStringLiteral("Zoom in")));
}

// Without Qt's translations the program goes on with Qt's texts in English, and one line says why and which
// package brings them; the default locale is Portuguese all the same.
TEST(Translation, MissingOrUnreadableTranslationsLeaveEnglishAndSayWhy)
{
    TTranslationsScope scope;
    QTemporaryDir folder;
    // Three failing folders: one that does not exist, one that is empty, and one holding a file
    // where the translation belongs whose contents are not a translation.
    const QString empty = folder.filePath(QStringLiteral("vazia"));
    const QString broken = folder.filePath(QStringLiteral("estragada"));
    ASSERT_TRUE(QDir().mkpath(empty) && QDir().mkpath(broken));
    QFile notATranslation(QtTranslations::FileIn(broken));
    ASSERT_TRUE(notATranslation.open(QIODevice::WriteOnly) && notATranslation.write("isto não é um .qm") > 0);
    notATranslation.close();
    const std::pair<QString, const char*> cases[] = {
        {folder.filePath(QStringLiteral("não existe")), "não foram encontradas"},
        {empty, "não foram encontradas"},
        {broken, "não puderam ser lidas"},
    };
    for (const auto& [where, reason] : cases) {
        SCOPED_TRACE(where.toStdString());
        // Portuguese is installed first, so each failure must also remove what was installed
        // before; the English Cancel below shows that it did.
        ASSERT_EQ(QtTranslations::Install(), QString()); // Portuguese first: the failed call must take it out
        // Install with a folder returns the problem as text, giving both the reason and the path
        // of the file it looked for.
        const QString problem = QtTranslations::Install(where);
        EXPECT_TRUE(problem.contains(QString::fromUtf8(reason))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QtTranslations::FileIn(where))) << problem.toStdString();
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Cancel);
        EXPECT_EQ(Plain(box.button(QMessageBox::Cancel)->text()), QStringLiteral("Cancel"));
        // The default locale stays pt_BR even when the texts fall back to English.
        EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));

        // InstallForProgram reports on stderr with exactly one line, starting with the program
        // name and a colon and naming the package that brings the translations.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(QtTranslations::InstallForProgram("polycyte", where));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind("polycyte: ", 0), 0u) << said;
        EXPECT_NE(said.find("qt6-translations-l10n"), std::string::npos) << said;
    }
    // From the default folder it succeeds and writes nothing.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(QtTranslations::InstallForProgram("polycyte"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string());
}

} // namespace
