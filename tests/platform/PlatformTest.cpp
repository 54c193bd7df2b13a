/*
 * Covers small platform helpers: resolving paths under a program folder without regard to case,
 * reporting errors that escape event handlers, abbreviating names and drawing the program icon.
 * Scripted dialogs record what would have been shown, so the error tests read the dialog's kind,
 * caption and text instead of blocking on a window.
 */
#include "ErrorReport.h"
#include "PolycyteError.h"
#include "ProgramFolder.h"
#include "ProgramIcon.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ProgramFolderTest, ResolvesEachPartWithoutRegardToCase)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("DataBase/DBimages")));
    // The file exists on disk in this exact case, so Resolve has something to match.
    QFile(root.path() + QStringLiteral("/DataBase/Polycyte.FDB")).open(QIODevice::WriteOnly);

    EXPECT_EQ(ProgramFolder::Resolve(root.path(), QStringLiteral("Database/Polycyte.FDB")),
              root.path() + QStringLiteral("/DataBase/Polycyte.FDB"));
    // Backslashes are taken as separators, and each part takes the case found on disk; the last
    // part does not exist and keeps its written case.
    EXPECT_EQ(ProgramFolder::Resolve(root.path(), QStringLiteral("database\\dbimages\\0007")),
              root.path() + QStringLiteral("/DataBase/DBimages/0007"));
    // Nothing to match: kept as written.
    EXPECT_EQ(ProgramFolder::Resolve(root.path(), QStringLiteral("Other/x.txt")),
              root.path() + QStringLiteral("/Other/x.txt"));
}

TEST(ErrorReportTest, AnErrorEscapingAHandlerIsShownAndTheNextEventStillRuns)
{
    TScriptedDialogsScope dialogs;
    QPushButton button;
    int clicks = 0;
    // Guarded wraps the handler: the first click throws and must show one error, and the second
    // must still run and show nothing more.
    QObject::connect(&button, &QPushButton::clicked, Guarded([&] {
        if (++clicks == 1)
            throw EConvertError(QStringLiteral("'abc' não é um número válido"));
    }));

    button.click();
    button.click();

    EXPECT_EQ(clicks, 2);
    // Exactly one dialog, an error captioned "Erro" whose text is the exception's message.
    ASSERT_EQ(dialogs->Shown().size(), 1);
    EXPECT_EQ(dialogs->Shown()[0].kind, TScriptedDialogs::TKind::Error);
    EXPECT_EQ(dialogs->Shown()[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(dialogs->Shown()[0].text, QStringLiteral("'abc' não é um número válido"));
}

TEST(ErrorReportTest, TheApplicationReportsWhatEscapesAnyEvent)
{
    TScriptedDialogsScope dialogs;
    // The receiver throws from every event, so sendEvent must return false and the application
    // must show the exception's message.
    struct TThrowing : QObject {
        bool event(QEvent*) override { throw std::runtime_error("falha inesperada"); }
    } receiver;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
    ASSERT_EQ(dialogs->Shown().size(), 1);
    EXPECT_EQ(dialogs->Shown()[0].text, QStringLiteral("falha inesperada"));
}

TEST(AbbreviateNameTest, ShortensOnlyTheLongMiddleWords)
{
    struct TCase {
        const char* in;
        const char* out;
    };
    // Middle words of four or more letters become their initial and a dot; shorter middle words
    // and the first and last words stay whole, and outer spaces are trimmed.
    const TCase cases[] = {
        {"Maria Aparecida da Silva Santos", "Maria A. da S. Santos"},
        {"Ana Beatriz Lima", "Ana B. Lima"},
        {"Ana Bia Lima", "Ana Bia Lima"},
        {"  José   ", "José"},
        {"João Carlos", "João Carlos"},
        {"  Pedro Álvares Cabral  ", "Pedro Á. Cabral"},
        {"Ana  Beatriz Lima", "Ana  B. Lima"}, // two spaces make an empty word, kept as it is
        {"", ""},
        // More than twenty words: every middle word is handled, nothing is dropped.
        {"A Bbbb C Dddd E Ffff G Hhhh I Jjjj K Llll M Nnnn O Pppp Q Rrrr S Tttt U Vvvv",
         "A B. C D. E F. G H. I J. K L. M N. O P. Q R. S T. U Vvvv"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AbbreviateName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ProgramIconTest, IsDrawnAtTheWindowAndMenuSizes)
{
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 256}) {
        const QImage picture = icon.pixmap(size, size).toImage();
        // The pixmap must come at exactly the requested size, not a smaller one.
        EXPECT_EQ(picture.size(), QSize(size, size));
        // The centre cell is filled, the corners are left clear.
        EXPECT_NE(picture.pixelColor(size / 2, size / 2).alpha(), 0) << size;
        EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << size;
    }
}

} // namespace
