// The three rows of the About box: the program's version from the build, the database's from DB_INFO and the
// instrument's firmware, asked for over a link that only identifies the instrument.
#pragma once

#include <QString>

class TDataModule1;
class TSerial;

// The program's version text, the one number the program, the tools and the report carry.
QString GetFileVersionText();

// "Versão: " and DB_VERSION of the first row of DB_INFO. A database error is thrown to the caller.
QString DatabaseVersionRow(TDataModule1& dataModule);

// The row for an instrument's version text: "Versão: 1.0.0.0" when it begins with "01.00", whatever follows,
// and "Versão: " with the whole text otherwise.
QString InstrumentVersionRow(const QString& version);

// Opens the link on the port named by the settings file and asks the instrument for its version: "Erro!" when
// the link does not open, "Não Conectado!" when the instrument does not identify itself (the link has shown
// its own message first), otherwise the version row. Sends the version request alone: no start, fixation or
// stop, so the instrument's state stays as it was.
QString AskInstrumentVersion(TSerial& link, const QString& settingsFile);
