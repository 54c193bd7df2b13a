/*
 * Keeps one examination window's record, frames and results consistent. The constructor either
 * takes the reviewed record or starts a new one. KeepResults stores the results with the report
 * frame's pictures and the basis they were computed from, and ResultsCurrent compares that basis
 * with the frames as they are now. Use choices are also kept in a set of set-aside frames, so a
 * redraw that turns a frame's use flag back on can be found.
 */
#include "ExamSession.h"

#include "FixationRules.h"

TExamSession::TExamSession(const TExamInputs& inputs)
    : FInputs(inputs), FReviewId(inputs.ReviewId), FFrameBuffer(std::make_unique<TBFrameBuffer>())
{
    if (IsReview()) {
        FExam = inputs.Exam;
        return;
    }
    StartNewRecord();
}

void TExamSession::StartNewRecord()
{
    TExame fresh;
    fresh.ID = -1;
    fresh.MedicoID = FInputs.DoctorId;
    fresh.MedicoNome = FInputs.DoctorName;
    fresh.MedicoCRM = FInputs.DoctorCRM;
    fresh.PacienteID = FInputs.PatientId;
    // The record number and age come from the record being replaced; in the constructor that is
    // still a default record.
    fresh.Prontuario = FExam.Prontuario;
    fresh.Idade = FExam.Idade;
    fresh.Acesso = FInputs.Exam.Acesso;
    fresh.ProcedimentoID = FInputs.Exam.ProcedimentoID;
    fresh.EstudoUID = FInputs.Exam.EstudoUID;
    FExam = fresh;
    FGenerated.reset();
    FResultsStored = false;
}

void TExamSession::KeepResults(const TExamResults& results)
{
    TGeneratedResults generated;
    generated.Results = results;
    generated.ReportFrame = FReportFrame;
    if (FReportFrame >= 0 && FReportFrame < FFrameBuffer->FrameCount())
        generated.Pictures = PicturesOf(FFrameBuffer->Frame(FReportFrame));
    generated.Basis = BasisOf(*FFrameBuffer, FReportFrame);
    FGenerated = std::move(generated);
    FResultsStored = false;
}

bool TExamSession::ResultsCurrent() const
{
    if (!FGenerated)
        return false;
    // Once stored, the results stand whatever the frames do; before that, any change to the basis
    // makes them stale.
    return FResultsStored || BasisOf(*FFrameBuffer, FReportFrame) == FGenerated->Basis;
}

void TExamSession::ResultsStored(const TExame& stored)
{
    FExam = stored;
    FResultsStored = true;
}

void TExamSession::ResetCapture()
{
    // The old buffer goes first, so the frames of two captures are never held at once.
    FFrameBuffer.reset();
    FFrameBuffer = std::make_unique<TBFrameBuffer>();
    FReportFrame = -1;
    FThumbnailsBuilt = false;
    FSetAside.clear();
    // FResultsStored is left as it is, so stored results survive a new capture.
    if (!FResultsStored)
        FGenerated.reset();
}

void TExamSession::ChooseUse(int i, bool setAside)
{
    // Out-of-range indexes are ignored, so neither the use flag nor the set-aside set changes.
    if (i < 0 || i >= FFrameBuffer->FrameCount())
        return;
    FFrameBuffer->SetUseInReport(i, !setAside);
    if (setAside)
        FSetAside.insert(i);
    else
        FSetAside.erase(i);
}

bool TExamSession::BackInUse(int i) const
{
    return FSetAside.count(i) != 0 && i < FFrameBuffer->FrameCount() && FFrameBuffer->GetUseInReport(i);
}

std::vector<int> TExamSession::FramesBackInUse() const
{
    std::vector<int> frames;
    for (const int i : FSetAside)
        if (BackInUse(i))
            frames.push_back(i);
    return frames;
}

int TExamSession::ChooseFixation(int hour)
{
    FFixation = FixationFor(hour, FEye);
    return FixationLight(hour);
}
