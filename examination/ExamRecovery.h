// What an examination not saved leaves when the program is ended by a signal (a logout, a shutdown): its frames
// and what the operator chose for them (regions, sensitivities, pachymetry marks, use flags, the report frame,
// the texts), in a folder of the user's own below the data root, so that user's next start can offer to reopen it.
// Hand edits of cells are not kept: the frames are analysed again from their regions.
#pragma once

#include "CellStatistics.h"
#include "Fixation.h"
#include "Pachymetry.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TExamSession;

struct TRecoveredFrame {
    QImage Image;
    TFixation Fixation;
    std::uint8_t Eye = 0;
    double Sensitivity = 0.0;
    TRegion Region;
    TPachMarks Pach;
    bool UseInReport = false;
};

struct TRecoveredExam {
    QString Folder;
    QDateTime WrittenAt;
    std::int32_t DoctorId = 0;
    QString DoctorName;
    QString DoctorCRM;
    std::int32_t PatientId = 0;
    std::uint8_t Eye = 0;
    TFixation Fixation;
    int ReportFrame = -1;
    QString Diagnosis;
    QString Observations;
    std::vector<TRecoveredFrame> Frames;
};

namespace ExamRecovery {

// <data root>/Recuperacao, shared by the workstation's users (each keeps a folder of their own inside).
QString RootFolder(const QString& dataRoot);

// <data root>/Recuperacao/<system user>: one folder per examination this user kept.
QString UserFolder(const QString& dataRoot);

// Empty when an examination can be kept below the data root now; else why not, in words for the operator. Makes
// the user's folder when it is missing, so the answer is what a Write would meet.
QString KeepRefusal(const QString& dataRoot);

// Writes the session's frames and choices with the two texts into a new folder in the user's folder (which only
// that user may open) and returns it. Throws EPolycyteError when it cannot be written whole; nothing is left then.
QString Write(const TExamSession& session, const QString& diagnosis, const QString& observations,
              const QString& dataRoot);

// The folders of examinations this user kept, oldest first: those in the user's folder, and those an earlier
// version kept directly in the root that this user can read.
QStringList Pending(const QString& dataRoot);

// The examination kept in the folder. Throws EPolycyteError naming the folder when it cannot be read whole.
TRecoveredExam Read(const QString& folder);

// Puts the kept frames into the session's empty frame buffer with their choices, analyses again those with a
// region (drawn as after a selection, so their cut-outs and figures exist), and restores the eye, the fixation
// and the report frame.
void Restore(const TRecoveredExam& exam, TExamSession& session, double pixelToMM);

// Removes a kept examination's folder (after it was saved again, or discarded by the operator).
void Discard(const QString& folder);

} // namespace ExamRecovery
