// Small text helpers shared by the windows and the report.
#pragma once

#include <QString>

// Shortens the middle words of a long name: "Maria Aparecida da Silva Santos" -> "Maria A. da S. Santos".
// Words of up to three letters and names of up to two words stay as they are.
QString AbbreviateName(const QString& name);

// A text made fit to be a file's name on any desktop: path separators, characters Windows refuses and control
// characters become "_", as does a leading dot (no hidden file); blanks at either end go.
QString FileNameSafe(QString name);
