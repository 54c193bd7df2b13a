// The factory settings file as the tests start from it, with the decimal mark a test chooses.
#pragma once

#include <QChar>
#include <QString>

// The settings text with [SYSTEM] decimalSeparator set to the mark and every decimal value written with it.
// Whole numbers, texts and the R,G,B colour stay as they are.
QString WithDecimalMark(const QString& settingsText, QChar mark);

// scripts/factory-polycyte.ini as shipped (decimal mark ","), or with every number in the given mark. Throws
// std::runtime_error when the file cannot be read.
QString FactorySettingsText();
QString FactorySettingsText(QChar mark);

// Writes the factory settings in that mark to the path, readable by its owner only (the file holds the
// database password); false when it cannot be written.
bool WriteFactorySettings(const QString& path, QChar mark);
