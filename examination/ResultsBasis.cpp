/*
 * Copies each frame's report flag, region, pachymetry marks, sensitivity, figures and tessellation
 * presence, in buffer order, into a basis that can be compared by value with a later one.
 */
#include "ResultsBasis.h"

#include "UBFrameBuffer.h"

TResultsBasis BasisOf(const TBFrameBuffer& buffer, int reportFrame)
{
    TResultsBasis basis;
    basis.ReportFrame = reportFrame;
    basis.Frames.reserve(buffer.FrameCount());
    for (int i = 0; i < buffer.FrameCount(); ++i) {
        const TFrameRecord& f = buffer.Frame(i);
        // Analysed only records whether a tessellation matrix exists, so two bases stay equal when
        // only the matrix's contents differ.
        basis.Frames.push_back({f.UseInReport, buffer.GetRegion(i), buffer.GetPach(i), f.Sensitivity,
                                f.Matrix != nullptr, f.Figures});
    }
    return basis;
}
