// What an examination not saved leaves when the program is ended by a signal (a logout, a shutdown): its frames
// and what the operator chose for them (regions, sensitivities, pachymetry marks, use flags, the report frame,
// the texts), in a folder of its own below the program folder, so the next start can offer to reopen it. Hand
// edits of cells are not kept: the frames are analysed again from their regions.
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

// <program folder>/Recuperacao: one folder per examination kept.
QString RootFolder(const QString& programFolder);

// Writes the session's frames and choices with the two texts into a new folder below the root (owner-only, as
// the patient's pictures are) and returns it. Throws EPolycyteError when it cannot be written whole; nothing is
// left then.
QString Write(const TExamSession& session, const QString& diagnosis, const QString& observations,
              const QString& programFolder);

// The folders of examinations kept, oldest first.
QStringList Pending(const QString& programFolder);

// The examination kept in the folder. Throws EPolycyteError naming the folder when it cannot be read whole.
TRecoveredExam Read(const QString& folder);

// Puts the kept frames into the session's empty frame buffer with their choices, analyses again those with a
// region (drawn as after a selection, so their cut-outs and figures exist), and restores the eye, the fixation
// and the report frame.
void Restore(const TRecoveredExam& exam, TExamSession& session, double pixelToMM);

// Removes a kept examination's folder (after it was saved again, or discarded by the operator).
void Discard(const QString& folder);

} // namespace ExamRecovery
