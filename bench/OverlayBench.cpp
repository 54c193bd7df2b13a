// Benchmarks of the analysis overlay and the cell edits on the analysed synthetic normal frame: one redraw in
// each mode, and each edit from the click to the redrawn view, cut-outs and figures.
#include "AnalysisDriver.h"
#include "AnalysisOverlay.h"
#include "BenchFrames.h"
#include "CellEditor.h"
#include "UBFrameBuffer.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

constexpr double kScale = 0.0017;

// A buffer holding the normal frame, analysed over its selection.
struct TAnalysedBuffer {
    TBFrameBuffer Buffer;
    TRegion Region;
    TAnalysedBuffer()
    {
        const TBenchFrame& f = NormalFrame();
        QImage image(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
        for (int y = 0; y < kFrameHeight; ++y)
            std::copy_n(f.Grey.data() + y * kFrameWidth, kFrameWidth, image.scanLine(y));
        Buffer.AddFrame(image.convertToFormat(QImage::Format_RGB888), {}, f.Sensitivity, {}, {}, 100, 0);
        SelectRegionAndAnalyse(Buffer, 0, f.Left, f.Top, f.Right, f.Bottom, kScale);
        Region = Buffer.GetRegion(0);
    }
    // A pixel two rows below the marker of a cell in the middle of the region.
    TImagePoint InsideACell() const
    {
        const TDistMatrix& m = *Buffer.GetMatrix(0);
        const int midRow = (Region.Top + Region.Bottom) / 2;
        for (int k = 1; k <= m.MarkerCount(); ++k)
            if (m.Cells()[k].Area > 0 && m.Cells()[k].Row >= midRow)
                return {m.Cells()[k].Row + 2, m.Cells()[k].Col};
        return {midRow, (Region.Left + Region.Right) / 2};
    }
};

void DrawAnalysisBench(benchmark::State& state, TOverlayMode mode, TOverlayDisplay display, int outlineWidth = 1)
{
    TAnalysedBuffer a;
    TAnalysisOverlay overlay;
    overlay.SetOutlineStyle({kDarkGrey, outlineWidth});
    for (auto _ : state)
        benchmark::DoNotOptimize(overlay.Redraw(a.Buffer, 0, mode, display, kScale));
    state.counters["cells"] = a.Buffer.GetCellCount(0);
}

enum class TEditKind { Add, Delete, Restore, Undo };

// Each iteration is one whole edit; putting the markers back for the next one is not measured.
void EditBench(benchmark::State& state, TEditKind kind)
{
    TAnalysedBuffer a;
    TAnalysisOverlay overlay;
    TCellEditor editor(a.Buffer, overlay, kScale);
    const TOverlayDisplay display{false, true, true, 30};
    const TImagePoint at = a.InsideACell();
    TDistMatrix& matrix = *a.Buffer.GetMatrix(0);
    const std::vector<TCellMarker> before = editor.MarkersOf(0);
    if (kind == TEditKind::Undo)
        matrix.AddMarker(at.Row, at.Col);
    for (auto _ : state) {
        switch (kind) {
        case TEditKind::Add:
            benchmark::DoNotOptimize(editor.AddCell(0, at, display));
            break;
        case TEditKind::Delete:
            benchmark::DoNotOptimize(editor.DeleteCell(0, at, display));
            break;
        case TEditKind::Restore:
            benchmark::DoNotOptimize(editor.RestoreDetection(0, display));
            break;
        case TEditKind::Undo: // the markers of before an added cell put back
            benchmark::DoNotOptimize(editor.ReplaceMarkers(0, before, display));
            break;
        }
        state.PauseTiming();
        matrix.RestoreMarkers();
        if (kind == TEditKind::Restore || kind == TEditKind::Undo)
            matrix.AddMarker(at.Row, at.Col);
        else
            matrix.Build();
        state.ResumeTiming();
    }
    state.counters["cells"] = a.Buffer.GetCellCount(0);
}

} // namespace

BENCHMARK_CAPTURE(DrawAnalysisBench, selection_640x480, TOverlayMode::AfterSelection, TOverlayDisplay{})
    ->Name("DrawAnalysis/selection_640x480")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawAnalysisBench, review_640x480, TOverlayMode::Review, TOverlayDisplay{false, false, true, 30})
    ->Name("DrawAnalysis/review_640x480")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawAnalysisBench, review_colour_640x480, TOverlayMode::Review, TOverlayDisplay{true, true, true, 30})
    ->Name("DrawAnalysis/review_colour_both_640x480")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawAnalysisBench, review_wide_640x480, TOverlayMode::Review, TOverlayDisplay{false, false, true, 30},
                  3)
    ->Name("DrawAnalysis/review_outline3_640x480")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EditBench, add, TEditKind::Add)->Name("Edit/AddCell_640x480")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EditBench, delete, TEditKind::Delete)->Name("Edit/DeleteCell_640x480")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EditBench, restore, TEditKind::Restore)
    ->Name("Edit/RestoreDetection_640x480")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EditBench, undo, TEditKind::Undo)->Name("Edit/Undo_640x480")->Unit(benchmark::kMillisecond);
