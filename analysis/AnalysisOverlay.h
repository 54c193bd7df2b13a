// The analysis of a frame drawn over its image, in the two ways the examination window shows it, with the
// frame's cut-outs and figures refreshed by every drawing.
#pragma once

#include "OverlayKernels.h"
#include "Pachymetry.h"

#include <QImage>
#include <memory>

class TBFrameBuffer;
class TBIniSettings;
struct TFrameRecord;

// After selection: outlines and centres over the enhanced region with the frame's pachymetry lines. Review:
// the display buttons choose, outlines are dark grey and the pachymetry lines sit at column 0.
enum class TOverlayMode { AfterSelection, Review };

// What the display buttons and the transparency bar of the editing page choose.
struct TOverlayDisplay {
    bool ColourBySides = false; // "Cores do nº de lados"
    bool Centres = false;       // "Somente o centro" or "Centro e Contorno"
    bool Edges = true;          // "Somente o contorno" or "Centro e Contorno"
    int Transparency = 30;      // 0..100

    bool operator==(const TOverlayDisplay&) const = default;
};

struct TOverlayColours {
    TRgbColour Region;
    TRgbColour Vertex;
    TRgbColour Outline;
};

// The region, vertex and outline colours of a mode.
TOverlayColours OverlayColoursOf(TOverlayMode mode);

// The enhancement values of section IMAGEPROCESSING of the settings.
TEnhanceSettings EnhanceSettingsOf(const TBIniSettings& settings);

// How the cells' outlines are drawn: their colour in review (after a selection they stay lime) and their width
// in pixels in both modes. The defaults are the factory look.
struct TOutlineStyle {
    TRgbColour Colour = kDarkGrey;
    int Width = 1;

    bool operator==(const TOutlineStyle&) const = default;
};

// The outline colour and width of section IMAGEPROCESSING of the settings.
TOutlineStyle OutlineStyleOf(const TBIniSettings& settings);

enum class TRedrawResult {
    NotDrawn,         // the frame has no valid region or no tessellation: nothing drawn or changed
    Drawn,            // view, cut-outs and figures refreshed; the frame is in use
    StatisticsFailed, // drawn, but the figures met an arithmetic error (already shown)
};

// Holds the drawn 640x480 view and the enhanced frame before the overlay; one per examination window.
class TAnalysisOverlay {
public:
    explicit TAnalysisOverlay(const TEnhanceSettings& enhance = {});
    ~TAnalysisOverlay();

    void SetEnhanceSettings(const TEnhanceSettings& enhance) { FEnhance = enhance; }
    const TEnhanceSettings& EnhanceSettings() const { return FEnhance; }
    void SetOutlineStyle(const TOutlineStyle& outline) { FOutline = outline; }

    // Draws the frame's analysis into View() from its Image: enhancement of the region (kept in
    // EnhancedSnapshot()), side colours, outlines (at the outline style's width), centres, pachymetry lines and
    // the region outline. Returns
    // false and leaves both pictures as they were when the frame has no valid region or no tessellation.
    bool DrawAnalysis(const TFrameRecord& frame, const TPachMarks& pach, bool colourBySides, bool centres, bool edges,
                      const TOverlayColours& colours, int transparency);

    // Draws frame i in the mode (the display applies to review only), then makes its CropImage and
    // ProcessedImage, puts it in use and recomputes its figures with pixelToMM millimetres per pixel.
    TRedrawResult Redraw(TBFrameBuffer& buffer, int i, TOverlayMode mode, const TOverlayDisplay& display,
                         double pixelToMM);

    const QImage& View() const { return FView; }
    const QImage& EnhancedSnapshot() const { return FEnhancedSnapshot; }

private:
    TEnhanceSettings FEnhance;
    TOutlineStyle FOutline;
    QImage FView;             // 640x480 RGB888
    QImage FEnhancedSnapshot; // likewise
    std::unique_ptr<TEnhanceWork> FWork;
};
