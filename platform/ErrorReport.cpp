/*
 * Sends every escaped error to the current dialogs service as an error box, all under one shared
 * caption.
 */
#include "ErrorReport.h"

#include "Dialogs.h"
#include "PolycyteError.h"

namespace {
const QString kCaption = QStringLiteral("Erro");
}

void ReportUnhandledError(const std::exception& error) { Dialogs().Error(kCaption, ErrorText(error)); }

void ReportUnknownError() { Dialogs().Error(kCaption, QStringLiteral("Erro desconhecido")); }
