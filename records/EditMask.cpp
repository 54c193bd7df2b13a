#include "EditMask.h"

#include <QStringList>

namespace {
// Characters with a meaning in a Qt input mask; as literals they are escaped.
const QString kQtMaskCharacters = QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\");
} // namespace

TEditMask::TEditMask(const QString& mask)
{
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString pattern = parts.value(0);
    if (parts.size() > 1)
        FKeepLiterals = parts[1].trimmed() != QLatin1String("0");
    if (parts.size() > 2 && !parts[2].isEmpty())
        FBlank = parts[2][0];
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('!'))
            continue; // leading blanks: Qt keeps typed characters where they are typed, which looks the same
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            FPositions.append({false, pattern[++i]});
            continue;
        }
        const bool input = c == QLatin1Char('0') || c == QLatin1Char('9') || c == QLatin1Char('#');
        FPositions.append({input, c});
    }
}

QString TEditMask::QtInputMask() const
{
    QString result;
    for (const TPosition& p : FPositions) {
        if (!p.input) {
            if (kQtMaskCharacters.contains(p.character))
                result += QLatin1Char('\\');
            result += p.character;
        } else if (p.character == QLatin1Char('0')) {
            result += QLatin1Char('9'); // Qt's required digit
        } else if (p.character == QLatin1Char('9')) {
            result += QLatin1Char('0'); // Qt's optional digit
        } else {
            result += QLatin1Char('#');
        }
    }
    return result + QLatin1Char(';') + FBlank;
}

QString TEditMask::ValueOf(const QString& displayText) const
{
    QString withLiterals;
    QString typed;
    for (int i = 0; i < Length(); ++i) {
        const TPosition& p = FPositions[i];
        if (!p.input) {
            withLiterals += p.character;
            continue;
        }
        const QChar c = i < displayText.size() ? displayText[i] : FBlank;
        if (c == FBlank || c == QLatin1Char(' ')) {
            withLiterals += QLatin1Char(' ');
        } else {
            withLiterals += c;
            typed += c;
        }
    }
    if (typed.isEmpty())
        return QString();
    return FKeepLiterals ? withLiterals : typed;
}

QString TEditMask::DisplayOf(const QString& value) const
{
    QString result;
    // A value stored with its literals lines up with the mask; from anything else the digits fill the input
    // positions in order (every mask of the forms takes digits).
    bool aligned = value.size() == Length();
    for (int i = 0; aligned && i < Length(); ++i)
        aligned = FPositions[i].input || value[i] == FPositions[i].character;
    qsizetype next = 0;
    for (int i = 0; i < Length(); ++i) {
        const TPosition& p = FPositions[i];
        if (!p.input) {
            result += p.character;
            continue;
        }
        QChar c = QLatin1Char(' ');
        if (aligned) {
            c = value[i];
        } else {
            while (next < value.size() && !value[next].isDigit())
                ++next;
            if (next < value.size())
                c = value[next++];
        }
        result += c == QLatin1Char(' ') ? FBlank : c;
    }
    return result;
}
