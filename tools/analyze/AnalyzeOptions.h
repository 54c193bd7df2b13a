// The command line of polycyte-analyze, read into options.
#pragma once

#include "AnalysisOverlay.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

struct TAnalyzeOptions {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    double Sensitivity = -3.0;
    std::optional<double> PixelToMM;  // none: METRICS/pixelToMM of polycyte.ini beside the program
    std::optional<double> PixelToPaq; // likewise METRICS/pixelToPaq
    bool Csv = false;
    bool Markers = false;
    bool Cells = false;
    bool Traced = false;     // the figures of the cells traced in the picture beside the tessellation's
    bool ShowTraced = false; // --overlay draws the traced borders over the enhanced frame instead
    QString LabelsOut;
    QString EdgesOut;
    QString OverlayOut;   // the drawn 640x480 view
    QString CropOut;      // the frame's CropImage
    QString ProcessedOut; // the frame's ProcessedImage
    TOverlayMode OverlayMode = TOverlayMode::AfterSelection;
    TOverlayDisplay Display;                 // review mode's display buttons and the transparency
    std::optional<TEnhanceSettings> Enhance; // none: IMAGEPROCESSING of polycyte.ini beside the program, or
                                             // the factory values without one
    QStringList Images;
    bool Quality = false; // only the focus figure of each picture: no region, no analysis, no settings
    bool Help = false;

    // True when a picture of the drawn analysis is asked for.
    bool Draws() const { return !OverlayOut.isEmpty() || !CropOut.isEmpty() || !ProcessedOut.isEmpty(); }
};

// A command line that cannot run; the text says why in one line.
class EUsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

extern const char* const kAnalyzeUsage;

// True for a usable calibration (millimetres or micrometres per pixel): a finite number above 0.
bool IsScale(double value);

// Reads the arguments (without the program name). Throws EUsageError on an unknown option, a missing or
// malformed value, a region not inside the 640x480 picture (its far edges may be 640 and 480), a calibration
// that is not above 0, a missing image, a missing --region (except with --quality), an output file asked for
// with more than one image, or with --quality.
TAnalyzeOptions ParseAnalyzeArguments(const QStringList& arguments);
