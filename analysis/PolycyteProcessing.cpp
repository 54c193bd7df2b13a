// Image operations of the cell-marker detection.
#include "PolycyteProcessing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr int W = kFrameWidth;
constexpr int H = kFrameHeight;

void RequirePlane(std::size_t size, const char* what)
{
    if (size != static_cast<std::size_t>(kFramePixels))
        throw std::invalid_argument(std::string(what) + ": a plane must hold 640x480 values, got " +
                                    std::to_string(size));
}

bool Overlap(const double* a, const double* b)
{
    const std::less<const double*> lt;
    return lt(a, b + kFramePixels) && lt(b, a + kFramePixels);
}

// One output pixel; a, b and c point at the same column in the rows above, at and below it. The products are
// rounded to long double and summed in the kernel's raster order, then the sum is rounded once to double.
struct GeneralPixel {
    long double k[9];

    double operator()(const double* a, const double* b, const double* c) const
    {
        long double s = k[0] * a[-1];
        s += k[1] * a[0];
        s += k[2] * a[1];
        s += k[3] * b[-1];
        s += k[4] * b[0];
        s += k[5] * b[1];
        s += k[6] * c[-1];
        s += k[7] * c[0];
        s += k[8] * c[1];
        return static_cast<double>(s);
    }
};

// The same sum for a kernel whose corners share one value and whose edge neighbours share another; with three
// coefficients the x87 register stack holds them all.
struct SymmetricPixel {
    long double corner, edge, centre;

    double operator()(const double* a, const double* b, const double* c) const
    {
        long double s = corner * a[-1];
        s += edge * a[0];
        s += corner * a[1];
        s += edge * b[-1];
        s += centre * b[0];
        s += edge * b[1];
        s += corner * c[-1];
        s += edge * c[0];
        s += corner * c[1];
        return static_cast<double>(s);
    }
};

// The same sum for the Laplacian kernel. Its coefficients 1, 2 and -12 times a double are exact in long double,
// so each product is formed without a general multiplication and the sum is the one GeneralPixel gives.
struct LaplacianPixel {
    double operator()(const double* a, const double* b, const double* c) const
    {
        long double s = a[-1];
        s += 2.0L * a[0];
        s += a[1];
        s += 2.0L * b[-1];
        s += -12.0L * b[0];
        s += 2.0L * b[1];
        s += c[-1];
        s += 2.0L * c[0];
        s += c[1];
        return static_cast<double>(s);
    }
};

template <class Pixel>
inline void ConvolveAt(const double* in, double* out, int y, int x, const Pixel& px)
{
    const int i = y * W + x;
    out[i] = px(in + i - W, in + i, in + i + W);
}

template <class Pixel>
void ConvolveSeparate(const double* in, double* out, const Pixel& px, int yFirst, int yLast)
{
    for (int y = yFirst; y <= yLast; ++y)
        for (int x = 1; x <= W - 2; ++x)
            ConvolveAt(in, out, y, x, px);
}

// Rows of one in-place pass are processed in bands of this many rows.
constexpr int kBand = 4;

// In place in raster order over rows yFirst..yLast. Pixel (y, x) depends on this pass's results at
// (y-1, x-1..x+1) and (y, x-1), and must still see the previous values at (y, x+1) and row y+1. Running a band
// of rows with each row two columns behind the one above keeps exactly these dependencies, while the rows of
// the band give the processor independent sums to overlap; the results are those of the plain raster scan.
template <class Pixel>
void ConvolveInPlaceBand(double* p, const Pixel& px, int y0)
{
    constexpr int kLag = 2;
    constexpr int kFirst = 1;
    constexpr int kLast = W - 2;
    for (int t = kFirst; t < kFirst + kLag * (kBand - 1); ++t)
        for (int j = 0; j < kBand; ++j)
            if (t - kLag * j >= kFirst)
                ConvolveAt(p, p, y0 + j, t - kLag * j, px);
    for (int t = kFirst + kLag * (kBand - 1); t <= kLast; ++t) {
        ConvolveAt(p, p, y0, t, px);
        ConvolveAt(p, p, y0 + 1, t - kLag, px);
        ConvolveAt(p, p, y0 + 2, t - 2 * kLag, px);
        ConvolveAt(p, p, y0 + 3, t - 3 * kLag, px);
    }
    for (int t = kLast + 1; t <= kLast + kLag * (kBand - 1); ++t)
        for (int j = 0; j < kBand; ++j)
            if (t - kLag * j <= kLast)
                ConvolveAt(p, p, y0 + j, t - kLag * j, px);
}

template <class Pixel>
void ConvolveInPlace(double* p, const Pixel& px, int yFirst, int yLast)
{
    int y0 = yFirst;
    for (; y0 + kBand - 1 <= yLast; y0 += kBand)
        ConvolveInPlaceBand(p, px, y0);
    for (; y0 <= yLast; ++y0)
        for (int x = 1; x <= W - 2; ++x)
            ConvolveAt(p, p, y0, x, px);
}

// Rows yFirst..yLast of one pass, in place when in == out.
template <class Pixel>
void ConvolveRows(const double* in, double* out, const Pixel& px, int yFirst, int yLast)
{
    if (in == out)
        ConvolveInPlace(out, px, yFirst, yLast);
    else
        ConvolveSeparate(in, out, px, yFirst, yLast);
}

template <class Pixel>
void Convolve(const double* in, double* out, const Pixel& px)
{
    if (in == out)
        ConvolveInPlace(out, px, 1, H - 2);
    else
        ConvolveSeparate(in, out, px, 1, H - 2);
}

void RequireConvolutionPlanes(std::span<const double> in, std::span<double> out)
{
    RequirePlane(in.size(), "Convolve3x3");
    RequirePlane(out.size(), "Convolve3x3");
    if (in.data() != out.data() && Overlap(in.data(), out.data()))
        throw std::invalid_argument("Convolve3x3: input and output planes overlap without being the same plane");
}

void WaitUntilAtLeast(const std::atomic<int64_t>& a, int64_t target)
{
    for (int v = a.load(std::memory_order_acquire); v < target; v = a.load(std::memory_order_acquire))
        a.wait(v, std::memory_order_acquire);
}

void Publish(std::atomic<int64_t>& a, int64_t value)
{
    a.store(value, std::memory_order_release);
    a.notify_all();
}

// The smoothing passes and the Laplacian shared by two threads, pass by pass: one thread runs the even passes,
// the other the odd ones, each a few rows behind the pass before it. In the raster order of an in-place pass,
// row y reads this pass's row y-1 and the previous pass's rows y and y+1, so pass q may compute rows up to y
// once pass q-1 has finished row y+1; nothing a pass still needs is overwritten by the pass after it, which is
// held behind it in the same way. Every pixel therefore sees exactly the values of the one-thread order. The
// Laplacian (not in place) of a row needs the last pass to have finished the row below: the thread of the
// last pass computes its lower half, the other thread its upper half.
struct TPassPipeline {
    const double* Source;
    double* Smoothed;
    double* Laplace; // nullptr: no Laplacian
    int Passes;      // in-place passes after the first one
    // Progress of each thread as pass * kRowsPerPass + last finished row, only ever increasing.
    std::atomic<int64_t> Done[2] = {0, 0};

    static constexpr int64_t kRowsPerPass = H;

    // Runs thread `self`'s share (0 or 1), or everything when self is -1.
    void Run(int self)
    {
        const SymmetricPixel smooth{kSmoothCorner, kSmoothEdge, kSmoothCentre};
        const int last = Passes;
        for (int q = 0; q <= last; ++q) {
            if (self >= 0 && q % 2 != self)
                continue;
            const double* in = q == 0 ? Source : Smoothed;
            RunRows(self, q, 1, H - 2, [&](int y0, int y1) { ConvolveRows(in, Smoothed, smooth, y0, y1); });
        }
        if (Laplace == nullptr)
            return;
        const LaplacianPixel laplacian;
        auto laplaceRows = [&](int y0, int y1) { ConvolveRows(Smoothed, Laplace, laplacian, y0, y1); };
        constexpr int kHalf = H / 2;
        if (self < 0)
            RunRows(self, last + 1, 1, H - 2, laplaceRows);
        else if (last % 2 == self)
            RunRows(self, last + 1, kHalf, H - 2, laplaceRows);
        else
            RunRows(self, last + 1, 1, kHalf - 1, laplaceRows);
    }

    // Computes rows yFirst..yLast of step q (pass q, or the Laplacian as step last+1) in bands, each band once
    // step q-1 has finished the row below it, and publishes the progress.
    template <class Rows>
    void RunRows(int self, int q, int yFirst, int yLast, Rows rows)
    {
        for (int y0 = yFirst; y0 <= yLast; y0 += kBand) {
            const int y1 = std::min(y0 + kBand - 1, yLast);
            if (self >= 0 && q > 0)
                WaitUntilAtLeast(Done[(q - 1) % 2], (q - 1) * kRowsPerPass + std::min(y1 + 1, H - 2));
            rows(y0, y1);
            if (self >= 0)
                Publish(Done[self], q * kRowsPerPass + y1);
        }
    }
};

void SortRange(TCellMarker* t, int lo, int hi)
{
    // The two halves of a partition are disjoint, so sorting the smaller one first and looping on the larger
    // gives the same order as the plain recursion while bounding the depth.
    while (lo < hi) {
        const int32_t pivot = t[lo + (hi - lo) / 2].Row;
        int i = lo;
        int j = hi;
        do {
            while (t[i].Row < pivot)
                ++i;
            while (t[j].Row > pivot)
                --j;
            if (i <= j) {
                std::swap(t[i], t[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j)
                SortRange(t, lo, j);
            lo = i;
        } else {
            if (i < hi)
                SortRange(t, i, hi);
            hi = j;
        }
    }
}

void RequireClearOuterRing(std::span<const double> mask)
{
    for (int x = 0; x < W; ++x)
        if (mask[x] != 0.0 || mask[(H - 1) * W + x] != 0.0)
            throw std::invalid_argument("LabelMarkers: the outer pixel ring of the mask must be clear");
    for (int y = 0; y < H; ++y)
        if (mask[y * W] != 0.0 || mask[y * W + W - 1] != 0.0)
            throw std::invalid_argument("LabelMarkers: the outer pixel ring of the mask must be clear");
}

// The fill proper; arguments are checked by the callers. The stack has room for every pixel reserved, so
// pushing never allocates.
void Fill(const double* mask, double* labels, TMarkerTable& table, TFillStack& stack, int start, int n)
{
    static constexpr int kStep[4] = {-W, 1, W, -1}; // up, right, down, left
    const double label = static_cast<double>(n);
    TCellMarker* entry = n <= kMarkerCapacity ? &table[n] : nullptr;
    stack.clear();
    stack.push_back({start, 0});
    while (!stack.empty()) {
        // The next untried direction of the top frame that reaches an unlabelled mask pixel, as the recursion
        // would find it; the frame is done when none is left.
        TFillFrame& f = stack.back();
        int q = -1;
        while (f.Direction < 4) {
            const int p = f.Index + kStep[f.Direction++];
            if (mask[p] == 255.0 && labels[p] == 0.0) {
                q = p;
                break;
            }
        }
        if (q < 0) {
            stack.pop_back();
            continue;
        }
        labels[q] = label;
        if (entry) {
            entry->Row += q / W;
            entry->Col += q % W;
            ++entry->PixelCount;
        }
        stack.push_back({q, 0});
    }
}

void ReserveStack(TFillStack& stack)
{
    // Every pixel enters the stack at most once after being labelled, plus the unlabelled start pixel.
    stack.reserve(static_cast<std::size_t>(kFramePixels) + 1);
}

} // namespace

void GreyToPlane(std::span<const uint8_t> grey, std::span<double> plane)
{
    if (grey.size() != static_cast<std::size_t>(kFramePixels))
        throw std::invalid_argument("GreyToPlane: a grey frame must hold 640x480 bytes, got " +
                                    std::to_string(grey.size()));
    RequirePlane(plane.size(), "GreyToPlane");
    for (int i = 0; i < kFramePixels; ++i)
        plane[i] = static_cast<double>(grey[i]);
}

void StretchContrast(std::span<double> plane, int left, int top, int right, int bottom)
{
    RequirePlane(plane.size(), "StretchContrast");
    if (left < 0 || top < 0 || left > right || top > bottom || right >= W || bottom >= H)
        throw std::invalid_argument("StretchContrast: the selection (" + std::to_string(left) + ", " +
                                    std::to_string(top) + ", " + std::to_string(right) + ", " + std::to_string(bottom) +
                                    ") does not lie in the 640x480 image");
    const int y0 = std::max(0, top - 8);
    const int y1 = std::min(H - 1, bottom + 8);
    const int x0 = std::max(0, left - 8);
    const int x1 = std::min(W - 1, right + 8);
    double minimum = 255.0;
    double maximum = 0.0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double v = plane[y * W + x];
            // A value that lowers the minimum is not also compared with the maximum.
            if (v < minimum)
                minimum = v;
            else if (v > maximum)
                maximum = v;
        }
    }
    if (maximum == minimum) {
        // The factor 255 / (maximum - minimum) is undefined: a flat plane, which yields no markers.
        std::fill(plane.begin(), plane.end(), 0.0);
        return;
    }
    const double factor = 255.0 / (maximum - minimum);
    for (double& v : plane) {
        if (v < minimum)
            v = minimum;
        if (v > maximum)
            v = maximum;
        v = (v - minimum) * factor;
    }
}

void Convolve3x3(std::span<const double> in, std::span<double> out, const TKernel3x3& k)
{
    RequireConvolutionPlanes(in, out);
    if (k == kLaplacianKernel) {
        Convolve(in.data(), out.data(), LaplacianPixel{});
        return;
    }
    const bool symmetric = k[0][0] == k[0][2] && k[0][0] == k[2][0] && k[0][0] == k[2][2] && k[0][1] == k[1][0] &&
                           k[0][1] == k[1][2] && k[0][1] == k[2][1];
    if (symmetric) {
        Convolve(in.data(), out.data(), SymmetricPixel{k[0][0], k[0][1], k[1][1]});
    } else {
        Convolve(in.data(), out.data(),
                 GeneralPixel{{k[0][0], k[0][1], k[0][2], k[1][0], k[1][1], k[1][2], k[2][0], k[2][1], k[2][2]}});
    }
}

void SmoothPass(std::span<const double> in, std::span<double> out) { Convolve3x3(in, out, kSmoothingKernel); }

void LaplacePass(std::span<const double> in, std::span<double> out) { Convolve3x3(in, out, kLaplacianKernel); }

void SmoothPasses(std::span<const double> source, std::span<double> smoothed, int passes, std::span<double> laplace)
{
    RequirePlane(source.size(), "SmoothPasses");
    RequirePlane(smoothed.size(), "SmoothPasses");
    if (Overlap(source.data(), smoothed.data()))
        throw std::invalid_argument("SmoothPasses: source and destination planes overlap");
    if (!laplace.empty()) {
        RequirePlane(laplace.size(), "SmoothPasses");
        if (Overlap(laplace.data(), smoothed.data()))
            throw std::invalid_argument("SmoothPasses: the Laplacian plane overlaps the smoothed plane");
    }
    if (passes < 0)
        throw std::invalid_argument("SmoothPasses: negative pass count " + std::to_string(passes));

    TPassPipeline pipeline{source.data(), smoothed.data(), laplace.empty() ? nullptr : laplace.data(), passes};
    std::thread helper;
    try {
        helper = std::thread([&pipeline] { pipeline.Run(1); });
    } catch (const std::system_error&) {
        // No thread to be had: one thread runs every pass in turn, which gives the same values.
        pipeline.Run(-1);
        return;
    }
    pipeline.Run(0);
    helper.join();
}

void ThresholdMarkers(std::span<const double> laplace, std::span<double> mask, double sensitivity)
{
    RequirePlane(laplace.size(), "ThresholdMarkers");
    RequirePlane(mask.size(), "ThresholdMarkers");
    if (std::isnan(sensitivity))
        throw std::invalid_argument("ThresholdMarkers: the sensitivity is not a number");
    for (int y = 1; y <= H - 2; ++y)
        for (int x = 1; x <= W - 2; ++x)
            mask[y * W + x] = laplace[y * W + x] <= sensitivity ? 255.0 : 0.0;
}

void ClearBorder(std::span<double> mask, int width)
{
    RequirePlane(mask.size(), "ClearBorder");
    if (width < 0 || 2 * (width + 1) > H)
        throw std::invalid_argument("ClearBorder: width " + std::to_string(width) + " out of range");
    const int band = width + 1;
    std::fill(mask.begin(), mask.begin() + band * W, 0.0);
    std::fill(mask.end() - band * W, mask.end(), 0.0);
    for (int y = 0; y < H; ++y) {
        double* row = mask.data() + y * W;
        std::fill(row, row + band, 0.0);
        std::fill(row + W - band, row + W, 0.0);
    }
}

void RemoveIsolatedPixels(std::span<double> mask)
{
    RequirePlane(mask.size(), "RemoveIsolatedPixels");
    double* m = mask.data();
    for (int y = 1; y <= H - 2; ++y) {
        for (int x = 1; x <= W - 2; ++x) {
            const int i = y * W + x;
            const double s = m[i - W] + m[i - 1] + m[i] + m[i + 1] + m[i + W];
            if (s < 510.0)
                m[i] = 0.0;
        }
    }
}

void ClearMarkerTable(TMarkerTable& table) { table.fill(TCellMarker{}); }

void ClearPlane(std::span<double> plane) { std::fill(plane.begin(), plane.end(), 0.0); }

void LabelMarkers(std::span<const double> mask, std::span<double> labels, TMarkerTable& table, TFillStack& stack)
{
    RequirePlane(mask.size(), "LabelMarkers");
    RequirePlane(labels.size(), "LabelMarkers");
    RequireClearOuterRing(mask);
    ReserveStack(stack);
    const double* m = mask.data();
    double* l = labels.data();
    int n = 0;
    for (int y = 1; y <= H - 2; ++y) {
        for (int x = 1; x <= W - 2; ++x) {
            const int i = y * W + x;
            if (m[i] == 255.0 && l[i] == 0.0) {
                ++n;
                Fill(m, l, table, stack, i, n);
            }
        }
    }
    if (n > kMaxDetectedMarkers)
        n = 0;
    table[0].Row = n;
    table[0].Col = n;
    table[0].PixelCount = n;
    for (int k = 1; k <= n; ++k) {
        TCellMarker& e = table[k];
        if (e.PixelCount == 0)
            e.PixelCount = 1;
        e.Row = RoundHalfEven(e.Row, e.PixelCount);
        e.Col = RoundHalfEven(e.Col, e.PixelCount);
    }
    SortMarkersByRow(table, 1, n);
}

void FloodFillMarker(std::span<const double> mask, std::span<double> labels, TMarkerTable& table, TFillStack& stack,
                     int y, int x, int n)
{
    RequirePlane(mask.size(), "FloodFillMarker");
    RequirePlane(labels.size(), "FloodFillMarker");
    RequireClearOuterRing(mask);
    if (y < 1 || y > H - 2 || x < 1 || x > W - 2 || n < 1)
        throw std::invalid_argument("FloodFillMarker: start (" + std::to_string(y) + ", " + std::to_string(x) +
                                    ") or label " + std::to_string(n) + " out of range");
    ReserveStack(stack);
    Fill(mask.data(), labels.data(), table, stack, y * W + x, n);
}

void SortMarkersByRow(TMarkerTable& table, int lo, int hi)
{
    if (lo > hi)
        return;
    if (lo < 1 || hi > kMarkerCapacity)
        throw std::invalid_argument("SortMarkersByRow: range " + std::to_string(lo) + ".." + std::to_string(hi) +
                                    " outside the markers 1..15000");
    SortRange(table.data(), lo, hi);
}

int32_t RoundHalfEven(int64_t num, int64_t den)
{
    int64_t q = num / den;
    int64_t r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        ++q;
    return static_cast<int32_t>(q);
}
