// The computational steps of a frame analysis, in the order the region-selection page runs them.
#include "AnalysisDriver.h"

#include "Dialogs.h"
#include "Pachymetry.h"
#include "UBCellFinder.h"
#include "UBFrameBuffer.h"
#include "VoronoiDistMatrix.h"

#include <algorithm>
#include <chrono>

namespace {

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TAnalysisRun AnalyseFrame(TBFrameBuffer& buffer, int i, double sensitivity, double pixelToMM)
{
    TAnalysisRun run;
    if (!buffer.HasValidRegion(i))
        return run;
    const TRegion region = buffer.GetRegion(i);

    auto start = std::chrono::steady_clock::now();
    {
        auto finder = std::make_unique<TCMFinder>(buffer.GreyImage(i));
        // The selection may reach the view's far edge (x = 640); the contrast window is limited to the image
        // anyway, so the finder gets the part of the selection that lies on it.
        const auto clampX = [](int x) { return std::clamp(x, 0, kFrameWidth - 1); };
        const auto clampY = [](int y) { return std::clamp(y, 0, kFrameHeight - 1); };
        finder->FindMarkers(kDefaultSmoothPasses, sensitivity, clampX(region.Left), clampY(region.Top),
                            clampX(region.Right), clampY(region.Bottom));
        run.MarkerCount = finder->MarkerCount();
        run.Markers = std::make_unique<TMarkerTable>(finder->Markers());
        // The labels keep the number of components even when there were too many to keep as markers.
        if (run.MarkerCount == 0) {
            const auto labels = finder->Labels();
            run.TooManyComponents = std::any_of(labels.begin(), labels.end(),
                                                [](double label) { return label > kMaxDetectedMarkers; });
        }
    }
    run.DetectMs = MsSince(start);
    if (run.MarkerCount < kMinMarkersForAnalysis) {
        buffer.SetRegion(i, 0, 0, 0, 0);
        run.Result = TAnalysisResult::TooFewCells;
        return run;
    }

    start = std::chrono::steady_clock::now();
    auto matrix = std::make_unique<TDistMatrix>(*run.Markers);
    matrix->Build();
    buffer.SetMatrix(i, std::move(matrix));
    run.TessellateMs = MsSince(start);

    start = std::chrono::steady_clock::now();
    const TDistMatrix& built = *buffer.GetMatrix(i);
    run.StatisticsOk = buffer.BCalculateStatistics(i, built.MarkerCount(), pixelToMM, built.Cells(), region);
    run.StatsMs = MsSince(start);
    start = std::chrono::steady_clock::now();
    buffer.TraceBorders(i, pixelToMM);
    run.TraceMs = MsSince(start);
    run.Result = TAnalysisResult::Analysed;
    return run;
}

TAnalysisRun SelectRegionAndAnalyse(TBFrameBuffer& buffer, int i, int x1, int y1, int x2, int y2, double pixelToMM)
{
    buffer.SetRegion(i, x1, y1, x2, y2);
    const TPachMarks pach = AutoPachymetry(buffer.GreyImageTransposed(i));
    buffer.SetPach(i, pach.X1, pach.X2, pach.Pixels, pach.Measured);
    TAnalysisRun run = AnalyseFrame(buffer, i, buffer.GetSensitivity(i), pixelToMM);
    buffer.SetUseInReport(i, buffer.HasValidRegion(i));
    return run;
}

void ShowTooFewCellsWarning() { Dialogs().Warning(QStringLiteral("AVISO"), kTooFewCellsMessage); }
