// The three-part edit masks of the record forms ("###.###.###-##;0;_") read once, and what they mean for a
// Qt input mask and for the value a masked box hands on.
#pragma once

#include <QChar>
#include <QList>
#include <QString>

class TEditMask {
public:
    // mask: the pattern ("0" required digit, "9" optional digit, "#" optional digit or sign, "!" leading
    // blanks, "\" makes the next character literal, others literal), ";", the keep-literals flag, ";", the
    // character shown for an unfilled position.
    explicit TEditMask(const QString& mask);

    // The same mask for QLineEdit::setInputMask, with the same blank character.
    QString QtInputMask() const;
    QChar Blank() const { return FBlank; }
    bool KeepsLiterals() const { return FKeepLiterals; }
    // The number of positions the box shows.
    int Length() const { return static_cast<int>(FPositions.size()); }

    // The value handed on for what the box shows: empty when nothing was typed; otherwise the literals with
    // the typed characters (unfilled positions as blanks) when the flag keeps literals, else the typed
    // characters alone.
    QString ValueOf(const QString& displayText) const;
    // What the box shows for a stored value (unfilled positions as the blank character). A value that keeps
    // literals is read position by position; one without them fills the input positions in order.
    QString DisplayOf(const QString& value) const;

private:
    struct TPosition {
        bool input;
        QChar character; // the mask character of an input position, the literal otherwise
    };
    QList<TPosition> FPositions;
    bool FKeepLiterals = true;
    QChar FBlank = QLatin1Char('_');
};
