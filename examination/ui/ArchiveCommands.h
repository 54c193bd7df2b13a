// The commands that file a stored examination's report outside the workstation, shared by the examination
// window and the browser: "Salvar DICOM" into a file and "Enviar ao PACS" to the hospital's archive, each with
// its outcome told through the dialogs service. Both need the session's right to report and are recorded in the
// audit trail ("dicom" with the file, "pacs" with the archive) before anything leaves; one the trail cannot record
// is refused.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;
class TDataModule1;

namespace ArchiveCommands {

// "Salvar DICOM": writes the DICOM objects of the stored examination of that id, the report into the file chosen
// through the dialogs service (offered the report's name, ending in .dcm) and its two pictures beside it (see
// ReportArchive::WriteObjects). A report that misses a picture, a signed one whose content is no longer what was
// signed, a text DICOM cannot carry or a file that cannot be written is told and nothing is written. Returns true
// when the files were written.
bool SaveDicom(TDataModule1& dataModule, std::int32_t id);

// "Enviar ao PACS": sends the report and the pictures to the archive of the settings, one object after the other,
// showing which one is on its way over parent while the archive answers (the window stays responsive), then the
// outcome; a signed examination whose content is no longer what was signed is refused, as for "Salvar DICOM".
// Nothing stored changes either way. Returns true when the archive stored them all.
bool SendToPacs(QWidget* parent, TDataModule1& dataModule, std::int32_t id);

} // namespace ArchiveCommands
