// The picture polycyte-analyze writes to show an analysis: the frame with outlines, vertices and centres.
#pragma once

#include <QImage>

class TDistMatrix;

// A copy of the frame with outline pixels lime, vertex pixels red and each remaining cell's centre a yellow
// cross; the frame alone when there is no tessellation.
QImage DrawAnalysisOverlay(const QImage& frame, const TDistMatrix* matrix);
