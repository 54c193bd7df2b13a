// Finishing an examination: the results "Gerar relatório" keeps, the record "Salvar" stores from them, and the
// save itself with its commit, its undoing when the database refuses the commit and the clean-up of the new
// pictures. The window calls these and shows the outcome.
#pragma once

#include "ExamResults.h"

#include <QString>
#include <vector>

struct TExame;
class TDataModule1;
class TExamSession;

// The results as the record stores them: the decimal figures held to the three decimals of their columns, so
// the results page shows before saving exactly what the stored examination shows afterwards.
TExamResults ResultsAsStored(const TExamResults& results);

// Copies the examination's results into the record: the ten figures, the side counts and area bins (stored
// as BuildMorphoInfo and BuildMegatInfo texts), the frames used and the mean thickness (none when no frame in
// use was measured).
void FillExamFromResults(TExame& exam, const TExamResults& results);

// A memo's text as it is stored: its lines each ended by a line break ("" for an empty memo).
QString StoredMemoText(const QString& text);
// A stored memo text as the memo shows it again: without the line break that ends its last line.
QString ShownMemoText(const QString& stored);

enum class TGenerateOutcome {
    NoReportFrame,  // no analysed frame is chosen for the report: nothing changes
    NoFramesInUse,  // no frame is in use: results kept before stay, out of date
    Generated,      // the session keeps the new results
};
// "Gerar relatório": averages the frames in use and keeps the results, as stored, in the session with the
// report frame's pictures.
TGenerateOutcome GenerateResults(TExamSession& session);

// Frames the operator set aside with "Não usar" that a redraw put back in use are never averaged unasked:
// "Gerar relatório" asks this question first (frames counted from 0, named from 1) and settles the answer,
// Yes keeping them in use and No setting them aside again.
QString BackInUseQuestion(const std::vector<int>& frames);
void SettleFramesBackInUse(TExamSession& session, bool keepInUse);

// The record "Salvar" stores: the session's record with the generated results, the eye, the current fixation
// and the two texts as stored. The session must hold generated results.
TExame RecordToSave(const TExamSession& session, const QString& diagnosis, const QString& observations);

// True when the texts differ from those of the stored record (always false before the first save).
bool TextsChangedSinceSave(const TExamSession& session, const QString& diagnosis, const QString& observations);

// Stores the session's examination (RecordToSave) with the report frame's pictures, below imagesRoot or beside
// programFolder when it is empty (TExaminationStore), and commits. Refuses with
// a message when there are no results or they are out of date. A commit the database refuses undoes the row,
// removes the pictures a new examination's save wrote and leaves the record unsaved, with a message. On success
// the session's record is the stored row as read back, and the results follow it, not the frames.
bool SaveExamination(TExamSession& session, TDataModule1& module, const QString& diagnosis,
                     const QString& observations, const QString& programFolder, const QString& imagesRoot);

// Reviewing a stored examination: its responsible doctor's diagnosis and observations stored in place of the old
// ones (TExaminationStore::ReviseTexts), committed; everything else of the record, its date and time among them,
// stays as it was. A refusal or a commit the database refuses is told, and the record keeps its stored texts. On
// success the session's record holds the texts as stored.
bool ReviseStoredTexts(TExamSession& session, TDataModule1& module, const QString& diagnosis,
                       const QString& observations);

inline const QString kStaleResultsMessage =
    QStringLiteral("Os resultados não correspondem mais às imagens: algo mudou depois de \"Gerar relatório\" "
                   "(região, sensibilidade, edição, imagens em uso ou imagem do relatório).\n"
                   "Clique em \"Gerar relatório\" novamente antes de salvar ou imprimir.");
