// The factory settings file as the tests start from it, with the decimal mark a test chooses.
#pragma once

#include <QChar>
#include <QString>

// The settings text with [SYSTEM] decimalSeparator set to the mark and every decimal value written with it.
// Whole numbers, texts and the R,G,B colour stay as they are.
QString WithDecimalMark(const QString& settingsText, QChar mark);

// The instrument port of the tests' settings: a name no device has, in a folder no user writes, so the first
// start asks nothing and an examination finds no instrument unless the test puts the simulator's port there.
inline constexpr char kNoInstrumentPort[] = "/dev/polycyte-no-instrument";

// scripts/factory-polycyte.ini as shipped (decimal mark ","; no port, the camera devices). Throws
// std::runtime_error when the file cannot be read.
QString FactorySettingsText();
// The tests' workstation: the factory settings with every number in the given mark, the synthetic cameras and
// kNoInstrumentPort as the instrument's port.
QString FactorySettingsText(QChar mark);

// Writes the tests' factory settings in that mark to the path, readable by its owner only (the file holds the
// database password); false when it cannot be written.
bool WriteFactorySettings(const QString& path, QChar mark);
