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
    fresh.Prontuario = FExam.Prontuario;
    fresh.Idade = FExam.Idade;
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
    if (!FResultsStored)
        FGenerated.reset();
}

int TExamSession::ChooseFixation(int hour)
{
    FFixation = FixationFor(hour, FEye);
    return FixationLight(hour);
}
