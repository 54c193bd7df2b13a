// The text rules of the access layer: taxpayer numbers, date texts, name capitals and error messages.
#include "UDataBasePolycyte.h"

#include "Dialogs.h"
#include "NumberFormat.h"

#include <QDate>
#include <QLocale>

namespace {

const QLocale kPortuguese(QLocale::Portuguese, QLocale::Brazil);

int Digit(QChar c) { return c.isDigit() && c.unicode() < 128 ? c.digitValue() : 0; }

int CheckDigit(int sum)
{
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

} // namespace

bool TBDPolycyte::IsValidCPF(const QString& text)
{
    if (text.trimmed().size() != 11 || text.size() < 11)
        return false;
    int sum1 = 0;
    int sum2 = 0;
    for (int i = 1; i <= 9; ++i) {
        const int d = Digit(text[i - 1]);
        sum1 += d * (11 - i);
        sum2 += d * (12 - i);
    }
    const int check1 = CheckDigit(sum1);
    const int check2 = CheckDigit(sum2 + 2 * check1);
    return text.mid(9, 1) == QString::number(check1) && text.mid(10, 1) == QString::number(check2);
}

bool TBDPolycyte::IsValidDate(const QString& text)
{
    if (text.size() != 10)
        return false;
    const auto in = [&](int position, char low, char high) {
        const QChar c = text[position - 1];
        return c >= QLatin1Char(low) && c <= QLatin1Char(high);
    };
    const bool shaped = in(1, '0', '3') && in(2, '0', '9') && text[2] == QLatin1Char('/') && in(4, '0', '1') &&
                        in(5, '0', '9') && text[5] == QLatin1Char('/') && in(7, '0', '9') && in(8, '0', '9') &&
                        in(9, '0', '9') && in(10, '0', '9');
    if (!shaped)
        return false;
    const int year = text.mid(6, 4).toInt();
    return year >= 1 && QDate::isValid(year, text.mid(3, 2).toInt(), text.left(2).toInt());
}

QString TBDPolycyte::CapitalizeName(const QString& text)
{
    QString result = kPortuguese.toLower(text);
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (i == 0 || result[i - 1] == QLatin1Char(' ')) {
            const QString upper = kPortuguese.toUpper(QString(result[i]));
            if (upper.size() == 1) // keeps the length of the text
                result[i] = upper[0];
        }
    }
    // Particles stay small inside a name; a name that begins with one keeps its capital.
    static const QString particles[] = {QStringLiteral("Do "), QStringLiteral("Da "), QStringLiteral("De "),
                                        QStringLiteral("Dos"), QStringLiteral("Das")};
    for (qsizetype i = 1; i + 3 <= result.size(); ++i) {
        for (const QString& particle : particles) {
            if (QStringView(result).mid(i, 3) == particle) {
                result[i] = QLatin1Char('d');
                break;
            }
        }
    }
    return result;
}

void TBDPolycyte::ShowDatabaseError(int kind, const QString& message)
{
    const auto keyDigit = [&] {
        const qsizetype underscore = message.indexOf(QLatin1Char('_'));
        return underscore >= 0 && underscore + 1 < message.size() ? Digit(message[underscore + 1]) : 0;
    };
    const auto unexpected = [&] { return (QStringLiteral("ERRO Inesperado!\n") + message).left(150); };
    const bool keyViolation = message.contains(QLatin1String("violation of PRIMARY"));

    QString text = message.left(150);
    if (kind == 1) {
        if (keyViolation) {
            switch (keyDigit()) {
            case 3:
                text = QStringLiteral("ERRO! PRONTUÁRIO DUPLICADO!\n\nNão é Possível Cadastrar Prontuário Duplicado!");
                break;
            case 6:
                text = QStringLiteral("ERRO! CPF DUPLICADO!\n\nNão é Possível Cadastrar CPF Duplicado!");
                break;
            default:
                text = unexpected();
            }
        } else if (message.contains(QLatin1String("valid date")) || message.contains(NumberFormat::InvalidDateText())) {
            text = QStringLiteral("Data de Nascimento inválida!");
        }
    } else if (kind == 2 && keyViolation) {
        text = keyDigit() == 8 ? QStringLiteral("ERRO! CRM DUPLICADO!\n\nNão é Possível Cadastrar !") : unexpected();
    }
    Dialogs().Error(QStringLiteral("ERRO"), text);
}
