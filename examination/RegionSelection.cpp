/*
 * Tracks a mouse selection on the frame view and tells the caller which rubber bands to invert. A
 * left press starts a free drag or places the predefined rectangle. Move reports the band to erase
 * and the one to draw, while FBandShown remembers what is inverted now. The left release yields
 * the corners to store. Right press and release measure a horizontal pachymetry span.
 * InvertRectangle both draws and erases these bands.
 */
#include "RegionSelection.h"

#include <algorithm>
#include <cstdlib>

void TRegionSelection::SetPredefined(bool predefined)
{
    FPredefined = predefined;
    Clear();
}

void TRegionSelection::Clear()
{
    FSelStart = FSelEnd = FLastDrag = QPoint();
    FDragging = false;
}

QPoint TRegionSelection::Limit(QPoint p) const
{
    // The upper bound equals the width or height, one past the last pixel. With width 640, x 700
    // becomes 640.
    return {std::clamp(p.x(), 0, FView.width()), std::clamp(p.y(), 0, FView.height())};
}

TBandRect TRegionSelection::PresetAround(QPoint p)
{
    const QPoint half(kPresetHalfWidth, kPresetHalfHeight);
    return {p - half, p + half};
}

void TRegionSelection::LeftPress(QPoint p)
{
    Clear();
    FBandShown.reset();
    FLastDrag = p;
    if (FPredefined) {
        // The start is the rectangle's top-left and is not limited until the release.
        FSelStart = p - QPoint(kPresetHalfWidth, kPresetHalfHeight);
    } else {
        FDragging = true;
        FSelStart = p;
    }
}

void TRegionSelection::RightPress(QPoint p) { FSelStart = FLastDrag = p; }

TBandUpdate TRegionSelection::Move(QPoint p, bool rightHeld)
{
    p = Limit(p);
    TBandUpdate update;
    if (FPredefined) {
        // A pachymetry drag keeps its start: the rectangle following the pointer would move it.
        if (rightHeld)
            return update;
        update.Draw = PresetAround(p);
        // FSelStart follows the moving rectangle, so the release pairs the last top-left with its
        // end corner.
        FSelStart = update.Draw->A;
    } else if (FDragging) {
        update.Draw = TBandRect{FSelStart, p};
    } else {
        return update;
    }
    // The first move after a press has nothing to erase, because LeftPress reset FBandShown.
    update.Erase = FBandShown;
    FBandShown = update.Draw;
    FLastDrag = p;
    return update;
}

TSelectionCorners TRegionSelection::LeftRelease(QPoint p)
{
    FDragging = false;
    p = Limit(p);
    if (FPredefined) {
        FSelStart = Limit(FSelStart);
        p = Limit(p + QPoint(kPresetHalfWidth, kPresetHalfHeight));
    }
    FSelEnd = p;
    return {FSelStart, FSelEnd};
}

TPachDrag TRegionSelection::RightRelease(QPoint p)
{
    FSelEnd = Limit(p);
    // Only x counts, and the start set by RightPress is not limited. A start at x 100 and a
    // release at x 40 give X1 100, X2 40 and Pixels 60.
    return {FSelStart.x(), FSelEnd.x(), std::abs(FSelEnd.x() - FSelStart.x())};
}

void InvertRectangle(QImage& image, const TBandRect& rect)
{
    const int left = std::min(rect.A.x(), rect.B.x()), right = std::max(rect.A.x(), rect.B.x());
    const int top = std::min(rect.A.y(), rect.B.y()), bottom = std::max(rect.A.y(), rect.B.y());
    const auto invert = [&image](int x, int y) {
        if (!image.valid(x, y))
            return;
        const QRgb v = image.pixel(x, y);
        image.setPixel(x, y, qRgb(255 - qRed(v), 255 - qGreen(v), 255 - qBlue(v)));
    };
    for (int x = left; x <= right; ++x) {
        invert(x, top);
        // A one-row or one-column rectangle would otherwise invert the same pixel twice and cancel
        // itself. The column loop skips the top and bottom rows for the same reason.
        if (bottom != top)
            invert(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        invert(left, y);
        if (right != left)
            invert(right, y);
    }
}
