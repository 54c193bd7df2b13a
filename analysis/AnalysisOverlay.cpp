// Drawing a frame's analysis into the window's view and refreshing its cut-outs and figures.
#include "AnalysisOverlay.h"

#include "UBFrameBuffer.h"
#include "UBIniSettings.h"

#include <QPainter>
#include <array>
#include <cstring>

namespace {

// `target` becomes a 640x480 RGB888 copy of `source`, reusing its own pixels when it has them.
void CopyFrame(const QImage& source, QImage& target)
{
    const QImage rgb = source.format() == QImage::Format_RGB888 && source.size() == QSize(kFrameWidth, kFrameHeight)
                           ? source
                           : source.convertToFormat(QImage::Format_RGB888).copy(0, 0, kFrameWidth, kFrameHeight);
    if (target.format() != QImage::Format_RGB888 || target.size() != rgb.size() || !target.isDetached())
        target = QImage(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
    for (int y = 0; y < kFrameHeight; ++y)
        std::memcpy(target.scanLine(y), rgb.constScanLine(y), kRgbRowBytes);
}

std::span<uint8_t> Pixels(QImage& image)
{
    // A 640-pixel RGB888 row is 1920 bytes, a multiple of 4: the rows follow each other without padding.
    return {image.bits(), kRgbFrameBytes};
}

QColor ToQColor(TRgbColour c) { return QColor(c.R, c.G, c.B); }

} // namespace

TOverlayColours OverlayColoursOf(TOverlayMode mode)
{
    if (mode == TOverlayMode::AfterSelection)
        return {kLime, kRed, kLime};
    return {kLime, kRed, kDarkGrey};
}

TEnhanceSettings EnhanceSettingsOf(const TBIniSettings& s)
{
    return {s.GetFIRLen(), s.GetMinBlack(), s.GetAlpha0(), s.GetBeta0(), s.GetLargMin(), s.GetPerc()};
}

TOutlineStyle OutlineStyleOf(const TBIniSettings& s)
{
    const std::array<int, 3> c = s.GetOutlineColour();
    return {{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])}, s.GetOutlineWidth()};
}

TAnalysisOverlay::TAnalysisOverlay(const TEnhanceSettings& enhance)
    : FEnhance(enhance), FWork(std::make_unique<TEnhanceWork>())
{
}

TAnalysisOverlay::~TAnalysisOverlay() = default;

bool TAnalysisOverlay::DrawAnalysis(const TFrameRecord& frame, const TPachMarks& pach, bool colourBySides, bool centres,
                                    bool edges, const TOverlayColours& colours, int transparency)
{
    const TRegion region{frame.Left, frame.Top, frame.Right, frame.Bottom};
    if ((int64_t{region.Bottom} - region.Top) * (int64_t{region.Right} - region.Left) <= 50 || !frame.Matrix ||
        frame.Image.isNull())
        return false;
    const TDistMatrix& matrix = *frame.Matrix;

    CopyFrame(frame.Image, FView);
    const std::span<uint8_t> view = Pixels(FView);
    EnhanceRegion(view, region, FEnhance, *FWork);
    CopyFrame(FView, FEnhancedSnapshot);
    if (colourBySides)
        TintCells(view, region, matrix, transparency);
    if (edges)
        DrawEdges(view, region, matrix.EdgeMap(), colours.Outline, colours.Vertex, transparency, FOutline.Width);
    if (centres)
        DrawCentres(view, region, matrix.Markers());
    DrawPachLines(view, pach.X1, pach.X2);
    if (!edges && !centres) {
        DrawEdges(view, region, matrix.EdgeMap(), colours.Outline, colours.Vertex, transparency, FOutline.Width);
        DrawCentres(view, region, matrix.Markers());
    }
    QPainter canvas(&FView);
    TBFrameBuffer::DrawRegion(canvas, region, ToQColor(colours.Region));
    return true;
}

TRedrawResult TAnalysisOverlay::Redraw(TBFrameBuffer& buffer, int i, TOverlayMode mode, const TOverlayDisplay& display,
                                       double pixelToMM)
{
    // A frame whose region was cleared (a later selection found too few cells) may still hold its old
    // tessellation: it is neither drawn nor put back in use, so its stale figures never reach the results.
    if (!buffer.HasValidRegion(i) || !buffer.GetMatrix(i))
        return TRedrawResult::NotDrawn;
    const TFrameRecord& frame = buffer.Frame(i);
    const bool review = mode == TOverlayMode::Review;
    const TPachMarks pach = review ? TPachMarks{} : buffer.GetPach(i);
    TOverlayColours colours = OverlayColoursOf(mode);
    if (review)
        colours.Outline = FOutline.Colour;
    if (!DrawAnalysis(frame, pach, review && display.ColourBySides, !review || display.Centres,
                      !review || display.Edges, colours, display.Transparency))
        return TRedrawResult::NotDrawn;

    const TRegion r = buffer.GetRegion(i);
    buffer.MakeCrop(i, FEnhancedSnapshot, r.Left, r.Top, r.Right, r.Bottom, false);
    buffer.MakeCrop(i, FView, r.Left, r.Top, r.Right, r.Bottom, true);
    buffer.SetUseInReport(i, true);
    const TDistMatrix& matrix = *buffer.GetMatrix(i);
    const bool computed = buffer.BCalculateStatistics(i, matrix.MarkerCount(), pixelToMM, matrix.Cells(), r);
    // The operator's edits move the markers: the traced cells follow them.
    buffer.TraceBorders(i, pixelToMM);
    return computed ? TRedrawResult::Drawn : TRedrawResult::StatisticsFailed;
}
