// Feeds prepared frames (a frame record with its tessellation) into the frame buffer a window holds, as if they
// had been captured and analysed there.
#pragma once

#include <memory>

class TBFrameBuffer;
struct TFrameRecord;

class TBReview {
public:
    // Works on the buffer the variable holds at each call; the variable (and the buffer) stay the caller's.
    explicit TBReview(std::unique_ptr<TBFrameBuffer>& frameBuffer);

    // Appends the frame with its fixation, sensitivity, pachymetry marks, selection, score and eye, then hands
    // the record's tessellation (if any) over to the new frame. The record's cut-out pictures are not passed on. False
    // when the buffer refused the frame (out of memory, already reported).
    bool AddFrame(TFrameRecord&& frame);

private:
    std::unique_ptr<TBFrameBuffer>& FrameBuffer;
};
