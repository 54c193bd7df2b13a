/*
 * Reads the manual's index and pages into titles and folded texts, and judges links and reads
 * against the manual's canonical folder. The constructor sets FFolder and FIndex, then lists pages
 * through add, which keeps FPages and FTexts in step with one entry per canonical path. Because of
 * this, the positions Search returns are positions in Pages(). Follow and Read both depend on
 * Contains. The HelpText functions do the text work: Region and StripTags give the readable text,
 * Fold drops case and accents one character for one, and Words and Matches serve the search.
 */
#include "HelpManual.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// A file that cannot be opened gives an empty text. The caller learns of it only through ok.
QString ReadUtf8(const QString& path, bool* ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? QString::fromUtf8(file.readAll()) : QString();
}

bool IsPageFile(const QString& path)
{
    // The suffix is lowered, so "PAGE.HTM" counts as a page.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

// The part of a page an operator reads: inside <main>, else inside <body>, else all of it. The menu every page of
// the manual repeats stays outside <main>, so it neither turns up in every search nor orders the index.
QString Region(const QString& html)
{
    for (const char* element : {"main", "body"}) {
        // (.*) is greedy, so the text runs from the first opening tag to the last closing tag of
        // that element, everything in between included.
        const QRegularExpression region(QStringLiteral("<%1\\b[^>]*>(.*)</%1\\s*>").arg(QLatin1String(element)),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = region.match(html);
        if (match.hasMatch())
            return match.captured(1);
    }
    return html;
}

// The accents of the named references of accented letters ("&eacute;", "&Atilde;", "&ccedil;").
const struct {
    const char* name;
    char16_t mark;
} kAccents[] = {{"acute", 0x0301}, {"grave", 0x0300}, {"circ", 0x0302},
                {"tilde", 0x0303}, {"uml", 0x0308},   {"cedil", 0x0327}};

// The character a named reference stands for; empty for a name not known here.
QString Named(const QString& name)
{
    static const QHash<QString, QString> symbols{
        {"amp", "&"},   {"lt", "<"},     {"gt", ">"},     {"quot", "\""},  {"apos", "'"},   {"nbsp", " "},
        {"ndash", "–"}, {"mdash", "—"},  {"hellip", "…"}, {"middot", "·"}, {"laquo", "«"},  {"raquo", "»"},
        {"ordm", "º"},  {"ordf", "ª"},   {"deg", "°"},    {"copy", "©"},   {"reg", "®"},    {"micro", "µ"},
        {"times", "×"}, {"plusmn", "±"}, {"sup2", "²"},   {"sup3", "³"},   {"frac12", "½"}, {"ldquo", "“"},
        {"rdquo", "”"}, {"lsquo", "‘"},  {"rsquo", "’"},  {"bull", "•"},   {"rarr", "→"},   {"larr", "←"},
    };
    const auto symbol = symbols.constFind(name);
    if (symbol != symbols.cend())
        return *symbol;
    // An accented letter is named by one letter and an accent word; "eacute" has 6 characters, 5
    // for "acute" plus the letter. The letter followed by its combining mark is composed under NFC
    // into one character where one exists, and otherwise stays two characters.
    for (const auto& accent : kAccents) {
        const QLatin1String suffix(accent.name);
        if (name.size() == suffix.size() + 1 && name.endsWith(suffix) && name.front().isLetter())
            return (name.left(1) + QChar(accent.mark)).normalized(QString::NormalizationForm_C);
    }
    return QString();
}

// Copies the text between references unchanged and puts each reference's character in its place.
// Numeric references may be decimal or hex. A code of 0, beyond the Unicode range, or too large to
// parse (toUInt then gives 0) is kept as written.
QString DecodeReferences(const QString& text)
{
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    QString decoded;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        decoded += QStringView(text).mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        const QString name = match.captured(1);
        QString character;
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive);
            const char32_t code = name.mid(hex ? 2 : 1).toUInt(nullptr, hex ? 16 : 10);
            if (code > 0 && code <= 0x10FFFF)
                character = QString::fromUcs4(&code, 1);
        } else {
            character = Named(name);
        }
        // A reference not known here is kept as written.
        decoded += character.isEmpty() ? match.captured(0) : character;
    }
    decoded += QStringView(text).mid(last);
    return decoded;
}

// The order matters. Script and style blocks go first, content and all. Inline tags are removed
// without a space, so "<b>Cé</b>lulas" stays one word. Other tags become spaces. References are
// decoded only after the tags are gone, so a decoded "&lt;" never counts as a tag. simplified()
// then joins runs of blanks.
QString StripTags(QString html)
{
    static const QRegularExpression hidden(QStringLiteral("<(script|style)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    // Inline elements join what they mark to the word around it; every other tag separates words.
    static const QRegularExpression inlineTag(QStringLiteral("</?(a|b|i|em|strong|code|span|sub|sup|kbd)\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    html.remove(hidden);
    html.remove(inlineTag);
    html.replace(tag, QStringLiteral(" "));
    return DecodeReferences(html).simplified();
}

} // namespace

namespace HelpText {

// ASCII and surrogate halves are folded by case alone. Any other character keeps only the first
// character of its NFD form, case-folded. Either way each input unit gives one output unit;
// "Células" gives "celulas", with the same length.
QString Fold(const QString& text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x80 || c.isSurrogate()) {
            folded += c.toCaseFolded();
            continue;
        }
        // "é" decomposes into "e" and the accent; the letter stands for the whole character.
        const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
        folded += decomposed.isEmpty() ? c : decomposed.front().toCaseFolded();
    }
    return folded;
}

// Any run of characters that are neither letters nor digits separates words. Repeated words keep
// only their first place: "Célula, celula" gives just "celula".
QStringList Words(const QString& query)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QStringList words;
    for (const QString& word : Fold(query).split(separators, Qt::SkipEmptyParts)) {
        if (!words.contains(word))
            words << word;
    }
    return words;
}

// Positions in the folded text are positions in the original text, because Fold keeps the length.
// Each word is found without overlapping itself, since the next search starts after the match, but
// matches of different words may overlap. std::sort is not stable, so two matches with the same
// start have no set order.
QList<THelpMatch> Matches(const QString& text, const QStringList& words)
{
    const QString folded = Fold(text);
    QList<THelpMatch> matches;
    for (const QString& word : words) {
        if (word.isEmpty())
            continue;
        for (qsizetype at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + word.size()))
            matches.append({int(at), int(word.size())});
    }
    std::sort(matches.begin(), matches.end(),
              [](const THelpMatch& a, const THelpMatch& b) { return a.start < b.start; });
    return matches;
}

QString PlainText(const QString& html) { return StripTags(Region(html)); }

// Takes the first <h1>, lazily matched, with its inner tags stripped. An <h1> that strips to
// nothing falls through to <title>.
QString Title(const QString& html)
{
    for (const char* element : {"h1", "title"}) {
        const QRegularExpression heading(QStringLiteral("<%1\\b[^>]*>(.*?)</%1\\s*>").arg(QLatin1String(element)),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
        const QString title = StripTags(heading.match(html).captured(1));
        if (!title.isEmpty())
            return title;
    }
    return QString();
}

} // namespace HelpText

// read stays false when the index is not a file, so a missing index and an unreadable one both set
// FError. FFolder then stays empty, which makes Contains false for every address and leaves
// Pages() empty.
THelpManual::THelpManual(const QString& indexFile)
{
    const QFileInfo index(indexFile);
    bool read = false;
    const QString indexHtml = index.isFile() ? ReadUtf8(indexFile, &read) : QString();
    if (!read) {
        FError = QStringLiteral("Não foi possível abrir a ajuda: o índice do manual \"%1\" não existe ou não pôde ser "
                                "lido.")
                     .arg(indexFile);
        return;
    }
    FFolder = index.absoluteDir().canonicalPath();
    FIndex = index.canonicalFilePath();

    QSet<QString> listed;
    // Pages are keyed by canonical path, so a page that is linked twice, or that is both linked
    // and found in the folder, is listed once, at its first place. Its title comes from the page's
    // own title, else the link's text, else the file name.
    auto add = [&](const QString& file, const QString& fallbackTitle) {
        if (listed.contains(file))
            return;
        listed.insert(file);
        const QString html = ReadUtf8(file);
        QString title = HelpText::Title(html);
        if (title.isEmpty())
            title = fallbackTitle.isEmpty() ? QFileInfo(file).completeBaseName() : fallbackTitle;
        FPages.append({file, title});
        FTexts.append(HelpText::Fold(HelpText::PlainText(html)));
    };
    add(FIndex, QStringLiteral("Início"));

    static const QRegularExpression link(QStringLiteral("<a\\b[^>]*\\bhref\\s*=\\s*\"([^\"]*)\"[^>]*>(.*?)</a\\s*>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    // Only links inside the index's main region are read, so the menu does not set the order. The
    // href is decoded first, so "&amp;" becomes "&". Links that Follow does not find to be pages
    // are skipped, and the canonical path drops any anchor.
    for (auto it = link.globalMatch(Region(indexHtml)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const THelpLink target = Follow(IndexUrl(), QUrl(DecodeReferences(match.captured(1))));
        if (target.kind == THelpLink::TKind::Page)
            add(QFileInfo(target.url.toLocalFile()).canonicalFilePath(), StripTags(match.captured(2)));
    }
    // Pages the index does not link are still the manual's: they come last, by name, so the search finds them.
    const QDir folder(FFolder);
    // Only the folder itself is listed, in name order, not its subfolders. Contains leaves out
    // entries, such as a symbolic link, that lead outside the folder.
    for (const QString& name :
         folder.entryList({QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files, QDir::Name)) {
        const QString file = QFileInfo(folder.filePath(name)).canonicalFilePath();
        if (Contains(QUrl::fromLocalFile(file)))
            add(file, QString());
    }
}

// cleanPath resolves ".." first, so "manual/../other.html" is judged as outside. An existing path
// is compared by its canonical form. For a path that does not exist, the canonical form of its
// existing folder is used. Requiring FFolder plus "/" means neither the folder itself nor a folder
// such as "manualx" beside it is inside.
bool THelpManual::Contains(const QUrl& url) const
{
    if (FFolder.isEmpty() || !url.isLocalFile())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QFileInfo info(path);
    QString real;
    if (info.exists())
        real = info.canonicalFilePath(); // a symbolic link is judged by where it leads
    else if (info.absoluteDir().exists())
        real = info.absoluteDir().canonicalPath() + QLatin1Char('/') + info.fileName();
    else
        real = info.absoluteFilePath();
    return real.startsWith(FFolder + QLatin1Char('/'));
}

std::optional<QByteArray> THelpManual::Read(const QUrl& url) const
{
    if (!Contains(url))
        return std::nullopt;
    QFile file(url.toLocalFile());
    // isFile rules out folders inside the manual, which can be opened but have no content to read.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The link is resolved against the page it is on, so a relative "x.html#a" leads beside that page
// and keeps its anchor. The checks run in this order: outside, then an existing file that is not a
// page, then a page that is missing or cannot be opened. A missing picture therefore counts as
// Missing. The file is opened only to test that it can be read, and it closes when page goes out
// of scope.
THelpLink THelpManual::Follow(const QUrl& from, const QUrl& link) const
{
    const QString written = link.toString();
    const QUrl target = from.resolved(link);
    if (!Contains(target))
        return {THelpLink::TKind::Outside, target,
                QStringLiteral("O link \"%1\" leva para fora do manual e não é aberto aqui.").arg(written)};
    const QString file = target.toLocalFile();
    const QFileInfo info(file);
    if (info.exists() && !IsPageFile(file))
        return {THelpLink::TKind::NotPage, target,
                QStringLiteral("O link \"%1\" não leva a uma página do manual.").arg(written)};
    QFile page(file);
    if (!info.isFile() || !IsPageFile(file) || !page.open(QIODevice::ReadOnly))
        return {THelpLink::TKind::Missing, target,
                QStringLiteral("A página \"%1\" não existe no manual ou não pôde ser lida.").arg(written)};
    return {THelpLink::TKind::Page, target, QString()};
}

// A page matches when each word is a substring of its folded text, so "cel" finds "Células". The
// pages come in the order of Pages().
QList<int> THelpManual::Search(const QString& query) const
{
    const QStringList words = HelpText::Words(query);
    QList<int> found;
    if (words.isEmpty())
        return found;
    for (int page = 0; page < FTexts.size(); ++page) {
        if (std::all_of(words.cbegin(), words.cend(), [&](const QString& word) { return FTexts[page].contains(word); }))
            found << page;
    }
    return found;
}
