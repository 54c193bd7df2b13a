#include "DcmtkSetup.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/oflog/oflog.h>

#include <mutex>

namespace DcmtkSetup {

bool Ready(QString& why)
{
    static std::once_flag once;
    std::call_once(once, [] { OFLog::configure(OFLogger::OFF_LOG_LEVEL); });
    if (dcmDataDict.isDictionaryLoaded())
        return true;
    why = QStringLiteral("O dicionário DICOM não foi encontrado (pacote libdcmtk); o relatório não pode ser "
                         "gravado em DICOM.");
    return false;
}

} // namespace DcmtkSetup
