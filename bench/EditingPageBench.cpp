// The cell edit as the operator meets it on the page "Edição": from the click on the enlarged view to the
// repainted view and refreshed panel (the edit, rebuild, redraw, cut-outs and figures of Edit/... plus what
// the page adds: the view's picture, the panel's texts, the indicator and the paint).
#include "BenchFrames.h"
#include "EditingPage.h"
#include "ExamAnalysis.h"
#include "ExamSession.h"
#include "FrameView.h"

#include <benchmark/benchmark.h>

#include <QToolButton>
#include <cmath>

namespace {

constexpr double kScale = 0.0017;

void EditingPageClickBench(benchmark::State& state, bool add)
{
    TExamSession session{TExamInputs{}};
    const TBenchFrame& f = NormalFrame();
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < kFrameHeight; ++y)
        std::copy_n(f.Grey.data() + y * kFrameWidth, kFrameWidth, image.scanLine(y));
    session.FrameBuffer().AddFrame(image.convertToFormat(QImage::Format_RGB888), {}, f.Sensitivity, {}, {}, 100, 0);
    TExamAnalysis analysis(session, kScale, TEnhanceSettings{});
    analysis.SelectRegion(0, {f.Left, f.Top}, {f.Right, f.Bottom});
    TEditingPage page;
    page.Attach(session, analysis);
    page.resize(1280, 1000);
    page.show();
    page.Enter();
    page.ThumbnailClick(0);
    (add ? page.spbAddCell : page.spbDeleteCell)->setChecked(true);

    // The view position of a pixel two rows below the marker of a cell in the middle of the region.
    const TRegion r = session.FrameBuffer().GetRegion(0);
    TDistMatrix& matrix = *session.FrameBuffer().GetMatrix(0);
    QPoint at;
    for (int k = 1; k <= matrix.MarkerCount() && at.isNull(); ++k)
        if (matrix.Cells()[k].Area > 0 && matrix.Cells()[k].Row >= (r.Top + r.Bottom) / 2)
            at = QPoint(2 * static_cast<int>(std::nearbyint((matrix.Cells()[k].Col - r.Left) * 1.2)),
                        2 * static_cast<int>(std::nearbyint((matrix.Cells()[k].Row + 2 - r.Top) * 1.2)));

    for (auto _ : state) {
        page.imgFrameToPlotMouseDown(Qt::LeftButton, at, Qt::NoModifier);
        page.imgFrameToPlot->repaint();
        state.PauseTiming();
        matrix.RestoreMarkers();
        matrix.Build();
        state.ResumeTiming();
    }
    state.counters["cells"] = session.FrameBuffer().GetCellCount(0);
}

} // namespace

BENCHMARK_CAPTURE(EditingPageClickBench, add, true)
    ->Name("Edit/EditingPageClickAdd_640x480")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EditingPageClickBench, delete, false)
    ->Name("Edit/EditingPageClickDelete_640x480")
    ->Unit(benchmark::kMillisecond);
