// The state of one examination window apart from its controls: the examination record, the frames captured
// for it, the eye and fixation they are captured with, the frame chosen for the report, the results generated
// from the frames and the review id.
#pragma once

#include "ExaminationStore.h"
#include "Fixation.h"
#include "Records.h"
#include "ResultsBasis.h"
#include "UBFrameBuffer.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// What the window is opened with, in the order the launcher and the browser hand it over.
struct TExamInputs {
    std::int32_t DoctorId = 0;
    QString DoctorName;
    QString DoctorCRM;
    std::int32_t PatientId = 0;
    bool AuxMirrorLeftRight = false;
    bool AuxMirrorTopBottom = false;
    bool MainMirrorLeftRight = false;
    std::int32_t ReviewId = 0; // 0 opens a new examination, any other id reviews that stored one
    TExame Exam; // the stored examination in review mode; for a new one, only the order it carries (Acesso...)
};

// What "Gerar relatório" made of the frames: the examination's results as the record stores them, the frame the
// report shows with its pictures at that moment, and what the results were computed from.
struct TGeneratedResults {
    TExamResults Results;
    int ReportFrame = -1;
    TReportPictures Pictures;
    TResultsBasis Basis;
};

class TExamSession {
public:
    // A new examination (review id 0) starts with id -1 and the doctor and patient of the inputs; a review
    // keeps the record it was given.
    explicit TExamSession(const TExamInputs& inputs);
    TExamSession(const TExamSession&) = delete;
    TExamSession& operator=(const TExamSession&) = delete;

    const TExamInputs& Inputs() const { return FInputs; }
    bool IsReview() const { return FReviewId != 0; }
    std::int32_t ReviewId() const { return FReviewId; }

    TExame& Exam() { return FExam; }
    const TExame& Exam() const { return FExam; }

    TBFrameBuffer& FrameBuffer() { return *FFrameBuffer; }
    const TBFrameBuffer& FrameBuffer() const { return *FFrameBuffer; }
    bool HasFrames() const { return FFrameBuffer->FrameCount() > 0; }
    // Discards every frame of the current capture: a new, empty frame buffer, no report frame, and the list
    // of analysed frames to be built again. Results not stored yet go with the frames; those of the stored
    // record stay with it.
    void ResetCapture();

    std::uint8_t Eye() const { return FEye; }
    // Sets the eye of the frames captured from now on (0 OD, 1 OS).
    void SelectEye(std::uint8_t eye) { FEye = eye; }
    // A new, unsaved record of the same patient and doctor: no id, date, figures, texts or pictures of an
    // examination made before, and no results generated for it.
    void StartNewRecord();
    // True once the record is a stored examination (saved here, or opened for review).
    bool IsStored() const { return FExam.ID > 0 && !FExam.Data.isEmpty(); }

    // Keeps the results just generated with the report frame's pictures as they are now and what they were
    // computed from. The results are expected as the record stores them (ResultsAsStored).
    void KeepResults(const TExamResults& results);
    const std::optional<TGeneratedResults>& Generated() const { return FGenerated; }
    // True while generated results stand for the frames: nothing that feeds them has changed since (a region,
    // a sensitivity, an edit, a use flag, the report frame, a frame added or removed), or they are the
    // stored record's.
    bool ResultsCurrent() const;
    // The record now stored holds the generated results: they no longer follow the frames.
    void ResultsStored(const TExame& stored);

    // The patient's age on the day of this examination (today for a new one); unknown without a birth date.
    std::optional<std::uint8_t> Age() const { return FAge; }
    void SetAge(std::optional<std::uint8_t> age) { FAge = age; }

    const TFixation& Fixation() const { return FFixation; }
    // Takes the fixation of the hour for the frames captured from now on, its side worked out for the eye
    // chosen now; returns the light (TSerial::SetLight numbering) that shows it.
    int ChooseFixation(int hour);
    // Takes a stored examination's fixation as it was recorded.
    void SetFixation(const TFixation& fixation) { FFixation = fixation; }

    std::int32_t ReportFrame() const { return FReportFrame; }
    void SetReportFrame(std::int32_t frame) { FReportFrame = frame; }
    // "Não imprimir" on a frame: the report frame is given up when it is that frame, otherwise kept.
    void DropReportFrame(std::int32_t frame)
    {
        if (frame == FReportFrame)
            FReportFrame = -1;
    }
    bool ThumbnailsBuilt() const { return FThumbnailsBuilt; }
    void SetThumbnailsBuilt(bool built) { FThumbnailsBuilt = built; }

    // "Não usar" (true) or "Usar" (false) on frame i: its use flag, and what the operator chose. Every redraw of
    // a frame puts it back in use; a frame the operator set aside is then back in use until answered.
    void ChooseUse(int i, bool setAside);
    bool BackInUse(int i) const;
    // The frames set aside with "Não usar" that a redraw has put back in use, in frame order.
    std::vector<int> FramesBackInUse() const;

private:
    TExamInputs FInputs;
    TExame FExam;
    std::int32_t FReviewId = 0;
    std::uint8_t FEye = 0;
    TFixation FFixation;
    std::unique_ptr<TBFrameBuffer> FFrameBuffer;
    bool FThumbnailsBuilt = false;
    std::int32_t FReportFrame = -1;
    std::set<int> FSetAside;
    std::optional<TGeneratedResults> FGenerated;
    bool FResultsStored = false;
    std::optional<std::uint8_t> FAge;
};
