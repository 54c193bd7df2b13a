/*
 * Copies a frame record's fields into the frame buffer's own AddFrame call, then moves the
 * record's matrix onto the frame just appended.
 */
#include "UBReview.h"

#include "UBFrameBuffer.h"

TBReview::TBReview(std::unique_ptr<TBFrameBuffer>& frameBuffer) : FrameBuffer(frameBuffer) {}

bool TBReview::AddFrame(TFrameRecord&& frame)
{
    // No buffer held at call time means no frame is added.
    if (!FrameBuffer)
        return false;
    TBFrameBuffer& buffer = *FrameBuffer;
    if (!buffer.AddFrame(frame.Image, TFixation{frame.FixSide, frame.FixPos}, frame.Sensitivity,
                         TPachMarks{frame.PachX1, frame.PachX2, frame.PachPixels},
                         TRegion{frame.Left, frame.Top, frame.Right, frame.Bottom}, frame.Score, frame.Eye))
        return false;
    // The appended frame is the last one, index FrameCount() - 1; after a refusal the matrix is
    // not moved.
    buffer.SetMatrix(buffer.FrameCount() - 1, std::move(frame.Matrix));
    return true;
}
