#include "ExamSession.h"

#include "FixationRules.h"

TExamSession::TExamSession(const TExamInputs& inputs)
    : FInputs(inputs), FReviewId(inputs.ReviewId), FFrameBuffer(std::make_unique<TBFrameBuffer>())
{
    if (IsReview()) {
        FExam = inputs.Exam;
        return;
    }
    FExam.ID = -1;
    FExam.MedicoID = inputs.DoctorId;
    FExam.MedicoNome = inputs.DoctorName;
    FExam.MedicoCRM = inputs.DoctorCRM;
    FExam.PacienteID = inputs.PatientId;
}

void TExamSession::ResetCapture()
{
    // The old buffer goes first, so the frames of two captures are never held at once.
    FFrameBuffer.reset();
    FFrameBuffer = std::make_unique<TBFrameBuffer>();
    FReportFrame = -1;
    FThumbnailsBuilt = false;
}

int TExamSession::ChooseFixation(int hour)
{
    FFixation = FixationFor(hour, FEye);
    return FixationLight(hour);
}
