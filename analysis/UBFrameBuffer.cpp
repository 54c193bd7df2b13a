// The frame buffer: frame records, their figures, the examination means and the quality gate.
#include "UBFrameBuffer.h"

#include "DensityPrecision.h"
#include "Dialogs.h"
#include "GreyConversion.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Namespace-wide switches, so they act on every TBFrameBuffer at once. Only the static
// SimulateOutOfMemory and ShareOnePicture set them.
std::atomic<bool> gSimulateOutOfMemory{false};
std::atomic<bool> gShareOnePicture{false};

// Throws when the settings object is null. Thickness and the argument-free ComputeExamResults both
// pass through here.
double PixelToPaqSetting()
{
    if (!IniSettings)
        throw EPolycyteError(QStringLiteral("As configurações (polycyte.ini) não foram carregadas."));
    return IniSettings->GetPixelToPaq();
}

// Strictly above 50: 5x10 is rejected and 6x9 is accepted. With one side reversed the product is
// negative, so a rectangle stored unnormalised (AddFrame keeps it as given) reads as no region.
bool EnclosesMoreThan50(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    // Sides of up to 2^32 each: their product would overflow 64 bits, so it is taken in floating point, which
    // is exact wherever the comparison with 50 could go either way.
    return static_cast<double>(bottom - top) * static_cast<double>(right - left) > 50.0;
}

// A new 640x480 24-bit image holding the picture's top-left 640x480 area (black beyond a smaller picture);
// a null image when memory runs out.
QImage FrameCopy(const QImage& bitmap)
{
    // The null image makes AddFrame throw std::bad_alloc and report the out-of-memory error.
    if (gSimulateOutOfMemory)
        return QImage();
    if (gShareOnePicture) {
        // Built once. Every later frame holds a copy of this same QImage, which Qt shares rather
        // than duplicating its pixels.
        static const QImage shared = [] {
            QImage black(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
            black.fill(Qt::black);
            return black;
        }();
        return shared;
    }
    QImage copy(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
    // A QImage whose pixels cannot be allocated comes back null. It is returned as is so that
    // AddFrame reports running out of memory.
    if (copy.isNull())
        return copy;
    copy.fill(Qt::black);
    // A null bitmap is not a failure; it gives an all-black frame.
    if (bitmap.isNull())
        return copy;
    const QImage source =
        bitmap.format() == QImage::Format_RGB888 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB888);
    // A failed conversion yields a null image and is treated as running out of memory.
    if (source.isNull())
        return QImage();
    // Only the overlap is copied, row by row at 3 bytes per pixel. An 800x600 source gives its
    // top-left 640x480, while a 320x240 one fills a quarter and leaves the rest black.
    const int width = std::min(source.width(), kFrameWidth);
    const int height = std::min(source.height(), kFrameHeight);
    for (int y = 0; y < height; ++y)
        std::memcpy(copy.scanLine(y), source.constScanLine(y), static_cast<std::size_t>(width) * 3);
    return copy;
}

} // namespace

const TFrameRecord& TBFrameBuffer::Frame(int i) const
{
    // With an empty buffer the message reads "outside 0..-1".
    if (i < 0 || i >= static_cast<int>(FFrames.size()))
        throw std::out_of_range("TBFrameBuffer: frame " + std::to_string(i) + " outside 0.." +
                                std::to_string(static_cast<int>(FFrames.size()) - 1));
    return FFrames[static_cast<std::size_t>(i)];
}

// The non-const form reuses the const bounds check. The const_cast is sound because *this is
// non-const here.
TFrameRecord& TBFrameBuffer::Frame(int i) { return const_cast<TFrameRecord&>(std::as_const(*this).Frame(i)); }

TRegion TBFrameBuffer::GetRegion(int i) const
{
    const TFrameRecord& f = Frame(i);
    return {f.Left, f.Top, f.Right, f.Bottom};
}

TFixation TBFrameBuffer::GetFixation(int i) const
{
    const TFrameRecord& f = Frame(i);
    return {f.FixSide, f.FixPos};
}

TPachMarks TBFrameBuffer::GetPach(int i) const
{
    const TFrameRecord& f = Frame(i);
    return {f.PachX1, f.PachX2, f.PachPixels, f.PachMeasured};
}

int32_t TBFrameBuffer::Thickness(int i) const { return PachThickness(Frame(i).PachPixels, PixelToPaqSetting()); }

void TBFrameBuffer::SetRegion(int i, int x1, int y1, int x2, int y2)
{
    // The old region is cleared first, so a rejected rectangle leaves the frame with no region
    // rather than its previous one.
    ClearRegion(i);
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    const int right = std::max(x1, x2), bottom = std::max(y1, y2);
    // (10,10)-(15,20) encloses exactly 50 and is dropped; (10,10)-(16,20) encloses 60 and is
    // stored.
    if (!EnclosesMoreThan50(left, top, right, bottom))
        return;
    TFrameRecord& f = Frame(i);
    f.Left = left;
    f.Top = top;
    f.Right = right;
    f.Bottom = bottom;
}

void TBFrameBuffer::ClearRegion(int i)
{
    TFrameRecord& f = Frame(i);
    f.Left = f.Top = f.Right = f.Bottom = 0;
}

void TBFrameBuffer::SetPach(int i, int x1, int x2, int pixels, bool measured)
{
    TFrameRecord& f = Frame(i);
    f.PachX1 = x1;
    f.PachX2 = x2;
    f.PachPixels = pixels;
    f.PachMeasured = measured;
}

bool TBFrameBuffer::HasValidRegion(int i) const
{
    const TFrameRecord& f = Frame(i);
    return EnclosesMoreThan50(f.Left, f.Top, f.Right, f.Bottom);
}

std::vector<uint8_t> TBFrameBuffer::GreyImage(int i) const
{
    std::vector<uint8_t> grey(kFramePixels);
    ImageToGrey(Frame(i).Image, grey);
    return grey;
}

std::vector<uint8_t> TBFrameBuffer::GreyImageTransposed(int i) const
{
    const std::vector<uint8_t> grey = GreyImage(i);
    std::vector<uint8_t> transposed(kFramePixels);
    // Row r, column c moves to c*480+r; row 2, column 3 lands at index 1442.
    for (int r = 0; r < kFrameHeight; ++r)
        for (int c = 0; c < kFrameWidth; ++c)
            transposed[static_cast<std::size_t>(c) * kFrameHeight + r] =
                grey[static_cast<std::size_t>(r) * kFrameWidth + c];
    return transposed;
}

void TBFrameBuffer::MakeCrop(int i, const QImage& source, int left, int top, int right, int bottom, bool processed)
{
    TFrameRecord& f = Frame(i);
    // Width and height are absolute differences, but the cut still begins at (left, top) exactly
    // as given.
    const int width = std::abs(right - left), height = std::abs(bottom - top);
    QImage crop = source.copy(left, top, width, height).convertToFormat(QImage::Format_RGB888);
    (processed ? f.ProcessedImage : f.CropImage) = std::move(crop);
}

void TBFrameBuffer::DrawRegion(QPainter& canvas, const TRegion& r, const QColor& colour)
{
    if (!EnclosesMoreThan50(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                            std::max(r.Top, r.Bottom)))
        return;
    // Brush and composition mode are reset before drawing, because a previous call left the
    // painter in not-XOR mode and the outline would otherwise be XORed.
    canvas.setBrush(Qt::NoBrush);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setPen(QPen(colour, 1));
    const QPoint from(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom));
    const QPoint to(std::max(r.Left, r.Right), std::max(r.Top, r.Bottom));
    // With a one-pixel pen, drawRect(x, y, w, h) paints columns x..x+w: the outline runs through both corners.
    canvas.drawRect(from.x(), from.y(), to.x() - from.x(), to.y() - from.y());
    canvas.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
}

void TBFrameBuffer::RestoreDetection(int i)
{
    // Frame throws on a bad index before the missing-tessellation check is reached.
    TDistMatrix* matrix = Frame(i).Matrix.get();
    if (!matrix)
        return;
    // The markers must be restored before Build, which constructs the tessellation from them.
    matrix->RestoreMarkers();
    matrix->Build();
}

bool TBFrameBuffer::AddFrame(const QImage& bitmap, const TFixation& fixation, double sensitivity,
                             const TPachMarks& pach, const TRegion& region, uint8_t score, uint8_t eye)
{
    try {
        // The 16-bit count cannot go beyond this; memory is long gone before, so it is reported as such.
        if (FFrames.size() >= 65535)
            throw std::bad_alloc();
        // The record is filled completely before push_back, so any bad_alloc on the way leaves the
        // buffer unchanged.
        TFrameRecord record;
        record.Image = FrameCopy(bitmap);
        if (record.Image.isNull())
            throw std::bad_alloc();
        // Keeps at most the first character; an empty side stays empty.
        record.FixSide = fixation.Side.left(1);
        record.FixPos = fixation.Pos;
        record.Eye = eye;
        record.Score = score;
        record.Left = region.Left;
        record.Top = region.Top;
        record.Right = region.Right;
        record.Bottom = region.Bottom;
        record.PachX1 = pach.X1;
        record.PachX2 = pach.X2;
        record.PachPixels = pach.Pixels;
        record.PachMeasured = pach.Measured;
        record.Sensitivity = sensitivity;
        FFrames.push_back(std::move(record));
        return true;
    } catch (const std::bad_alloc&) {
        Dialogs().Error(QStringLiteral("Erro"), kOutOfMemoryMessage);
        return false;
    }
}

bool TBFrameBuffer::AcceptForAutoCapture(const QImage& bitmap, double tolerance, double variance, double sd,
                                         double average)
{
    // FGreyWork is reused across calls instead of being allocated for each tested bitmap.
    FGreyWork.resize(kFramePixels);
    ImageToGrey(bitmap, FGreyWork);
    FHistogram.fill(0);
    uint64_t sum = 0;
    for (uint8_t v : FGreyWork) {
        ++FHistogram[v];
        sum += v;
    }
    // Population statistics over all frame pixels, dividing by the pixel count rather than by n-1.
    FGreyMean = static_cast<double>(sum) / kFramePixels;
    double squares = 0.0;
    for (uint8_t v : FGreyWork) {
        const double d = v - FGreyMean;
        squares += d * d;
    }
    FGreyVariance = squares / kFramePixels;
    FGreySD = std::sqrt(FGreyVariance);

    // These are relative bands: with tolerance 0.1 and average 120 the mean passes from 108 to
    // 132. The statistics are stored before the tests, so Histogram() and the others describe a
    // rejected bitmap too, and the negated comparisons reject a NaN.
    const double low = 1.0 - tolerance, high = 1.0 + tolerance;
    if (!(average * low <= FGreyMean && FGreyMean <= average * high))
        return false;
    if (!(sd * low <= FGreySD && FGreySD <= sd * high))
        return false;
    return variance * low <= FGreyVariance && FGreyVariance <= variance * high;
}

bool TBFrameBuffer::BCalculateStatistics(int i, int n, double pixelToMM, const TCellTable& cells, const TRegion& region)
{
    // A reference to the stored figures; they are replaced only after the status is known.
    TCellFigures& figures = Frame(i).Figures;
    TCellFigures s;
    const TStatisticsStatus status = CalculateCellStatistics(cells, n, pixelToMM, region, s);
    switch (status) {
    case TStatisticsStatus::Computed:
        figures = s;
        return true;
    case TStatisticsStatus::NoCells:
        // With no counted cell the spread keeps its earlier values.
        s.AreaSD = figures.AreaSD;
        s.AreaCV = figures.AreaCV;
        figures = s;
        return true;
    case TStatisticsStatus::ArithmeticError:
        break;
    }
    // Figures half computed from a broken calibration would read as a real result: the frame is left with
    // those of no counted cell instead, SD and CV 0.
    figures = kNoCountedCell;
    Dialogs().Error(QStringLiteral("ERRO"), kStatisticsErrorMessage);
    return false;
}

void TBFrameBuffer::TraceBorders(int i, double pixelToMM)
{
    TFrameRecord& frame = Frame(i);
    // Reset first so that every early return, and every untraced outcome, leaves no stale figures
    // behind.
    frame.Traced.reset();
    if (!frame.Matrix || !HasValidRegion(i))
        return;
    const TTracedCells traced = TraceCells(GreyImage(i), frame.Matrix->Markers(), GetRegion(i), pixelToMM);
    // Statuses other than Traced, and a trace with no kept cell, leave Traced empty.
    if (traced.Status == TTracedStatus::Traced && traced.Figures.CellCount > 0)
        frame.Traced = traced.Figures;
}

TExamResults TBFrameBuffer::ComputeExamResults() { return ComputeExamResults(PixelToPaqSetting()); }

TExamResults TBFrameBuffer::ComputeExamResults(double pixelToPaq)
{
    // Clearing first means nothing from an earlier computation or from LoadExamResults survives,
    // and Thickness stays 0 when no frame is measured.
    ClearResults();
    TCellFiguresMean figures;
    // The thickness is the mean over the frames in use that have a measurement: a frame without one does not
    // pull it towards 0. None measured: no thickness at all (0 µm would read as a measurement).
    int64_t thickness = 0; // wide enough for 65535 frames
    int64_t measured = 0;
    TTracedFigures traced;
    int tracedFrames = 0;
    for (const TFrameRecord& f : FFrames) {
        if (f.UseInReport == 0)
            continue;
        // Traced figures are summed only over frames that have them, and are divided by
        // tracedFrames, which may be fewer than the frames in use.
        if (f.Traced) {
            traced.CellCount += f.Traced->CellCount;
            traced.Density += f.Traced->Density;
            traced.MeanArea += f.Traced->MeanArea;
            traced.AreaSD += f.Traced->AreaSD;
            traced.AreaCV += f.Traced->AreaCV;
            traced.HexagonalPercent += f.Traced->HexagonalPercent;
            traced.AnalysedArea += f.Traced->AnalysedArea;
            ++tracedFrames;
        }
        figures.Add(f.Figures);
        // CountedCells is a total over the frames in use, not a mean.
        FResults.CountedCells += f.Figures.CellCount;
        if (f.PachMeasured) {
            thickness += PachThickness(f.PachPixels, pixelToPaq);
            ++measured;
        }
    }
    // No frame in use: the cleared, all-zero results are returned.
    if (figures.Count() == 0)
        return FResults;
    // AddFrame's limit keeps the count within 65535, so the 16-bit cast cannot wrap.
    FResults.FrameCount = static_cast<uint16_t>(figures.Count());
    FResults.Figures = figures.Mean();
    FResults.DensityPrecision = DensityPrecision95(FResults.Figures.AreaCV, FResults.CountedCells);
    if (measured > 0)
        FResults.Thickness = static_cast<int32_t>(std::nearbyint(thickness / static_cast<double>(measured)));
    if (tracedFrames > 0) {
        const double n = tracedFrames;
        // Rounded the same way: 100, 101 and 103 cells over 3 frames give 101.
        traced.CellCount = static_cast<int>(std::nearbyint(traced.CellCount / n));
        for (double* value : {&traced.Density, &traced.MeanArea, &traced.AreaSD, &traced.AreaCV,
                              &traced.HexagonalPercent, &traced.AnalysedArea})
            *value /= n;
        FResults.Traced = traced;
    }
    return FResults;
}

void TBFrameBuffer::LoadExamResults(int32_t frameCount, const TCellFigures& figures)
{
    // The stored examination only fills the results: no frame is added, so the count stays the frames held.
    FResults.FrameCount = static_cast<uint16_t>(frameCount);
    // Thickness, CountedCells, DensityPrecision and Traced keep whatever they held.
    FResults.Figures = figures;
}

int TBFrameBuffer::SavedFrameIndex() const
{
    // Scanning down from the last frame returns the highest index in use first.
    for (int i = FrameCount() - 1; i >= 0; --i)
        if (FFrames[static_cast<std::size_t>(i)].UseInReport == 1)
            return i;
    // When no frame is in use, frame 0 stands in whenever the buffer holds any frame.
    return FFrames.empty() ? -1 : 0;
}

// Each setter flips its global switch, which acts for every buffer until it is turned off again.
void TBFrameBuffer::SimulateOutOfMemory(bool on) { gSimulateOutOfMemory = on; }

void TBFrameBuffer::ShareOnePicture(bool on) { gShareOnePicture = on; }
