// The frames of one examination with everything the analysis attaches to each, the examination-level
// results and the grey statistics of the automatic-capture quality gate.
#pragma once

#include "CellStatistics.h"
#include "ExamResults.h"
#include "Fixation.h"
#include "Pachymetry.h"
#include "TracedCells.h"
#include "VoronoiDistMatrix.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// One captured frame and its analysis. The record owns its bitmaps and its tessellation.
struct TFrameRecord {
    QImage Image;          // the frame as captured, 640x480, 24-bit colour
    QImage CropImage;      // the selection cut out of the enhanced frame, without overlay
    QImage ProcessedImage; // the selection cut out of the frame as displayed with the analysis overlay
    QString FixSide;       // "T", "N" or empty
    uint16_t FixPos = 0;   // clock hour
    uint8_t Eye = 0;       // 0 = OD (right), 1 = OS (left)
    uint8_t Score = 0;     // 100 for captured and loaded frames; carried, never computed with
    int32_t Left = 0;      // selection rectangle, normalised; all 0 without a valid selection
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    TCellFigures Figures; // the frame's figures (BCalculateStatistics)
    int32_t PachX1 = 0;
    int32_t PachX2 = 0;
    int32_t PachPixels = 0;
    bool PachMeasured = false; // the marks measure a thickness (found on the frame, or dragged by the operator)
    double Sensitivity = 0.0;
    std::unique_ptr<TDistMatrix> Matrix; // none until analysed
    uint8_t UseInReport = 0;             // 1 = the frame counts in the examination results
    // The figures of the cells traced along the borders from the tessellation's markers (TraceBorders); none
    // until traced, and none when no cell lies wholly inside the region.
    std::optional<TTracedFigures> Traced;
};

inline const QString kOutOfMemoryMessage = QStringLiteral("Memória insuficiente para concluir o processo!");
inline const QString kStatisticsErrorMessage =
    QStringLiteral("Erro irrecuperável em 'TBFrameBuffer.BCalculateStatistics'");

class TBFrameBuffer {
public:
    TBFrameBuffer() = default;
    TBFrameBuffer(const TBFrameBuffer&) = delete;
    TBFrameBuffer& operator=(const TBFrameBuffer&) = delete;

    // Number of frames held; always equals the records in the buffer.
    uint16_t FrameCount() const { return static_cast<uint16_t>(FFrames.size()); }
    // The record of frame i (0-based). Throws std::out_of_range outside 0..FrameCount()-1.
    const TFrameRecord& Frame(int i) const;
    TFrameRecord& Frame(int i);
    const TFrameRecord& LastFrame() const { return Frame(FrameCount() - 1); }

    TRegion GetRegion(int i) const;
    TFixation GetFixation(int i) const;
    // The frame's figures, the side counts among them.
    const TCellFigures& GetFigures(int i) const { return Frame(i).Figures; }
    uint16_t GetCellCount(int i) const { return GetFigures(i).CellCount; }
    uint16_t GetDensity(int i) const { return GetFigures(i).Density; }
    double GetMaxArea(int i) const { return GetFigures(i).MaxArea; }
    double GetMinArea(int i) const { return GetFigures(i).MinArea; }
    double GetMeanArea(int i) const { return GetFigures(i).MeanArea; }
    double GetAnalysedArea(int i) const { return GetFigures(i).AnalysedArea; }
    double GetAreaSD(int i) const { return GetFigures(i).AreaSD; }
    double GetAreaCV(int i) const { return GetFigures(i).AreaCV; }
    TPachMarks GetPach(int i) const;
    double GetSensitivity(int i) const { return Frame(i).Sensitivity; }
    TDistMatrix* GetMatrix(int i) const { return Frame(i).Matrix.get(); }
    bool GetUseInReport(int i) const { return Frame(i).UseInReport != 0; }
    // The frame's corneal thickness in µm from METRICS/pixelToPaq of the settings; Throws EPolycyteError
    // when the settings are not loaded.
    int32_t Thickness(int i) const;

    // Stores the rectangle x1,y1-x2,y2 normalised, but only when it encloses more than 50 square pixels;
    // otherwise the frame is left without a region.
    void SetRegion(int i, int x1, int y1, int x2, int y2);
    void ClearRegion(int i);
    // Stores the pachymetry marks; measured false when the automatic search found no edge.
    void SetPach(int i, int x1, int x2, int pixels, bool measured = true);
    void SetSensitivity(int i, double value) { Frame(i).Sensitivity = value; }
    // Hands the tessellation to the frame, releasing the one it had.
    void SetMatrix(int i, std::unique_ptr<TDistMatrix> matrix) { Frame(i).Matrix = std::move(matrix); }
    void SetUseInReport(int i, bool use) { Frame(i).UseInReport = use ? 1 : 0; }

    // True when the stored rectangle encloses more than 50 square pixels.
    bool HasValidRegion(int i) const;

    // The frame's image as 640x480 grey bytes, row-major (the input of the detection).
    std::vector<uint8_t> GreyImage(int i) const;
    // The same grey values column-major (index = column x 480 + row), for the automatic pachymetry.
    std::vector<uint8_t> GreyImageTransposed(int i) const;

    // Cuts the rectangle from `source` as a 24-bit bitmap of |right-left| x |bottom-top| pixels starting at
    // (left, top) into ProcessedImage (processed) or CropImage, replacing the previous one. Parts beyond the
    // source are black.
    void MakeCrop(int i, const QImage& source, int left, int top, int right, int bottom, bool processed);

    // Outlines the rectangle in `colour` when it encloses more than 50 square pixels, then leaves the painter
    // in not-XOR mode for the rubber band of the selection.
    static void DrawRegion(QPainter& canvas, const TRegion& rectangle, const QColor& colour);

    // Puts back the markers of the frame's first detection and rebuilds its tessellation; nothing when the
    // frame has none.
    void RestoreDetection(int i);

    // Appends a 640x480 24-bit copy of the bitmap with the given values (the region is stored as given).
    // When memory runs out, shows the out-of-memory error, adds nothing and returns false.
    bool AddFrame(const QImage& bitmap, const TFixation& fixation, double sensitivity, const TPachMarks& pach,
                  const TRegion& region, uint8_t score, uint8_t eye);

    // The quality gate of automatic capture: computes Histogram, GreyMean, GreyVariance and GreySD of the
    // bitmap's grey image and accepts it when mean, SD and variance each lie within the tolerance (a fraction)
    // of average, sd and variance, bounds included.
    bool AcceptForAutoCapture(const QImage& bitmap, double tolerance, double variance, double sd, double average);
    const std::array<uint32_t, 256>& Histogram() const { return FHistogram; }
    double GreyMean() const { return FGreyMean; }
    double GreyVariance() const { return FGreyVariance; }
    double GreySD() const { return FGreySD; }

    // Recomputes frame i's figures from the cells 1..n of its tessellation that lie inside the region. With
    // no counted cell the counts are 0, MinArea 65000, and AreaSD and AreaCV keep their values. An arithmetic
    // failure (no usable pixelToMM) shows its error, leaves the frame with the figures of no counted cell,
    // AreaSD and AreaCV 0, and returns false.
    bool BCalculateStatistics(int i, int n, double pixelToMM, const TCellTable& cells, const TRegion& region);
    // Traces the cells of frame i along the dark borders, from the markers of its tessellation as they stand (with
    // the operator's edits), over its region, and keeps their figures in the frame's Traced. A frame without a
    // tessellation, or whose traced region holds no whole cell, keeps none. The tessellation and its figures are
    // not touched.
    void TraceBorders(int i, double pixelToMM);

    // Means over the frames in use (integer figures rounded half to even), kept in Results() and returned;
    // all 0 when no frame is in use. The first form reads pixelToPaq from the settings.
    TExamResults ComputeExamResults();
    TExamResults ComputeExamResults(double pixelToPaq);
    // Fills Results() from a stored examination (TExame's TotalIMG and Figures): its frame count and
    // figures; Thickness keeps its value. The frames are left as they are.
    void LoadExamResults(int32_t frameCount, const TCellFigures& figures);
    void ClearResults() { FResults = TExamResults{}; }
    const TExamResults& Results() const { return FResults; }

    // The frame whose pictures an examination saves: the highest index in use, frame 0 when none is in use,
    // -1 when the buffer is empty.
    int SavedFrameIndex() const;

    // For tests: makes every following AddFrame behave as if memory had run out.
    static void SimulateOutOfMemory(bool on);
    // For tests: every following AddFrame keeps one shared black picture instead of a copy of its own, so the
    // frame limit can be reached without the memory of that many frames.
    static void ShareOnePicture(bool on);

private:
    std::vector<TFrameRecord> FFrames;
    std::array<uint32_t, 256> FHistogram{};
    double FGreyMean = 0.0;
    double FGreyVariance = 0.0;
    double FGreySD = 0.0;
    TExamResults FResults;
    std::vector<uint8_t> FGreyWork; // grey image of the frame last tested by the gate
};
