// The cell-marker finder: the detection steps in their fixed order over planes owned by the finder.
#include "UBCellFinder.h"

#include <cmath>
#include <stdexcept>
#include <string>

TCMFinder::TCMFinder(std::span<const uint8_t> grey)
    : FMarkers(std::make_unique<TMarkerTable>()),
      FSource(kFramePixels, 0.0),
      FSmoothed(kFramePixels, 0.0),
      FLaplace(kFramePixels, 0.0),
      FMask(kFramePixels, 0.0),
      FLabels(kFramePixels, 0.0)
{
  GreyToPlane(grey, FSource);
  FFillStack.reserve(static_cast<std::size_t>(kFramePixels) + 1);
}

void TCMFinder::FindMarkers(int smoothPasses, double sensitivity, int left, int top, int right, int bottom)
{
  if (smoothPasses < 0)
    throw std::invalid_argument("TCMFinder.FindMarkers: negative smoothing pass count " +
                                std::to_string(smoothPasses));
  if (std::isnan(sensitivity))
    throw std::invalid_argument("TCMFinder.FindMarkers: the sensitivity is not a number");

  StretchContrast(FSource, left, top, right, bottom);
  SmoothPasses(FSource, FSmoothed, smoothPasses);
  LaplacePass(FSmoothed, FLaplace);
  ThresholdMarkers(FLaplace, FMask, sensitivity);
  ClearBorder(FMask, 8);
  RemoveIsolatedPixels(FMask);
  ClearMarkerTable(*FMarkers);
  ClearPlane(FLabels);
  LabelMarkers(FMask, FLabels, *FMarkers, FFillStack);
}
