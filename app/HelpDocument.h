// Which document "Ajuda do Polycyte" opens: the help file of an older installation when there is one (the desktop
// opens it), else the operator's manual installed beside the program (the help window shows it).
#pragma once

#include <QString>

namespace HelpDocument {

// The help file of older installations, looked for in the working directory.
inline constexpr char kLegacyHelpFile[] = "AjudaPolycyte.chm";
// The manual's first page, below the program folder.
inline constexpr char kManualIndex[] = "manual/index.html";

// The document to open: the legacy help file when the working directory has it, else the manual's index when
// the program folder has it, else an empty text.
QString Locate(const QString& workingDirectory, const QString& programFolder);

// True when the document Locate gave is the legacy help file, which only the desktop can open.
bool IsLegacyHelpFile(const QString& document);

} // namespace HelpDocument
