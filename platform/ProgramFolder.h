// Where the program's files are: the folder of the running executable and the current working directory.
#pragma once

#include <QString>

namespace ProgramFolder {

// The folder that holds the running executable, without a trailing slash.
QString Path();

// The current working directory, where the log and help files are looked for.
QString WorkingDirectory();

// Joins a relative path ("Database/Polycyte.FDB", backslashes allowed) to a folder. Each part that does not
// exist as written is matched against the folder's entries without regard to case, since files copied from
// the older Windows installations differ in case ("DataBase", "Database"); parts that do not exist at all
// are kept as written.
QString Resolve(const QString& folder, const QString& relativePath);

// The program's version text, "major.minor.patch.build".
QString VersionText();

} // namespace ProgramFolder
