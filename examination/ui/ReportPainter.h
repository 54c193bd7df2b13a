// Lays the report's content out on one A4 page in millimetres (10 mm margins, page header, detail and footer
// bands) on any paint device: a printer, a PDF file or an image.
#pragma once

#include "ReportContent.h"

#include <QRectF>
#include <QString>
#include <optional>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace ReportLayout {
inline constexpr double kPageWidth = 210.0; // A4, mm
inline constexpr double kPageHeight = 297.0;
inline constexpr double kMargin = 10.0;
inline constexpr double kPrintableWidth = kPageWidth - 2 * kMargin;
inline constexpr double kPrintableHeight = kPageHeight - 2 * kMargin;
inline constexpr double kHeaderHeight = 22.0;
inline constexpr double kDetailHeight = 247.7;
inline constexpr double kFooterHeight = 14.6;
// The two picture boxes on the printable area, mm.
inline const QRectF kCroppedBox{1.1, kHeaderHeight + 167.2, 92.6, 72.2};
inline const QRectF kProcessedBox{95.2, kHeaderHeight + 166.7, 92.6, 72.8};
} // namespace ReportLayout

// Where the two pictures go in their boxes, in whatever unit the boxes are given: each scaled by the smaller of
// box width / picture width and box height / picture height, its size rounded; the cut-out without overlay
// moved right so that it ends where its box ends, the processed one left at its box's corner. An empty
// picture gets no place (its box stays empty).
struct TPicturePlacement {
    std::optional<QRect> Cropped;
    std::optional<QRect> Processed;
};
TPicturePlacement PlaceReportPictures(const QRect& croppedBox, const QRect& processedBox, const QSize& cropped,
                                      const QSize& processed);

// Paints the page on the painter, whose origin is the top-left corner of the printable area, at dotsPerMm.
void PaintReport(QPainter& painter, const TReportContent& content, double dotsPerMm);

// Sets the device to A4 portrait with 10 mm margins and paints the page on it.
void PrintReport(QPagedPaintDevice& device, const TReportContent& content);

// Writes the page as a PDF file; the error text on failure (the file could not be written), else empty.
QString WriteReportPdf(const TReportContent& content, const QString& path);
// Writes the page as PDF into an open device (a buffer, say); the device's own error state tells a failure.
void WriteReportPdf(const TReportContent& content, QIODevice& device);

// The printable area of the page as a picture at dotsPerMm (190 x 277 mm).
QImage RenderReportImage(const TReportContent& content, double dotsPerMm);
