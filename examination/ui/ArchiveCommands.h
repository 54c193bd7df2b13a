// The commands that file a stored examination's report outside the workstation, shared by the examination
// window and the browser: "Salvar DICOM" into a file and "Enviar ao PACS" to the hospital's archive, each with
// its outcome told through the dialogs service.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;
class TDataModule1;

namespace ArchiveCommands {

// Asks for a file name (offered the report's name, ending in .dcm); returns an empty text when cancelled.
using TFileChooser = std::function<QString(const QString& suggested)>;

// "Salvar DICOM": writes the DICOM object of the stored examination of that id into the file chosen through the
// chooser, or through the desktop's save dialog over parent when none is given (tests give one). A report
// that misses a picture, a text DICOM cannot carry or a file that cannot be written is told and nothing is
// written. Returns true when the file was written.
bool SaveDicom(QWidget* parent, TDataModule1& dataModule, std::int32_t id, const TFileChooser& chooser);

// "Enviar ao PACS": sends the object to the archive of the settings, showing the progress over parent while the
// archive answers (the window stays responsive), then the outcome. Nothing stored changes either way. Returns
// true when the archive stored it.
bool SendToPacs(QWidget* parent, TDataModule1& dataModule, std::int32_t id);

} // namespace ArchiveCommands
