// How the record windows open the windows they lead to: a record window maximised in the workstation, and the
// examination window for a new or a stored examination.
#pragma once

#include "Records.h"

#include <QString>
#include <cstdint>

class QWidget;
class TDataModule1;
class TShell;
class TfrmExamination;

namespace ExaminationWindows {

// Shows a window as a maximised child window of the workstation.
void ShowMaximised(TShell& shell, QWidget* window);

// Opens the examination window with the inputs in their order (review id 0 for a new examination) and shows it
// maximised in the workstation; returns it. A new examination needs the session's right to capture: without it
// the refusal is shown and nothing opens (null).
TfrmExamination* Open(TShell& shell, TDataModule1& dataModule, std::int32_t doctorId, const QString& doctorName,
                      const QString& doctorCRM, std::int32_t patientId, bool auxMirrorLeftRight,
                      bool auxMirrorTopBottom, bool mainMirrorLeftRight, std::int32_t reviewId, const TExame& exam);

// Loads the stored examination of that id into exam for review; false after an error box when it is not
// stored (nothing is opened then).
bool LoadForReview(TDataModule1& dataModule, std::int32_t id, TExame& exam);

// Loads the stored examination of that id into exam and opens it for review (with the review's mirrors) for the
// patient, recorded in the audit trail as "revisar"; null after the error box of LoadForReview, or when the trail
// could not record it (said too), with exam left as it was.
TfrmExamination* OpenReview(TShell& shell, TDataModule1& dataModule, std::int32_t id, std::int32_t patientId,
                            TExame& exam);

} // namespace ExaminationWindows
