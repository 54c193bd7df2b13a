// The selection dragged over the current frame of the page "Imagens capturadas": free-size and predefined
// rectangles with their rubber band, and the right-button drag that marks the two pachymetry edges.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <optional>

// Half sizes of the predefined selection, pixels.
inline constexpr int kPresetHalfWidth = 50;
inline constexpr int kPresetHalfHeight = 120;
// The frame view of the page shows the frame at 1:1 from its top-left corner.
inline constexpr QSize kSelectionViewSize(640, 453);

// A rubber-band rectangle by two opposite corners, both on its outline.
struct TBandRect {
    QPoint A;
    QPoint B;

    bool operator==(const TBandRect&) const = default;
};

// What a pointer move leaves to invert on the view's picture: the band to erase, then the one to draw.
struct TBandUpdate {
    std::optional<TBandRect> Erase;
    std::optional<TBandRect> Draw;

    bool operator==(const TBandUpdate&) const = default;
};

// The two corners of a completed left-button selection, in view pixels (not yet normalised).
struct TSelectionCorners {
    QPoint Start;
    QPoint End;

    bool operator==(const TSelectionCorners&) const = default;
};

// A right-button drag: X1 where it started, X2 where it ended, Pixels = |X2 - X1|.
struct TPachDrag {
    int X1 = 0;
    int X2 = 0;
    int Pixels = 0;

    bool operator==(const TPachDrag&) const = default;
};

class TRegionSelection {
public:
    explicit TRegionSelection(QSize view = kSelectionViewSize) : FView(view) {}

    // Free size (false, the start) or the predefined 100 x 240 rectangle that follows the pointer. Switching
    // clears the corners.
    void SetPredefined(bool predefined);
    bool Predefined() const { return FPredefined; }

    // Left press at p: clears the corners; free size starts a drag at p, predefined size puts the rectangle
    // around p. The caller shows the frame afresh, so no band is on the picture any more.
    void LeftPress(QPoint p);
    // Right press at p: the start of a pachymetry drag.
    void RightPress(QPoint p);
    // The pointer moved to p (limited to the view): the bands to invert. Free size draws only while dragging;
    // the predefined rectangle follows the pointer except while the right button is held.
    TBandUpdate Move(QPoint p, bool rightHeld = false);
    // Left release at p: the corners to store as the frame's region; in predefined size the end corner is
    // p + (50, 120) and both corners are limited to the view.
    TSelectionCorners LeftRelease(QPoint p);
    // Right release at p: the pachymetry marks from the drag's start to p (limited to the view).
    TPachDrag RightRelease(QPoint p);

    // Clears the corners (a step to another frame, the switch to predefined size).
    void Clear();
    // The view's picture was replaced (a new frame, a drawn analysis): no band of ours is on it any more.
    void PictureReplaced() { FBandShown.reset(); }

    // p limited to the view: x to 0..width, y to 0..height.
    QPoint Limit(QPoint p) const;

    QPoint SelStart() const { return FSelStart; }
    QPoint SelEnd() const { return FSelEnd; }
    QPoint LastDrag() const { return FLastDrag; }
    bool Dragging() const { return FDragging; }
    const std::optional<TBandRect>& BandShown() const { return FBandShown; }

private:
    static TBandRect PresetAround(QPoint p);

    QSize FView;
    bool FPredefined = false;
    bool FDragging = false;
    QPoint FSelStart;
    QPoint FSelEnd;
    QPoint FLastDrag;
    std::optional<TBandRect> FBandShown; // the band now inverted on the picture, erased by the next move
};

// Inverts the outline of the rectangle (one pixel wide, through both corners) on the image, each pixel once,
// leaving out what lies off the image: inverting the same rectangle twice restores the picture.
void InvertRectangle(QImage& image, const TBandRect& rect);
