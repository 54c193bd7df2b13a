// The help window over the operator's manual: its index, links between pages and back, pictures, the search
// without regard to case or accents, and links that would leave the manual; on a small manual made here and on
// the manual built beside the test programs.
#include "HelpWindow.h"
#include "DesktopServices.h"
#include "HelpManual.h"
#include "QtPrinters.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

void Write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// A manual of a few pages in a temporary folder, with a picture, a page the index does not link, a page cut
// short with bytes that are not UTF-8, and files beside the manual's folder that no link may reach.
class THelpFixture {
public:
    THelpFixture()
    {
        QDir(FRoot.path()).mkpath(QStringLiteral("manual/pictures"));
        // The menu of every page links the settings page first; the index's own order must not follow it.
        const QByteArray nav = "<nav><a href=\"ajustes.html\">Ajustes</a> · <a href=\"index.html\">Menu do "
                               "manual</a></nav>";
        Write(Page("index.html"), "<html><head><meta charset=\"utf-8\"><title>Teste — Manual</title></head><body>" +
                                      nav +
                                      "<main><h1>Manual de teste</h1><ol>"
                                      "<li><a href=\"celulas.html\">Contagem</a></li>"
                                      "<li><a href=\"ajustes.html#foco\">Ajustes</a></li>"
                                      "<li><a href=\"celulas.html\">Contagem outra vez</a></li>"
                                      "<li><a href=\"quebrada.html\">Página com defeito</a></li>"
                                      "<li><a href=\"naoexiste.html\">Página que falta</a></li>"
                                      "<li><a href=\"https://exemplo.com.br/\">O site</a></li>"
                                      "<li><a href=\"../fora.html\">Fora</a></li></ol></main></body></html>");
        Write(Page("celulas.html"),
              "<html><head><meta charset=\"utf-8\"></head><body>" + nav +
                  "<main><h1>Contagem de c&eacute;lulas</h1>"
                  "<p>A densidade de <strong>CÉLULAS</strong> da córnea cai com a idade; cada célula conta.</p>"
                  "<p><img src=\"pictures/endotelio.png\" alt=\"endotélio\"> <img src=\"../fora.png\"></p>"
                  "<p>Veja <a href=\"ajustes.html#foco\">o foco</a>, <a href=\"mailto:suporte@exemplo.com.br\">o "
                  "suporte</a> e <a href=\"../fora.html\">fora</a>.</p></main></body></html>");
        Write(Page("ajustes.html"),
              "<html><head><meta charset=\"utf-8\"></head><body>" + nav +
                  "<main><h1>Ajustes da câmera</h1><p>Antes da calibração, limpe a cornea.</p>"
                  "<h2><a id=\"foco\"></a>Foco</h2><p>O foco se acerta com o joystick.</p></main></body></html>");
        Write(Page("quebrada.html"), "<html><body><main><h1>Página quebr\xff\xfe ada com defeito <p>sem fim");
        Write(Page("solta.html"), "<html><body><main><h1>Página solta</h1><p>Lente de contato.</p></main></body>");
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        EXPECT_TRUE(picture.save(Page("pictures/endotelio.png")));
        EXPECT_TRUE(picture.save(FRoot.filePath(QStringLiteral("fora.png"))));
        Write(FRoot.filePath(QStringLiteral("fora.html")), "<html><body><h1>Fora do manual</h1></body></html>");
        QFile::link(FRoot.filePath(QStringLiteral("fora.html")), Page("ligacao.html"));
    }

    QString Page(const char* name) const { return FRoot.filePath(QStringLiteral("manual/") + QLatin1String(name)); }
    QString Index() const { return Page("index.html"); }
    QUrl Url(const char* name) const { return QUrl::fromLocalFile(QFileInfo(Page(name)).canonicalFilePath()); }

private:
    QTemporaryDir FRoot;
};

QStringList Files(const THelpManual& manual)
{
    QStringList files;
    for (const THelpPage& page : manual.Pages())
        files << QFileInfo(page.file).fileName();
    return files;
}

QStringList Titles(const THelpManual& manual)
{
    QStringList titles;
    for (const THelpPage& page : manual.Pages())
        titles << page.title;
    return titles;
}

// ---- The manual, without a window ----

// The index's own links give the order, each page once, under its first heading (the link's text when it has
// none); links that leave the manual or lead nowhere give no page; a page nobody links comes last.
TEST(HelpWindowManualTest, PagesComeInTheIndexsOrderWithTheirTitles)
{
    THelpFixture fixture;
    const THelpManual manual(fixture.Index());
    ASSERT_TRUE(manual.Error().isEmpty()) << manual.Error().toStdString();
    // ligacao.html is a symbolic link to a page outside the folder: not a page of the manual.
    EXPECT_EQ(Files(manual),
              (QStringList{"index.html", "celulas.html", "ajustes.html", "quebrada.html", "solta.html"}));
    EXPECT_EQ(Titles(manual), (QStringList{"Manual de teste", "Contagem de células", "Ajustes da câmera",
                                           "Página com defeito", "Página solta"}));
}

TEST(HelpWindowManualTest, AMissingOrUnreadableIndexIsToldAndNothingIsInside)
{
    QTemporaryDir empty;
    const QString missing = empty.filePath(QStringLiteral("manual/index.html"));
    const THelpManual none(missing);
    EXPECT_TRUE(none.Error().contains(missing)) << none.Error().toStdString();
    EXPECT_TRUE(none.Error().startsWith(QStringLiteral("Não foi possível abrir a ajuda")))
        << none.Error().toStdString();
    EXPECT_TRUE(none.Pages().isEmpty());
    EXPECT_FALSE(none.Contains(QUrl::fromLocalFile(missing)));
    EXPECT_TRUE(none.Search(QStringLiteral("manual")).isEmpty());

    // A folder named like the index is no index either.
    ASSERT_TRUE(QDir(empty.path()).mkpath(QStringLiteral("manual/index.html")));
    EXPECT_FALSE(THelpManual(missing).Error().isEmpty());
}

TEST(HelpWindowManualTest, ALinkIsFollowedOnlyToAPageInsideTheManual)
{
    THelpFixture fixture;
    const THelpManual manual(fixture.Index());
    const QUrl from = fixture.Url("celulas.html");
    using K = THelpLink::TKind;
    const struct {
        const char* link;
        K kind;
        const char* page; // the page followed to, for K::Page
    } cases[] = {
        {"index.html", K::Page, "index.html"},
        {"ajustes.html#foco", K::Page, "ajustes.html"},
        {"#topo", K::Page, "celulas.html"},
        {"./pictures/../ajustes.html", K::Page, "ajustes.html"},
        {"https://exemplo.com.br/", K::Outside, nullptr},
        {"http://exemplo.com.br/manual/index.html", K::Outside, nullptr},
        {"mailto:suporte@exemplo.com.br", K::Outside, nullptr},
        {"javascript:alert(1)", K::Outside, nullptr},
        {"../fora.html", K::Outside, nullptr},
        {"pictures/../../fora.html", K::Outside, nullptr},
        {"%2E%2E/fora.html", K::Outside, nullptr},
        {"file:///etc/passwd", K::Outside, nullptr},
        {"//servidor/manual/index.html", K::Outside, nullptr},
        {"ligacao.html", K::Outside, nullptr}, // a symbolic link to a page outside
        {"naoexiste.html", K::Missing, nullptr},
        {"pictures/endotelio.png", K::NotPage, nullptr},
        {"manual.css", K::Missing, nullptr},
    };
    for (const auto& c : cases) {
        const QString written = QString::fromUtf8(c.link);
        const THelpLink target = manual.Follow(from, QUrl(written));
        EXPECT_EQ(int(target.kind), int(c.kind)) << c.link;
        if (c.kind == K::Page) {
            EXPECT_EQ(target.url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments), fixture.Url(c.page))
                << c.link;
            EXPECT_EQ(target.url.fragment(), QUrl(written).fragment()) << c.link;
            EXPECT_TRUE(target.message.isEmpty()) << c.link;
        } else {
            EXPECT_TRUE(target.message.contains(QUrl(written).toString()))
                << c.link << ": " << target.message.toStdString();
        }
        if (c.kind == K::Outside) {
            EXPECT_TRUE(target.message.contains(QStringLiteral("leva para fora do manual"))) << c.link;
        }
    }
}

// The search reads each page's own text (not the menu all pages share, not the tags), every word of the query
// must be on the page, and neither case nor accents count.
TEST(HelpWindowManualTest, TheSearchFindsThePagesHoldingEveryWordWhateverTheAccents)
{
    THelpFixture fixture;
    const THelpManual manual(fixture.Index());
    const struct {
        const char* query;
        QStringList files;
    } cases[] = {
        {"células", {"celulas.html"}},
        {"CELULAS", {"celulas.html"}},
        {"celula", {"celulas.html"}}, // part of a word is found
        {"córnea", {"celulas.html", "ajustes.html"}},
        {"cornea", {"celulas.html", "ajustes.html"}},
        {"Córnea, JOYSTICK!", {"ajustes.html"}},
        {"cornea foco", {"celulas.html", "ajustes.html"}}, // the link's text "o foco" counts
        {"calibracao", {"ajustes.html"}},
        {"Calibração", {"ajustes.html"}},
        {"manual", {"index.html"}}, // "Menu do manual" of every page's menu does not count
        {"ajustes", {"index.html", "ajustes.html"}},
        {"strong", {}},
        {"quebr", {"quebrada.html"}},
        {"lente", {"solta.html"}},
        {"fora", {"index.html", "celulas.html"}}, // the links' text; the page outside is never read
        {"cornea inexistente", {}},
        {"", {}},
        {" ,.; ", {}},
    };
    for (const auto& c : cases) {
        QStringList found;
        for (int page : manual.Search(QString::fromUtf8(c.query)))
            found << QFileInfo(manual.Pages()[page].file).fileName();
        EXPECT_EQ(found, c.files) << c.query;
    }
}

TEST(HelpWindowManualTest, MatchesArePlacesInTheTextAsShown)
{
    // One character for each character, so a place in the folded text is the same place in the text.
    EXPECT_EQ(HelpText::Fold(QStringLiteral("Ação, CÓRNEA e Über")), QStringLiteral("acao, cornea e uber"));
    const QString text = QStringLiteral("Células e CELULAS; célula.");
    const QList<THelpMatch> expected{{0, 6}, {10, 6}, {19, 6}};
    EXPECT_EQ(HelpText::Matches(text, HelpText::Words(QStringLiteral("celula"))), expected);
    EXPECT_EQ(HelpText::Matches(text, HelpText::Words(QStringLiteral("é e"))).size(), 4);
    EXPECT_TRUE(HelpText::Matches(text, {}).isEmpty());
    EXPECT_EQ(HelpText::Words(QStringLiteral("  Córnea-CORNEA  foco ")), (QStringList{"cornea", "foco"}));
    EXPECT_EQ(HelpText::PlainText(QStringLiteral("<nav>Menu</nav><main><h1>A&amp;B</h1><p>c&#233;lula "
                                                 "<em>x</em>y&nbsp;z</p><style>p{}</style></main>")),
              QStringLiteral("A&B célula xy z"));
    // Named references of accented letters and of the usual signs; one not known stays as written.
    EXPECT_EQ(HelpText::PlainText(QStringLiteral("<p>A&ccedil;&atilde;o &Eacute; &ecirc; &uuml; &ndash; "
                                                 "&#x2192; &nada; &acutex;</p>")),
              QStringLiteral("Ação É ê ü – → &nada; &acutex;"));
}

// ---- The window ----

class HelpWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const QPointer<QWidget>& child : FShell.FChildren)
            delete child.data();
    }

    TfrmHelp* Open(const QString& index)
    {
        TfrmHelp* window = TfrmHelp::Open(FShell, index);
        if (window) {
            FBrowser = window->findChild<QTextBrowser*>(QStringLiteral("brwPage"));
            FPages = window->findChild<QListWidget*>(QStringLiteral("lstPages"));
        }
        return window;
    }
    QString Page() const { return QFileInfo(FBrowser->source().toLocalFile()).fileName(); }
    template <typename T>
    T* Child(TfrmHelp* window, const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    THelpFixture FFixture;
    TRecordingShell FShell;
    TScriptedDialogsScope FDialogs;
    QTextBrowser* FBrowser = nullptr;
    QListWidget* FPages = nullptr;
};

TEST_F(HelpWindowTest, OpensAtTheIndexAndASecondOpenBringsTheSameWindow)
{
    TfrmHelp* window = Open(FFixture.Index());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->objectName(), QStringLiteral("frmHelp"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ajuda do Polycyte"));
    ASSERT_TRUE(FBrowser && FPages);
    EXPECT_EQ(FBrowser->source(), FFixture.Url("index.html"));
    EXPECT_TRUE(FBrowser->toPlainText().contains(QStringLiteral("Manual de teste")));
    ASSERT_EQ(FPages->count(), 5);
    EXPECT_EQ(FPages->item(1)->text(), QStringLiteral("Contagem de células"));
    EXPECT_EQ(FPages->currentRow(), 0);
    EXPECT_FALSE(Child<QToolButton>(window, "btnBack")->isEnabled());
    EXPECT_FALSE(Child<QToolButton>(window, "btnForward")->isEnabled());

    EXPECT_EQ(Open(FFixture.Index()), window);
    EXPECT_EQ(FShell.FChildren.size(), 1);
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(HelpWindowTest, ALinkIsFollowedAndBackForwardAndHomeReturn)
{
    TfrmHelp* window = Open(FFixture.Index());
    ASSERT_TRUE(window);
    emit FBrowser->anchorClicked(QUrl(QStringLiteral("celulas.html")));
    EXPECT_EQ(Page(), QStringLiteral("celulas.html"));
    EXPECT_TRUE(FBrowser->toPlainText().contains(QStringLiteral("cada célula conta")));
    EXPECT_EQ(FPages->currentRow(), 1);
    emit FBrowser->anchorClicked(QUrl(QStringLiteral("ajustes.html#foco")));
    EXPECT_EQ(Page(), QStringLiteral("ajustes.html"));
    EXPECT_EQ(FBrowser->source().fragment(), QStringLiteral("foco"));

    Child<QToolButton>(window, "btnBack")->click();
    EXPECT_EQ(Page(), QStringLiteral("celulas.html"));
    Child<QToolButton>(window, "btnBack")->click();
    EXPECT_EQ(Page(), QStringLiteral("index.html"));
    EXPECT_FALSE(Child<QToolButton>(window, "btnBack")->isEnabled());
    ASSERT_TRUE(Child<QToolButton>(window, "btnForward")->isEnabled());
    Child<QToolButton>(window, "btnForward")->click();
    EXPECT_EQ(Page(), QStringLiteral("celulas.html"));
    Child<QToolButton>(window, "btnHome")->click();
    EXPECT_EQ(Page(), QStringLiteral("index.html"));

    // The index's list opens its pages too, the broken one included, as far as it can be read.
    emit FPages->itemActivated(FPages->item(3));
    EXPECT_EQ(Page(), QStringLiteral("quebrada.html"));
    EXPECT_TRUE(FBrowser->toPlainText().contains(QStringLiteral("sem fim")));
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

// The page's picture is loaded from the manual's folder; the one beside the folder is not, nor is any page there.
TEST_F(HelpWindowTest, APictureOfThePageLoadsAndNothingOutsideTheFolderDoes)
{
    ASSERT_TRUE(Open(FFixture.Index()));
    emit FBrowser->anchorClicked(QUrl(QStringLiteral("celulas.html")));
    ASSERT_EQ(Page(), QStringLiteral("celulas.html"));
    QTextDocument* document = FBrowser->document();
    const QVariant picture = document->resource(QTextDocument::ImageResource, QUrl("pictures/endotelio.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(QImage::fromData(picture.toByteArray()).isNull());
    EXPECT_TRUE(document->resource(QTextDocument::ImageResource, QUrl("../fora.png")).isNull());
    EXPECT_TRUE(document
                    ->resource(QTextDocument::ImageResource,
                               QUrl::fromLocalFile(QFileInfo(FFixture.Page("../fora.png")).absoluteFilePath()))
                    .isNull());
    // Even asked for directly, the browser reads no page outside the manual.
    FBrowser->setSource(QUrl::fromLocalFile(QFileInfo(FFixture.Page("../fora.html")).absoluteFilePath()));
    EXPECT_FALSE(FBrowser->toPlainText().contains(QStringLiteral("Fora do manual")));
}

// A link that leaves the manual or leads nowhere is told, with the link as written; the page and its history stay
// as they were and nothing goes to the desktop.
TEST_F(HelpWindowTest, ALinkOutsideTheManualIsToldAndNotLoaded)
{
    TfrmHelp* window = Open(FFixture.Index());
    ASSERT_TRUE(window);
    emit FBrowser->anchorClicked(QUrl(QStringLiteral("celulas.html")));
    const QString shown = FBrowser->toPlainText();
    QStringList desktop;
    DesktopServices::TDocumentOpenerScope viewer([&](const QString& path) {
        desktop << path;
        return true;
    });
    for (const char* link : {"../fora.html", "https://exemplo.com.br/", "mailto:suporte@exemplo.com.br", "ligacao.html",
                             "naoexiste.html", "pictures/endotelio.png"}) {
        FDialogs->Clear();
        emit FBrowser->anchorClicked(QUrl(QString::fromLatin1(link)));
        EXPECT_EQ(Page(), QStringLiteral("celulas.html")) << link;
        EXPECT_EQ(FBrowser->toPlainText(), shown) << link;
        ASSERT_EQ(FDialogs->Shown().size(), 1) << link;
        EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Information) << link;
        EXPECT_TRUE(FDialogs->LastText().contains(QString::fromLatin1(link))) << FDialogs->LastText().toStdString();
    }
    EXPECT_TRUE(desktop.isEmpty());
    Child<QToolButton>(window, "btnBack")->click();
    EXPECT_EQ(Page(), QStringLiteral("index.html"));
}

// The search lists the pages that hold the words; the one chosen opens with each place of them marked.
TEST_F(HelpWindowTest, TheSearchListsThePagesAndMarksTheWordsOnTheOneOpened)
{
    TfrmHelp* window = Open(FFixture.Index());
    ASSERT_TRUE(window);
    auto* search = Child<QLineEdit>(window, "edtSearch");
    auto* results = Child<QListWidget>(window, "lstResults");
    auto* state = Child<QLabel>(window, "lblResults");

    search->setText(QStringLiteral("CELULAS"));
    Child<QPushButton>(window, "btnSearch")->click();
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(results->item(0)->text(), QStringLiteral("Contagem de células"));
    EXPECT_EQ(state->text(), QStringLiteral("1 página contém \"CELULAS\"."));
    emit results->itemActivated(results->item(0));
    EXPECT_EQ(Page(), QStringLiteral("celulas.html"));
    QStringList marked;
    for (const QTextEdit::ExtraSelection& mark : FBrowser->extraSelections())
        marked << mark.cursor.selectedText();
    EXPECT_EQ(marked, (QStringList{"células", "CÉLULAS"}));
    EXPECT_EQ(FBrowser->textCursor().position(), FBrowser->extraSelections().front().cursor.selectionStart());

    search->setText(QStringLiteral("cornea"));
    emit search->returnPressed();
    EXPECT_EQ(results->count(), 2);
    EXPECT_EQ(state->text(), QStringLiteral("2 páginas contêm \"cornea\"."));
    emit results->itemActivated(results->item(1));
    EXPECT_EQ(Page(), QStringLiteral("ajustes.html"));
    ASSERT_EQ(FBrowser->extraSelections().size(), 1);
    EXPECT_EQ(FBrowser->extraSelections()[0].cursor.selectedText(), QStringLiteral("cornea"));

    search->setText(QStringLiteral("xilofone"));
    emit search->returnPressed();
    EXPECT_EQ(results->count(), 0);
    EXPECT_EQ(state->text(), QStringLiteral("Nenhuma página do manual contém \"xilofone\"."));
    EXPECT_TRUE(FBrowser->extraSelections().isEmpty());
}

TEST_F(HelpWindowTest, AManualThatCannotBeReadIsToldAndNoWindowOpens)
{
    QTemporaryDir empty;
    const QString index = empty.filePath(QStringLiteral("index.html"));
    EXPECT_EQ(Open(index), nullptr);
    EXPECT_TRUE(FShell.FChildren.isEmpty());
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Warning);
    EXPECT_TRUE(FDialogs->LastText().contains(index)) << FDialogs->LastText().toStdString();
}

// The manual built beside the program: every page is listed, every page opens, and every picture of every page
// loads in the window.
TEST_F(HelpWindowTest, TheBuiltManualOpensWithEveryPageAndPicture)
{
    const QDir built(QCoreApplication::applicationDirPath() + QStringLiteral("/manual"));
    ASSERT_TRUE(built.exists(QStringLiteral("index.html"))) << "the manual is built before the test programs";
    TfrmHelp* window = Open(built.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(window);
    const QList<THelpPage>& pages = window->Manual().Pages();
    EXPECT_EQ(pages.size(), built.entryList({QStringLiteral("*.html")}, QDir::Files).size());
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages[0].title, QStringLiteral("Manual do Polycyte"));
    EXPECT_EQ(FPages->count(), pages.size());

    int pictures = 0;
    for (int row = 0; row < FPages->count(); ++row) {
        emit FPages->itemActivated(FPages->item(row));
        EXPECT_EQ(FBrowser->source(), pages[row].Url());
        EXPECT_FALSE(FBrowser->toPlainText().trimmed().isEmpty()) << pages[row].file.toStdString();
        for (QTextBlock block = FBrowser->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat())
                    continue;
                ++pictures;
                const QString name = format.toImageFormat().name();
                EXPECT_FALSE(FBrowser->document()->resource(QTextDocument::ImageResource, QUrl(name)).isNull())
                    << pages[row].file.toStdString() << ": " << name.toStdString();
            }
        }
    }
    EXPECT_GT(pictures, 0);

    // "Calibração" is found with and without its accents, on the calibration page among others.
    const QList<int> accented = window->Manual().Search(QStringLiteral("Calibração"));
    EXPECT_EQ(window->Manual().Search(QStringLiteral("calibracao")), accented);
    EXPECT_TRUE(accented.contains(
        int(std::find_if(pages.cbegin(), pages.cend(),
                         [](const THelpPage& page) { return page.file.endsWith(QLatin1String("/calibracao.html")); }) -
            pages.cbegin())));
    EXPECT_LT(accented.size(), pages.size());
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

} // namespace
