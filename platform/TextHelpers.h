// Small text helpers shared by the windows and the report.
#pragma once

#include <QString>

// Shortens the middle words of a long name: "Maria Aparecida da Silva Santos" -> "Maria A. da S. Santos".
// Words of up to three letters and names of up to two words stay as they are.
QString AbbreviateName(const QString& name);
