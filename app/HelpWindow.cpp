/*
 * Shows the manual in a window: a side tab with the page index and the search results, a text
 * browser for the pages, and a bar with back, forward, home and a search field. The page and every
 * picture or style sheet it names are loaded through the manual's Read, because both the browser
 * and its document override loadResource. Links are never followed by the browser itself: they go
 * to OpenLink, which asks the manual's Follow whether to show a page or only tell a message. Each
 * page change comes back through sourceChanged to PageShown, which selects the page's row in the
 * index and marks the searched words again. The newest window is kept in gOpenWindow so that Open
 * brings it forward instead of reading the manual a second time.
 */
#include "HelpWindow.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "Shell.h"
#include "WindowLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself once the window object is destroyed, so OpenWindow then
// returns nullptr.
QPointer<TfrmHelp> gOpenWindow;

// What the manual's pages name (pictures, the style sheet) is read only from the manual's folder, whatever a
// page's HTML says. A text document left to itself reads any local file it is given a name of.
class TManualDocument : public QTextDocument {
public:
    // Keeps a reference, not a copy: the manual must stay alive for as long as the document can
    // load resources.
    TManualDocument(const THelpManual& manual, QObject* parent) : QTextDocument(parent), FManual(manual) {}

protected:
    QVariant loadResource(int, const QUrl& name) override
    {
        const QUrl base = baseUrl().isEmpty() ? QUrl(metaInformation(QTextDocument::DocumentUrl)) : baseUrl();
        const std::optional<QByteArray> content = FManual.Read(name.isRelative() ? base.resolved(name) : name);
        return content ? QVariant(*content) : QVariant();
    }

private:
    const THelpManual& FManual;
};

// A text browser that reads its pages only from the manual's folder, however it is asked for one.
class THelpBrowser : public QTextBrowser {
public:
    THelpBrowser(const THelpManual& manual, QWidget* parent) : QTextBrowser(parent), FManual(manual)
    {
        // The browser's own document is replaced so that resource loads made by the document also
        // pass through the manual; as its parent, the browser deletes it.
        setDocument(new TManualDocument(manual, this));
    }

    // Called when the browser loads a page (setSource, back, forward); relative names are resolved
    // against the page now shown.
    QVariant loadResource(int, const QUrl& name) override
    {
        const std::optional<QByteArray> content = FManual.Read(name.isRelative() ? source().resolved(name) : name);
        return content ? QVariant(*content) : QVariant();
    }

private:
    const THelpManual& FManual;
};

// The object name lets the button be found by name with findChild.
QToolButton* Tool(const char* name, const QString& text, const QString& hint)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

QListWidget* List(const char* name)
{
    auto* list = new QListWidget;
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

// Picks the wording by count: 0 gives the "nenhuma página" sentence, 1 the singular, and 3 with
// query lente gives 3 páginas contêm "lente".
QString ResultsText(int count, const QString& query)
{
    if (count == 0)
        return QStringLiteral("Nenhuma página do manual contém \"%1\".").arg(query);
    if (count == 1)
        return QStringLiteral("1 página contém \"%1\".").arg(query);
    return QStringLiteral("%1 páginas contêm \"%2\".").arg(count).arg(query);
}

} // namespace

TfrmHelp::TfrmHelp(THelpManual manual, QWidget* parent) : QWidget(parent), FManual(std::move(manual))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Ajuda do Polycyte"));

    FBack = Tool("btnBack", QStringLiteral("◀ Voltar"), QStringLiteral("Volta à página anterior"));
    FForward = Tool("btnForward", QStringLiteral("Avançar ▶"), QStringLiteral("Vai à página seguinte"));
    QToolButton* home = Tool("btnHome", QStringLiteral("Início"), QStringLiteral("Volta ao índice do manual"));
    FSearch = new QLineEdit;
    FSearch->setObjectName(QStringLiteral("edtSearch"));
    FSearch->setPlaceholderText(QStringLiteral("Procurar no manual"));
    FSearch->setClearButtonEnabled(true);
    auto* search = new QPushButton(QStringLiteral("Procurar"));
    search->setObjectName(QStringLiteral("btnSearch"));

    FPages = List("lstPages");
    // Rows are added in the order of Pages(), so a row number is also the page's index; the
    // itemActivated handler and PageShown rely on this.
    for (const THelpPage& page : FManual.Pages())
        FPages->addItem(page.title);
    FResults = List("lstResults");
    FResultsState = new QLabel;
    FResultsState->setObjectName(QStringLiteral("lblResults"));
    FResultsState->setWordWrap(true);
    auto* results = new QWidget;
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(FResultsState);
    resultsLayout->addWidget(FResults);
    FSide = new QTabWidget;
    FSide->setObjectName(QStringLiteral("tabSide"));
    // The index is tab 0 and the search tab is 1; Search switches to index 1.
    FSide->addTab(FPages, QStringLiteral("Índice"));
    FSide->addTab(results, QStringLiteral("Procura"));

    FBrowser = new THelpBrowser(FManual, this);
    FBrowser->setObjectName(QStringLiteral("brwPage"));
    // Every link passes through OpenLink, which decides whether it stays in the manual.
    FBrowser->setOpenLinks(false);
    // External links are not handed to the desktop either; they too end up in anchorClicked.
    FBrowser->setOpenExternalLinks(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(FBack);
    bar->addWidget(FForward);
    bar->addWidget(home);
    bar->addSpacing(12);
    bar->addWidget(FSearch, 1);
    bar->addWidget(search);
    auto* split = new QSplitter;
    split->addWidget(FSide);
    split->addWidget(FBrowser);
    // The browser gets three times the stretch of the side tabs when the splitter grows.
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    resize(kUsefulSize);

    // Both start disabled because the browser only signals availability when it changes, and a new
    // window has no history yet.
    FBack->setEnabled(false);
    FForward->setEnabled(false);
    connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QWidget::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, FForward, &QWidget::setEnabled);
    connect(FBack, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(FForward, &QToolButton::clicked, FBrowser, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, Guarded([this] { ShowPage(FManual.IndexUrl()); }));
    connect(FBrowser, &QTextBrowser::anchorClicked, this, Guarded([this](const QUrl& link) { OpenLink(link); }));
    // The signal carries the page: the browser's source() names the new page only once the signal is over.
    connect(FBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl& page) { PageShown(page); });
    // value(row) gives a default page rather than reading past the list when the row is out of
    // range.
    connect(FPages, &QListWidget::itemActivated, this,
            Guarded([this](QListWidgetItem* item) { ShowPage(FManual.Pages().value(FPages->row(item)).Url()); }));
    // A single click re-emits itemActivated, so clicking opens a page just as Enter or a double
    // click does.
    connect(FPages, &QListWidget::itemClicked, FPages, &QListWidget::itemActivated);
    connect(FSearch, &QLineEdit::returnPressed, this, Guarded([this] { Search(); }));
    connect(search, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(FResults, &QListWidget::itemActivated, this, Guarded([this](QListWidgetItem* item) { OpenResult(item); }));
    connect(FResults, &QListWidget::itemClicked, FResults, &QListWidget::itemActivated);

    // Registered before the first page is shown.
    gOpenWindow = this;
    // Shown last: loading the page emits sourceChanged, and PageShown needs the index list and the
    // (still empty) search words to exist already.
    ShowPage(FManual.IndexUrl());
}

TfrmHelp::~TfrmHelp() = default;

TfrmHelp* TfrmHelp::OpenWindow() { return gOpenWindow.data(); }

TfrmHelp* TfrmHelp::Open(TShell& shell, const QString& indexFile)
{
    // A window already open is reused and the manual is not read again.
    if (TfrmHelp* open = OpenWindow()) {
        open->BringForward();
        return open;
    }
    THelpManual manual(indexFile);
    // A manual that reports an error gets a warning and no window at all.
    if (!manual.Error().isEmpty()) {
        Dialogs().Warning(QStringLiteral("AVISO"), manual.Error());
        return nullptr;
    }
    // Made without a parent; the shell takes it as a child window.
    auto* window = new TfrmHelp(std::move(manual));
    shell.AddChildWindow(window);
    PlaceCentred(window, kUsefulSize);
    return window;
}

void TfrmHelp::BringForward() { BringWindowForward(this); }

void TfrmHelp::OpenLink(const QUrl& link)
{
    // The link is judged relative to the page now shown; every kind other than Page is only
    // reported.
    const THelpLink target = FManual.Follow(FBrowser->source(), link);
    if (target.kind != THelpLink::TKind::Page) {
        // What leaves the manual is not handed to the desktop either: the address is told, the page stays.
        Dialogs().Information(QStringLiteral("Ajuda do Polycyte"), target.message);
        return;
    }
    ShowPage(target.url);
}

// The resource type is given explicitly so the browser always treats the file as HTML.
void TfrmHelp::ShowPage(const QUrl& page) { FBrowser->setSource(page, QTextDocument::HtmlResource); }

void TfrmHelp::Search()
{
    // simplified() trims the query and folds runs of whitespace, so "  lente   ocular " is
    // searched as "lente ocular".
    const QString query = FSearch->text().simplified();
    FSearchWords = HelpText::Words(query);
    FResults->clear();
    // A query without words clears the results, the count line and the marks on the page.
    if (FSearchWords.isEmpty()) {
        FResultsState->clear();
        Highlight(false);
        return;
    }
    const QList<int> found = FManual.Search(query);
    for (int page : found) {
        auto* item = new QListWidgetItem(FManual.Pages()[page].title, FResults);
        // The page index is kept in the item, because the results list has its own row order.
        item->setData(Qt::UserRole, page);
    }
    FResultsState->setText(ResultsText(int(found.size()), query));
    FSide->setCurrentIndex(1);
    // The new words are marked on the page already shown without moving the view.
    Highlight(false);
}

void TfrmHelp::OpenResult(QListWidgetItem* item)
{
    const QUrl page = FManual.Pages().value(item->data(Qt::UserRole).toInt()).Url();
    // The page is loaded only when its file differs from the one shown, fragment aside; the marks
    // are redrawn and the view goes to the first of them either way.
    if (FBrowser->source().adjusted(QUrl::RemoveFragment) != page)
        ShowPage(page);
    Highlight(true);
}

void TfrmHelp::Highlight(bool toFirst)
{
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat mark;
    mark.setBackground(QColor(255, 230, 0));
    // Offsets found in the document's plain text are used directly as cursor positions in the same
    // document.
    for (const THelpMatch& match : HelpText::Matches(FBrowser->document()->toPlainText(), FSearchWords)) {
        QTextCursor cursor(FBrowser->document());
        cursor.setPosition(match.start);
        cursor.setPosition(match.start + match.length, QTextCursor::KeepAnchor);
        marks.append({cursor, mark});
    }
    // Extra selections only paint the text; the document itself is not changed, and an empty list
    // removes earlier marks.
    FBrowser->setExtraSelections(marks);
    if (toFirst && !marks.isEmpty()) {
        QTextCursor first = marks.front().cursor;
        // The cursor is collapsed to the start of the first mark so that the view scrolls there
        // without leaving the word selected.
        first.setPosition(first.selectionStart());
        FBrowser->setTextCursor(first);
        FBrowser->ensureCursorVisible();
    }
}

void TfrmHelp::PageShown(const QUrl& page)
{
    // A link to page.html#part matches the index row of page.html.
    const QUrl file = page.adjusted(QUrl::RemoveFragment);
    for (int row = 0; row < FManual.Pages().size(); ++row) {
        if (FManual.Pages()[row].Url() == file) {
            // The index list's signals are blocked while its row changes, so selecting it does not
            // act back on the browser. With no matching row, the selection stays as it was.
            const QSignalBlocker quiet(FPages);
            FPages->setCurrentRow(row);
        }
    }
    Highlight(false);
}
