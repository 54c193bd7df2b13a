// "Exportar lista" of the examination browser: the examinations of the browser's patient list written to a CSV
// or JSON file the operator names, with a progress window that can stop it and the outcome told afterwards.
#pragma once

#include "ExaminationExport.h"

#include <QString>

class QWidget;
class TDataModule1;

namespace ListExport {

// The file dialog's filters: CSV first, then JSON.
QString FileFilters();

// The operator's message after an export: how many examinations went to which file, and the examinations whose
// side or area counts could not be read (their cells left empty); the stop, when the operator stopped it.
QString OutcomeText(const TExportOutcome& outcome, const QString& path);

// The audit trail's detail of an export: the format, how many examinations and the file.
QString AuditDetail(TExportFormat format, int examinations, const QString& path);

// Exports into path in the format its name asks for, showing the progress over parent; the outcome or the
// error (nothing written then) is told through the dialogs service. Needs the session's right to report; the
// export is recorded in the audit trail ("exportar") once its examinations are counted and before any is written,
// and one the trail cannot record writes nothing. Returns true when the file was written.
bool Run(QWidget* parent, TDataModule1& dataModule, const TExportSelection& selection, const QString& path);

} // namespace ListExport
