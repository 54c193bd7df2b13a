// Lays the report's content out on one A4 page in millimetres (10 mm margins, page header, detail and footer
// bands) on any paint device: a printer, a PDF file or an image.
#pragma once

#include "ReportContent.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QChart;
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

// What every printed page of the program shares: faces, the rule under the header and over the footer, the
// logo, charts drawn into a box, and the A4 page on a printer or in a PDF file.
namespace ReportPage {
// Arial or Verdana, or their metric-compatible free equivalents where they are missing.
QFont Face(bool verdana, double points, bool bold = false);
// The gradient rule across the printable width, 1.1 mm high, top mm below the printable area's top.
void Rule(QPainter& painter, double dotsPerMm, double top);
// The program's logo, three cells of a hexagonal mosaic beside the name, in box (device units).
void Logo(QPainter& painter, const QRectF& box);
// Draws the chart show fills into box (device units): laid out at screen size, then scaled into the box.
void Chart(QPainter& painter, const QRectF& box, double dotsPerMm, const std::function<void(QChart&)>& show);
// Paints pages: the painter's origin is the top-left corner of the first page's printable area; newPage starts
// the next page (false when the device cannot).
using TPagesPaint = std::function<void(QPainter& painter, double dotsPerMm, const std::function<bool()>& newPage)>;
// Sets the device to A4 portrait with 10 mm margins and paints on it.
void Print(QPagedPaintDevice& device, const TPagesPaint& paint);
// Writes the pages as a PDF file with that title; the error text on failure, else empty.
QString WritePdf(const QString& path, const QString& title, const TPagesPaint& paint);
// The printable area of one page as a white image at dotsPerMm, with paint drawn on it (origin at its top left).
QImage PageImage(double dotsPerMm, const std::function<void(QPainter& painter)>& paint);
} // namespace ReportPage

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

// One text the page paints, and the box its lines take (device units; a memo's, its frame).
struct TPaintedText {
    QString Text;
    QRectF Box;
};

// Paints the page on the painter, whose origin is the top-left corner of the printable area, at dotsPerMm. When
// painted is given, every text painted is added to it with its box.
void PaintReport(QPainter& painter, const TReportContent& content, double dotsPerMm,
                 std::vector<TPaintedText>* painted = nullptr);

// Paints the page of a signed report's addenda (see TReportContent::Addenda) on the painter, like PaintReport.
void PaintAddenda(QPainter& painter, const TReportContent& content, double dotsPerMm);

// Sets the device to A4 portrait with 10 mm margins and paints the page on it, then the addenda's page when the
// report has addenda.
void PrintReport(QPagedPaintDevice& device, const TReportContent& content);

// Writes the page (and the addenda's page) as a PDF file; the error text on failure (the file could not be written),
// else empty.
QString WriteReportPdf(const TReportContent& content, const QString& path);
// Writes the page as PDF into an open device (a buffer, say); the device's own error state tells a failure.
void WriteReportPdf(const TReportContent& content, QIODevice& device);

// The printable area of the page as a picture at dotsPerMm (190 x 277 mm).
QImage RenderReportImage(const TReportContent& content, double dotsPerMm);
