/*
 * Pure text transforms with no shared state: name abbreviation and file-name cleaning.
 */
#include "TextHelpers.h"

#include <QRegularExpression>
#include <QStringList>

QString AbbreviateName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // Every space ends a word, so two spaces in a row make an empty word.
    QStringList words = (trimmed + QLatin1Char(' ')).split(QLatin1Char(' '));
    // The appended space always leaves one empty last piece, which goes here.
    words.removeLast();
    if (words.size() <= 2)
        return trimmed;
    // First and last words stay whole. Example: Aparecida becomes A., da stays (three letters),
    // Silva becomes S.
    for (qsizetype i = 1; i + 1 < words.size(); ++i) {
        if (words[i].size() > 3)
            words[i] = words[i].left(1) + QLatin1Char('.');
    }
    QString result;
    for (const QString& word : words)
        result += word.trimmed() + QLatin1Char(' ');
    return result.trimmed();
}

QString FileNameSafe(QString name)
{
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    name.replace(forbidden, QStringLiteral("_"));
    name = name.trimmed();
    // Each leading dot in turn becomes "_": "..x" gives "__x".
    while (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}
