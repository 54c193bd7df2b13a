/*
 * Builds the About box's version rows: the program's text comes from ProgramFolder, the database's
 * is read through TBDPolycyte, and the instrument's is read after the link opens and the hardware
 * check passes.
 */
#include "AboutVersions.h"

#include "ProgramFolder.h"
#include "UBCom.h"
#include "UDataBasePolycyte.h"

namespace {

const QString kVersion = QStringLiteral("Versão: ");

} // namespace

QString GetFileVersionText() { return ProgramFolder::VersionText(); }

QString DatabaseVersionRow(TDataModule1& dataModule)
{
    TBDPolycyte access(dataModule);
    return kVersion + access.GetDatabaseVersion();
}

QString InstrumentVersionRow(const QString& version)
{
    // Only the first five characters are compared, so "01.00.03" also shows as 1.0.0.0.
    if (version.left(5) == QLatin1String("01.00"))
        return kVersion + QStringLiteral("1.0.0.0");
    return kVersion + version;
}

QString AskInstrumentVersion(TSerial& link, const QString& settingsFile)
{
    if (!link.OpenLink(settingsFile))
        return QStringLiteral("Erro!");
    if (!link.CheckHardware())
        return QStringLiteral("Não Conectado!");
    // CheckHardware has just read a well-formed version; the text shown is read once more.
    return InstrumentVersionRow(link.GetVersion());
}
