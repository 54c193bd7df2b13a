/*
 * Readies the DICOM library for the archive code. Ready silences the library's logging once per
 * process and reports whether its data dictionary is loaded. Prepare configures a DcmSCU for one
 * peer and one SOP class and starts its network. The callers here run Ready before Prepare.
 */
#include "DcmtkSetup.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/scu.h>
#include <dcmtk/oflog/oflog.h>

#include <mutex>

namespace DcmtkSetup {

bool Ready(QString& why)
{
    static std::once_flag once;
    // call_once silences logging only on the first call, even when several threads check readiness
    // at the same moment; later calls only test the dictionary.
    std::call_once(once, [] { OFLog::configure(OFLogger::OFF_LOG_LEVEL); });
    if (dcmDataDict.isDictionaryLoaded())
        return true;
    why = QStringLiteral("O dicionário DICOM não foi encontrado (pacote libdcmtk); o relatório não pode ser "
                         "gravado em DICOM.");
    return false;
}

QString Prepare(DcmSCU& scu, const QString& callingAE, const QString& host, int port, const QString& calledAE,
                int timeout, const char* sopClass)
{
    scu.setAETitle(callingAE.toStdString().c_str());
    scu.setPeerHostName(host.trimmed().toStdString().c_str());
    scu.setPeerPort(static_cast<Uint16>(port));
    scu.setPeerAETitle(calledAE.toStdString().c_str());
    scu.setConnectionTimeout(timeout);
    scu.setACSETimeout(static_cast<Uint32>(timeout));
    scu.setDIMSETimeout(static_cast<Uint32>(timeout));
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    scu.addPresentationContext(sopClass, syntaxes);
    // Every setting above only configures the object. initNetwork is the first step that can fail,
    // and its condition text is quoted in the message.
    if (const OFCondition started = scu.initNetwork(); started.bad())
        return QStringLiteral("Não foi possível iniciar a rede DICOM: %1").arg(QString::fromUtf8(started.text()));
    return {};
}

} // namespace DcmtkSetup
