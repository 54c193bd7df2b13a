// One image through the analysis driver, and its result as a JSON line or a CSV row.
#pragma once

#include "AnalysisDriver.h"
#include "AnalyzeOptions.h"
#include "CellStatistics.h"
#include "FrameImage.h"
#include "TracedCells.h"
#include "UBFrameBuffer.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>

struct TFrameReport {
    QString Image;
    std::optional<TRegion> Region; // the normalised selection; none when it encloses 50 square pixels or less
    double Sensitivity = 0.0;
    TAnalysisRun Run;
    std::unique_ptr<TBFrameBuffer> Buffer; // frame 0 holds the image and its analysis
    int32_t Thickness = 0;
    double PixelToMM = 0.0;
    bool TracedAsked = false;           // --traced: the report carries the traced figures
    std::optional<TTracedCells> Traced; // traced from the detection's markers when the picture was analysed
    double TraceMs = 0.0;
    bool Analysed() const { return Run.Result == TAnalysisResult::Analysed; }
    // Why nothing was analysed, for scripts: "region_too_small", "too_many_components" or "too_few_markers";
    // empty when the picture was analysed.
    std::string Reason() const;
};

// Reads the image and analyses it as a selection over it would. Throws EImageError for a picture that cannot
// be read (see LoadFrameImage) and for figures the statistics could not compute, so none are reported.
TFrameReport AnalyzeImage(const QString& path, const TAnalyzeOptions& options, double pixelToMM, double pixelToPaq);

// The report as one line of JSON (doubles with round-trip precision), without the line end. Its figures
// include DensityPrecision95, null (JSON) or empty (CSV) when the frame has no counted cells. With --traced
// the traced figures follow: "traced" in the JSON (null when the picture was not analysed) and the traced*
// columns at the end of the CSV (empty likewise); without it both are as they always were.
std::string JsonLine(const TFrameReport& report, const TAnalyzeOptions& options);
std::string CsvHeader(bool traced = false);
std::string CsvRow(const TFrameReport& report);

// The focus figure (FrameQualityScore) of the picture's grey image, the one the analysis would work on. Throws
// EImageError for a picture that cannot be read (see LoadFrameImage).
double ImageQuality(const QString& path);

// The focus figure of a picture as a JSON line {"file":...,"quality":...} or a CSV row under QualityCsvHeader.
std::string QualityJsonLine(const QString& path, double quality);
std::string QualityCsvHeader();
std::string QualityCsvRow(const QString& path, double quality);
