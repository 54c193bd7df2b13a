// The operator's manual as the help window reads it: its folder, its pages in the index's order, where a link of
// a page may lead, and which pages hold the words an operator looks for. No widget here.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// One page of the manual: its file and the title the help window lists it under.
struct THelpPage {
    QString file; // absolute path inside the manual's folder
    QString title;
    QUrl Url() const { return QUrl::fromLocalFile(file); }
};

// Where a link of a page leads, and what the operator is told when it is not followed.
struct THelpLink {
    enum class TKind {
        Page,    // a page of the manual: url is the page, with the anchor when the link had one
        Outside, // an address or a file outside the manual's folder: never loaded
        Missing, // a page inside the folder that is not there or cannot be read
        NotPage  // a file of the manual that is not a page (a picture, the style sheet)
    };
    TKind kind = TKind::Outside;
    QUrl url;
    QString message; // empty for a page
};

// A stretch of a text where a searched word was found.
struct THelpMatch {
    int start = 0;
    int length = 0;
    bool operator==(const THelpMatch&) const = default;
};

class THelpManual {
public:
    // Reads the manual whose first page is indexFile: the index itself, then the pages it links in the order they
    // come, then any other page of the folder by name. Error() tells when the index could not be read.
    explicit THelpManual(const QString& indexFile);

    QString Folder() const { return FFolder; }
    QUrl IndexUrl() const { return QUrl::fromLocalFile(FIndex); }
    const QList<THelpPage>& Pages() const { return FPages; }
    // Why the manual cannot be shown, in the operator's words; empty when it can.
    QString Error() const { return FError; }

    // True when the address is a file inside the manual's folder (after "..", links and symbolic links are
    // followed); addresses of any other kind are never inside.
    bool Contains(const QUrl& url) const;
    // The content of a file of the manual, for the window to show: nothing when the address is not inside the
    // manual's folder or the file cannot be read.
    std::optional<QByteArray> Read(const QUrl& url) const;
    // Where a link of the page "from" leads.
    THelpLink Follow(const QUrl& from, const QUrl& link) const;

    // The positions in Pages() of the pages whose text holds every word of the query, in the index's order; empty
    // for a query without words. Case and accents do not count: "celula" finds "Células".
    QList<int> Search(const QString& query) const;

private:
    QString FFolder; // canonical
    QString FIndex;
    QString FError;
    QList<THelpPage> FPages;
    QStringList FTexts; // each page's main text, folded
};

namespace HelpText {

// The text with case and accents taken away, one character for each character of the text, so a position in the
// folded text is the same position in the text.
QString Fold(const QString& text);
// The words of a query, folded; blanks and punctuation separate them.
QStringList Words(const QString& query);
// Every place in the text where one of the words (folded, as Words gives them) is found, in the text's order.
QList<THelpMatch> Matches(const QString& text, const QStringList& words);
// The readable text of an HTML page: the part inside <main> when there is one, else the body, without tags and
// with the character references decoded.
QString PlainText(const QString& html);
// The title of an HTML page: its first <h1>, else its <title>; empty when it has neither.
QString Title(const QString& html);

} // namespace HelpText
