// The analysis of one frame after a selection: region, pachymetry, detection, the 30-marker rule,
// tessellation and the frame's figures. The examination window and polycyte-analyze both run it.
#pragma once

#include "MarkerTable.h"

#include <QString>
#include <memory>

class TBFrameBuffer;

// Fewer markers than this (30 or less) make no analysis.
inline constexpr int kMinMarkersForAnalysis = 31;

inline const QString kTooFewCellsMessage =
    QStringLiteral("Número de células identificadas insuficiente para continuidade do exame.\n"
                   "Aumente a sensibilidade e/ou selecione outra região/imagem.");

enum class TAnalysisResult {
    NoRegion,    // the frame has no valid region: nothing ran
    TooFewCells, // 30 markers or fewer: the frame's region was cleared, no tessellation
    Analysed,    // the frame holds a new tessellation and its figures
};

struct TAnalysisRun {
    TAnalysisResult Result = TAnalysisResult::NoRegion;
    int MarkerCount = 0;                   // markers the detection found
    std::unique_ptr<TMarkerTable> Markers; // the detected table, when the detection ran
    bool StatisticsOk = true;              // false when the figures met an arithmetic error (already shown)
    bool TooManyComponents = false;        // no marker because the detection made more than 1300 components
    double DetectMs = 0.0;
    double TessellateMs = 0.0;
    double StatsMs = 0.0;
    double TraceMs = 0.0; // the cells traced along their borders (TBFrameBuffer::TraceBorders)
};

// Analyses frame i with sensitivity s and pixelToMM millimetres per pixel: detection over its region,
// then, with more than 30 markers, a new tessellation for the frame (the old one is released), its
// figures and the figures of the cells traced along their borders. With 30 or fewer the frame's region is cleared; the
// caller shows ShowTooFewCellsWarning.
TAnalysisRun AnalyseFrame(TBFrameBuffer& buffer, int i, double sensitivity, double pixelToMM);

// A completed selection x1,y1-x2,y2 over frame i: stores the region, places the pachymetry marks
// automatically, analyses with the frame's own sensitivity and marks the frame used exactly when it kept a
// valid region.
TAnalysisRun SelectRegionAndAnalyse(TBFrameBuffer& buffer, int i, int x1, int y1, int x2, int y2, double pixelToMM);

// The warning for a detection of 30 markers or fewer, through the dialogs service.
void ShowTooFewCellsWarning();
