// The OpenCV peer of the analysis benchmarks: the nearest equivalent work a user would otherwise build with
// OpenCV on the same frames (stretch, six 3x3 double filter2D passes, Laplacian kernel, threshold, connected
// components with stats; distance transform with pixel labels for the Voronoi cells).
#include "BenchFrames.h"
#include "UBCellFinder.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <vector>

namespace {

struct TPeerDetection {
    cv::Mat Labels, Stats, Centroids;
    int Count = 0;
};

TPeerDetection PeerFindMarkers(const TBenchFrame& f)
{
    // The matrix wraps the frame's bytes without copying them, so Grey must hold 640 x 480 bytes;
    // const_cast only meets cv::Mat's non-const pointer, and the matrix is never written.
    const cv::Mat grey(480, 640, CV_8U, const_cast<uint8_t*>(f.Grey.data()));
    // The selection widened by 8 pixels on each side and cut to the frame: Left 100 and Right 300
    // give columns 92 to 308, a width of 217.
    const cv::Rect window =
        cv::Rect(f.Left - 8, f.Top - 8, f.Right - f.Left + 17, f.Bottom - f.Top + 17) & cv::Rect(0, 0, 640, 480);
    double lo = 0, hi = 0;
    cv::minMaxLoc(grey(window), &lo, &hi);
    cv::Mat a, b;
    // The window's darkest and brightest grey set a stretch applied to the whole frame: lo 40 and
    // hi 200 give scale 255/160, mapping 40 to 0 and 200 to 255; a flat window gives scale 0 and
    // an all-zero image.
    const double scale = hi > lo ? 255.0 / (hi - lo) : 0.0;
    grey.convertTo(a, CV_64F, scale, -lo * scale);
    // Pixels outside the window can lie beyond lo and hi, so the stretched values are clamped to 0
    // to 255.
    cv::max(a, 0.0, a);
    cv::min(a, 255.0, a);

    const cv::Mat smooth = (cv::Mat_<double>(3, 3) << 449.0 / 5500, 67.0 / 550, 449.0 / 5500, 67.0 / 550, 2.0 / 11,
                            67.0 / 550, 449.0 / 5500, 67.0 / 550, 449.0 / 5500);
    // Its weights sum to zero, so flat areas give 0, and a pixel brighter than its neighbours
    // gives a negative value.
    const cv::Mat laplace = (cv::Mat_<double>(3, 3) << 1, 2, 1, 2, -12, 2, 1, 2, 1);
    // The swap leaves each pass's result in a, so the Laplacian reads the last smoothing.
    for (int pass = 0; pass < 1 + kDefaultSmoothPasses; ++pass) {
        cv::filter2D(a, b, CV_64F, smooth);
        cv::swap(a, b);
    }
    cv::filter2D(a, b, CV_64F, laplace);
    cv::Mat mask;
    cv::compare(b, f.Sensitivity, mask, cv::CMP_LE);
    // A 9-pixel border is cleared on every side, rows 471 to 479 and columns 631 to 639 being the
    // last nine.
    mask.rowRange(0, 9).setTo(0);
    mask.rowRange(471, 480).setTo(0);
    mask.colRange(0, 9).setTo(0);
    mask.colRange(631, 640).setTo(0);

    TPeerDetection d;
    // One is taken off for background label 0; the markers are labels 1 to Count, found with
    // 4-connectivity.
    d.Count = cv::connectedComponentsWithStats(mask, d.Labels, d.Stats, d.Centroids, 4, CV_32S) - 1;
    return d;
}

struct TPeerCells {
    cv::Mat Distance, Labels;
    std::vector<int> Areas;
};

void PeerBuild(const TPeerDetection& d, TPeerCells& cells)
{
    // Seeds are the zero pixels at each rounded centroid, whose column 0 is x and column 1 is y;
    // per-pixel labels then give every pixel its nearest seed, the Voronoi cell.
    cv::Mat seeds(480, 640, CV_8U, cv::Scalar(255));
    for (int k = 1; k <= d.Count; ++k)
        seeds.at<uint8_t>(cvRound(d.Centroids.at<double>(k, 1)), cvRound(d.Centroids.at<double>(k, 0))) = 0;
    cv::distanceTransform(seeds, cells.Distance, cells.Labels, cv::DIST_L2, cv::DIST_MASK_5, cv::DIST_LABEL_PIXEL);
    cells.Areas.assign(d.Count + 2, 0);
    for (int y = 0; y < 480; ++y) {
        const int* row = cells.Labels.ptr<int>(y);
        for (int x = 0; x < 640; ++x)
            ++cells.Areas[row[x]];
    }
}

void OpenCV_FindMarkers(benchmark::State& state, const TBenchFrame& (*frame)())
{
    // OpenCV is held to one thread, so the timings are of one core's work.
    cv::setNumThreads(1);
    const TBenchFrame& f = frame();
    for (auto _ : state) {
        TPeerDetection d = PeerFindMarkers(f);
        benchmark::DoNotOptimize(d.Count);
    }
    // The marker count comes from one more untimed detection after the loop.
    state.counters["markers"] = PeerFindMarkers(f).Count;
}

void OpenCV_Build(benchmark::State& state, const TBenchFrame& (*frame)())
{
    cv::setNumThreads(1);
    // Detection runs once before the loop, so only the cell building is timed.
    const TPeerDetection d = PeerFindMarkers(frame());
    for (auto _ : state) {
        // The cells are made anew each iteration, so allocating their matrices is part of the
        // time.
        TPeerCells cells;
        PeerBuild(d, cells);
        benchmark::DoNotOptimize(cells.Areas.data());
    }
}

void OpenCV_WholeAnalysis(benchmark::State& state, const TBenchFrame& (*frame)())
{
    cv::setNumThreads(1);
    const TBenchFrame& f = frame();
    for (auto _ : state) {
        TPeerDetection d = PeerFindMarkers(f);
        TPeerCells cells;
        PeerBuild(d, cells);
        benchmark::DoNotOptimize(cells.Areas.data());
    }
}

} // namespace

BENCHMARK_CAPTURE(OpenCV_FindMarkers, normal_640x480, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCV_FindMarkers, dense_640x480, DenseFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCV_Build, normal_640x480, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCV_Build, dense_640x480, DenseFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCV_WholeAnalysis, normal_640x480, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCV_WholeAnalysis, dense_640x480, DenseFrame)->Unit(benchmark::kMillisecond);
