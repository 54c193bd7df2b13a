// Lays the follow-up's page out on A4 in millimetres with the report's header, rule, logo and footer: the two
// charts, then each eye's rate and table, continued on further pages when the rows do not fit.
#pragma once

#include "FollowUpPage.h"

#include <QImage>
#include <functional>

class QPagedPaintDevice;
class QPainter;

// Paints the pages on the painter, whose origin is the top-left corner of the printable area, at dotsPerMm;
// newPage starts the next page (a device without pages stops at the first one).
void PaintFollowUp(QPainter& painter, const TFollowUpPage& page, double dotsPerMm,
                   const std::function<bool()>& newPage);

// Sets the device to A4 portrait with 10 mm margins and paints the pages on it.
void PrintFollowUp(QPagedPaintDevice& device, const TFollowUpPage& page);

// Writes the pages as a PDF file; the error text on failure (the file could not be written), else empty.
QString WriteFollowUpPdf(const TFollowUpPage& page, const QString& path);

// The first page's printable area as a picture at dotsPerMm (190 x 277 mm).
QImage RenderFollowUpImage(const TFollowUpPage& page, double dotsPerMm);
