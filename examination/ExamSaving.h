// What "Salvar" does to the examination record before it is stored: the check of the figures shown, the
// copy of the examination's results into the record and the texts of the two memos as they are stored.
#pragma once

#include "ExamResults.h"
#include "ResultsSummary.h"

#include <QString>
#include <optional>

struct TExame;

// Reads the ten figures shown into the record (integers, and the six decimal ones under the process's
// separator). When a decimal text does not read, "," is first replaced by "." in all six texts of `shown`.
// Returns the conversion error when a text still does not read; the record is then unchanged.
std::optional<QString> ReadShownFigures(TResultsSummary& shown, TExame& exam);

// Copies the examination's results into the record: the ten figures, the side counts and area bins (stored
// as BuildMorphoInfo and BuildMegatInfo texts), the frames used and the mean thickness.
void FillExamFromResults(TExame& exam, const TExamResults& results);

// A memo's text as it is stored: its lines each ended by a line break ("" for an empty memo).
QString StoredMemoText(const QString& text);
