/*
 * Builds the tests' settings text from the shipped factory file. FactorySettingsText(mark) loads
 * that file, rewrites its decimal mark, then points the instrument port and the camera source away
 * from real hardware. WriteFactorySettings puts the result on disk, readable by its owner.
 */
#include "FactorySettings.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

QString WithDecimalMark(const QString& settingsText, QChar mark)
{
    QString text = settingsText;
    // Without the multiline option, ^ matches only the start of the text, so the group keeps the
    // newline before the key and the replacement puts it back.
    text.replace(QRegularExpression(QStringLiteral("(^|\\n)decimalSeparator=[^\\n]*")),
                 QStringLiteral("\\1decimalSeparator=") + mark);
    // A decimal value: digits, one mark of either kind, digits, and nothing else on the line.
    static const QRegularExpression decimal(QStringLiteral("^([A-Za-z0-9_]+=[+-]?[0-9]+)[.,]([0-9]+)$"),
                                            QRegularExpression::MultilineOption);
    // Example: with mark '.', "gain=-1,25" becomes "gain=-1.25", while "colour=1,2,3" has a second
    // comma before the end of the line and is left alone.
    text.replace(decimal, QStringLiteral("\\1") + mark + QStringLiteral("\\2"));
    return text;
}

QString FactorySettingsText()
{
    QFile factory(QStringLiteral(POLYCYTE_FACTORY_INI));
    if (!factory.open(QIODevice::ReadOnly))
        throw std::runtime_error("factory settings file missing");
    return QString::fromUtf8(factory.readAll());
}

QString FactorySettingsText(QChar mark)
{
    QString text = WithDecimalMark(FactorySettingsText(), mark);
    text.replace(QRegularExpression(QStringLiteral("\\ncomPort=[^\\n]*")),
                 QStringLiteral("\ncomPort=") + QLatin1String(kNoInstrumentPort));
    text.replace(QRegularExpression(QStringLiteral("\\nsource=[^\\n]*")), QStringLiteral("\nsource=synthetic"));
    return text;
}

bool WriteFactorySettings(const QString& path, QChar mark)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(FactorySettingsText(mark).toUtf8()) >= 0 &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
