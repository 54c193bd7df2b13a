// The cell-marker finder: the detection steps in their fixed order over planes owned by the finder.
#include "UBCellFinder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

// The five planes live in one cached block of five times kFramePixels doubles, and each span
// starts where the previous one ends. This works only because members are initialised in
// declaration order, so FSmoothed..FLabels must stay declared after FSource and in this order.
TCMFinder::TCMFinder(std::span<const uint8_t> grey)
    : FMarkers(), FPlaneBlock(5 * sizeof(double) * kFramePixels),
      FSource(FPlaneBlock.As<double>(), kFramePixels), FSmoothed(FSource.data() + kFramePixels, kFramePixels),
      FLaplace(FSmoothed.data() + kFramePixels, kFramePixels), FMask(FLaplace.data() + kFramePixels, kFramePixels),
      FLabels(FMask.data() + kFramePixels, kFramePixels), FFillStack(CachedMemory())
{
    GreyToPlane(grey, FSource);
    // Smoothed, Laplace, Mask and Labels lie one after another, so one fill from FSmoothed over
    // four planes zeroes them all while leaving the Source that GreyToPlane just filled.
    std::fill(FSmoothed.data(), FSmoothed.data() + 4 * kFramePixels, 0.0);
    FFillStack.reserve(static_cast<std::size_t>(kFramePixels) + 1);
}

void TCMFinder::FindMarkers(int smoothPasses, double sensitivity, int left, int top, int right, int bottom)
{
    // Both arguments are checked before any plane is touched, so a throw leaves the previous run's
    // planes and markers as they were.
    if (smoothPasses < 0)
        throw std::invalid_argument("TCMFinder.FindMarkers: negative smoothing pass count " +
                                    std::to_string(smoothPasses));
    if (std::isnan(sensitivity))
        throw std::invalid_argument("TCMFinder.FindMarkers: the sensitivity is not a number");

    StretchContrast(FSource, left, top, right, bottom);
    SmoothPasses(FSource, FSmoothed, smoothPasses, FLaplace);
    ThresholdMarkers(FLaplace, FMask, sensitivity);
    ClearBorder(FMask, 8);
    RemoveIsolatedPixels(FMask);
    // The table and the label plane are emptied just before labelling, so no marker or label of an
    // earlier run survives into this one.
    ClearMarkerTable(*FMarkers);
    ClearPlane(FLabels);
    LabelMarkers(FMask, FLabels, *FMarkers, FFillStack);
}
