// What the display buttons and the transparency bar of the page "Edição" choose, and which of the page's
// helpers (the bar, the side-colour legend) that choice shows.
#pragma once

#include "AnalysisOverlay.h"

// The group "Exibição de centro e contorno".
enum class TOutlineChoice { CentresOnly, EdgesOnly, Both };

struct TEditingDisplay {
    bool ColourBySides = false;                  // "Cores do nº de lados" (else "Tons de cinza")
    TOutlineChoice Outline = TOutlineChoice::EdgesOnly;
    int Transparency = 30;                       // TranspBar, 0..100

    // The overlay's flags: "Centro e Contorno" gives both outlines and centres.
    TOverlayDisplay Overlay() const;
    // The transparency bar shows with side colours, outlines only, or centres and outlines.
    bool TransparencyBarVisible() const { return ColourBySides || Outline != TOutlineChoice::CentresOnly; }
    // The legend of the side colours shows with side colours.
    bool LegendVisible() const { return ColourBySides; }

    bool operator==(const TEditingDisplay&) const = default;
};
