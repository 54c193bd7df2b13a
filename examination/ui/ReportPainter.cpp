/*
 * Paints an examination's report page, and an addenda page when there are addenda, onto any
 * QPainter in millimetres of the printable area, scaled by a dots-per-mm factor. It sends that
 * painting to a paged device, a PDF file, a PDF stream or an in-memory image. TPage wraps the
 * painter and its scale, turning millimetre boxes into device units; it can also record each
 * painted text with the box it took. PaintReport lays out the header, the figures, the text boxes,
 * three charts, the two pictures and the footer. PaintPages adds PaintAddenda only when a new page
 * can be started.
 */
#include "ReportPainter.h"

#include "ResultCharts.h"

#include <QChart>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <cmath>

using namespace ReportLayout;
using ReportPage::Face;

namespace {

const QColor kSilver(192, 192, 192);
// Used for the measurement warning and, in place of black, for a broken seal's line.
const QColor kWarningColour(192, 0, 0);
// Used by the rules' gradients, the logo's outlines and the logo's name.
const QColor kBrand(12, 58, 144);

// Every position it takes is in millimetres from the printable area's top-left corner. When
// constructed with a vector, each non-empty text it paints is appended there with the device box
// it covers.
class TPage {
public:
    TPage(QPainter& painter, double dotsPerMm, std::vector<TPaintedText>* painted = nullptr)
        : FPainter(painter), FScale(dotsPerMm), FPainted(painted)
    {
    }

    // For example, at 300 dpi the scale is about 11.81 dots per mm, so 10 mm gives about 118 dots.
    double Px(double mm) const { return mm * FScale; }
    QRectF Rect(double left, double top, double width, double height) const
    {
        return QRectF(Px(left), Px(top), Px(width), Px(height));
    }
    // A label whose top-left corner is at (left, top) mm; it grows with its text.
    void Label(double left, double top, const QString& text, const QFont& font)
    {
        FPainter.setFont(font);
        FPainter.setPen(Qt::black);
        QRectF taken;
        // The box is twice the printable width and 30 mm tall, so a label is never wrapped. taken
        // receives the rectangle the text really covers, and that is what gets recorded.
        FPainter.drawText(QRectF(Px(left), Px(top), Px(kPrintableWidth * 2), Px(30)), Qt::AlignLeft | Qt::AlignTop,
                          text, &taken);
        Note(text, taken);
    }
    // A framed, word-wrapped text box of a fixed size: a text longer than the box is written smaller until it
    // fits (down to 4 pt), so it never runs over the heading or the pictures below the box.
    void Memo(double left, double top, double width, double height, const QString& text, const QFont& font)
    {
        // Keeps the text 0.8 mm inside the frame's line. The text is clipped to the whole frame,
        // not to the padded area.
        const double pad = Px(0.8);
        const QRectF frame(Px(left), Px(top), Px(width), Px(height));
        FPainter.setPen(QPen(Qt::black, Px(0.2)));
        FPainter.setBrush(Qt::NoBrush);
        FPainter.drawRect(frame);
        FittedText(frame.adjusted(pad, pad, -pad, -pad), frame, text, font, Qt::black);
        // A memo is recorded with its whole frame rather than the extent of its lines.
        Note(text, frame);
    }
    // Wrapped text without a frame, in its colour, kept inside its box like a memo's.
    void Notice(double left, double top, double width, double height, const QString& text, const QFont& font,
                const QColor& colour)
    {
        const QRectF box(Px(left), Px(top), Px(width), Px(height));
        // The same box serves as the wrapping area and the clip; what is recorded is the lines'
        // extent cut to that box.
        Note(text, FittedText(box, box, text, font, colour));
    }
    QPainter& Painter() { return FPainter; }

private:
    void Note(const QString& text, const QRectF& box)
    {
        // FPainted is null when no vector was given, as in PaintAddenda; then nothing is recorded.
        if (FPainted && !text.isEmpty())
            FPainted->push_back({text, box});
    }
    // The text wrapped in inner, its font made smaller until it fits (never below 4 pt), clipped to clip; the box
    // its lines take.
    QRectF FittedText(const QRectF& inner, const QRectF& clip, const QString& text, const QFont& font,
                      const QColor& colour)
    {
        const int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
        QFont fitting = font;
        FPainter.setFont(fitting);
        // The text is measured in a 500 mm tall box, so the height is that of the wrapped lines
        // themselves. The font shrinks 0.5 pt at a time, e.g. 8 → 7.5 → 7.0, until it fits. At 4
        // pt it stops even if the text still overflows, and the clip cuts off the rest.
        while (fitting.pointSizeF() > 4.0 &&
               FPainter.boundingRect(QRectF(inner.topLeft(), QSizeF(inner.width(), Px(500))), flags, text).height() >
                   inner.height()) {
            fitting.setPointSizeF(fitting.pointSizeF() - 0.5);
            FPainter.setFont(fitting);
        }
        // The pen and clip are set inside save/restore so they do not reach later drawing. The
        // fitted font was set before save and stays set.
        FPainter.save();
        FPainter.setPen(colour);
        FPainter.setClipRect(clip);
        QRectF taken;
        FPainter.drawText(inner, flags, text, &taken);
        FPainter.restore();
        return taken.intersected(clip);
    }

    QPainter& FPainter;
    double FScale;
    std::vector<TPaintedText>* FPainted;
};

} // namespace

namespace ReportPage {

// Each family has a fallback for systems without it. Point sizes are independent of dotsPerMm
// because the painter scales points by the device's resolution.
QFont Face(bool verdana, double points, bool bold)
{
    QFont font;
    font.setFamilies(verdana ? QStringList{QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}
                             : QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void Rule(QPainter& painter, double dotsPerMm, double top)
{
    // A 1.1 mm band across the full printable width, starting top mm down.
    const QRectF band(0, top * dotsPerMm, kPrintableWidth * dotsPerMm, 1.1 * dotsPerMm);
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0, kBrand);
    gradient.setColorAt(1, QColor(111, 215, 152));
    painter.fillRect(band, gradient);
}

// Three hexagons with a radius of 22% of the box height, then the name to their right. For the
// header's 17.2 mm box, r is about 3.8 mm. The second centre is 1.5r right and about 0.87r down,
// and the third about 1.74r below the first, so the shapes sit about edge to edge.
void Logo(QPainter& p, const QRectF& box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double r = box.height() * 0.22;
    const QColor fills[] = {QColor(111, 215, 152), QColor(255, 114, 0), QColor(203, 235, 255)};
    const QPointF centres[] = {{box.left() + r * 1.1, box.top() + box.height() * 0.32},
                               {box.left() + r * 1.1 + r * 1.5, box.top() + box.height() * 0.32 + r * 0.87},
                               {box.left() + r * 1.1, box.top() + box.height() * 0.32 + r * 1.74}};
    for (int k = 0; k < 3; ++k) {
        QPainterPath hexagon;
        for (int v = 0; v < 6; ++v) {
            // The first vertex lies at angle 0, so each hexagon has flat top and bottom edges.
            const double angle = M_PI / 3 * v;
            const QPointF corner = centres[k] + QPointF(r * std::cos(angle), r * std::sin(angle));
            v == 0 ? hexagon.moveTo(corner) : hexagon.lineTo(corner);
        }
        hexagon.closeSubpath();
        p.setPen(QPen(kBrand, r * 0.12));
        p.setBrush(fills[k]);
        p.drawPath(hexagon);
    }
    QFont name = Face(true, 14, true);
    p.setFont(name);
    p.setPen(kBrand);
    p.drawText(QRectF(box.left() + r * 3.9, box.top(), box.width() - r * 3.9, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Polycyte"));
    p.restore();
}

// The chart is laid out at 96 dots per inch, so its fonts and margins match a screen-sized chart.
// render then scales it into box. For example, a 113.8 mm wide box is laid out about 430 units
// wide whatever the device's resolution. The scene takes ownership of the chart and deletes it on
// return.
void Chart(QPainter& painter, const QRectF& box, double dotsPerMm, const std::function<void(QChart&)>& show)
{
    constexpr double kLayoutDotsPerMm = 96.0 / 25.4;
    const QSizeF size(box.width() / dotsPerMm * kLayoutDotsPerMm, box.height() / dotsPerMm * kLayoutDotsPerMm);
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    show(*chart);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    // Applies the geometry before rendering, so the chart is drawn at its laid-out size.
    chart->layout()->activate();
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, box, QRectF(QPointF(0, 0), size));
    painter.restore();
}

void Print(QPagedPaintDevice& device, const TPagesPaint& paint)
{
    // A4 portrait with kMargin millimetres on every side. The painter's origin then sits at the
    // margins, where the millimetre coordinates of the painting start.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Millimeter));
    QPainter painter;
    // If painting cannot begin, nothing is painted and the caller is not told.
    if (!painter.begin(&device))
        return;
    // For example, 300 logical dpi gives about 11.81 dots per mm. The new-page callback passes on
    // the device's result, so painters can stop when no page was added.
    paint(painter, device.logicalDpiX() / 25.4, [&device] { return device.newPage(); });
    painter.end();
}

QString WritePdf(const QString& path, const QString& title, const TPagesPaint& paint)
{
    // The file is opened first, so an unwritable path is reported with its reason before any
    // painting.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Polycyte"));
        Print(writer, paint);
    }
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString());
    return {};
}

QImage PageImage(double dotsPerMm, const std::function<void(QPainter& painter)>& paint)
{
    // The image is exactly the printable area in size, e.g. printable width × dotsPerMm rounded.
    // Its dots per metre (dotsPerMm × 1000) let viewers know its physical size.
    QImage image(int(std::lround(kPrintableWidth * dotsPerMm)), int(std::lround(kPrintableHeight * dotsPerMm)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dotsPerMm * 1000)));
    image.setDotsPerMeterY(int(std::lround(dotsPerMm * 1000)));
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    return image;
}

} // namespace ReportPage

// Each picture is scaled to fit its box, keeping its aspect ratio, and may grow as well as shrink.
// The cropped picture is aligned to the box's top-right corner and the processed one to its
// top-left. For example, a 300×300 picture in a 400×300 box gives s = min(1.33, 1) = 1. That is
// 300×300 at the box's left + 100 when cropped, and at its left when processed. An empty picture
// leaves its placement unset.
TPicturePlacement PlaceReportPictures(const QRect& croppedBox, const QRect& processedBox, const QSize& cropped,
                                      const QSize& processed)
{
    const auto scaled = [](const QRect& box, const QSize& picture) -> std::optional<QSize> {
        if (picture.isEmpty())
            return std::nullopt; // nothing to scale: the box stays empty
        const double s = std::min(double(box.width()) / picture.width(), double(box.height()) / picture.height());
        return QSize(int(std::lround(picture.width() * s)), int(std::lround(picture.height() * s)));
    };
    TPicturePlacement placement;
    if (const auto size = scaled(croppedBox, cropped))
        placement.Cropped =
            QRect(QPoint(croppedBox.left() + croppedBox.width() - size->width(), croppedBox.top()), *size);
    if (const auto size = scaled(processedBox, processed))
        placement.Processed = QRect(processedBox.topLeft(), *size);
    return placement;
}

void PaintReport(QPainter& painter, const TReportContent& c, double dotsPerMm, std::vector<TPaintedText>* painted)
{
    // The painted texts are recorded only when painted is given.
    TPage page(painter, dotsPerMm, painted);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont base = Face(false, 10);
    const QFont small = Face(false, 8);
    const QFont name = Face(true, 11, true);
    const QFont heading = Face(true, 12, true);
    const QFont memo = Face(true, 8);
    const QFont footer = Face(true, 8);

    // Page header band.
    page.Label(0, 1.3, c.PatientName, name);
    page.Label(0, 7.4, c.PatientInfo, base);
    page.Label(0, 11.9, c.DoctorLine, name);
    ReportPage::Rule(painter, dotsPerMm, 18.3);
    ReportPage::Logo(painter, page.Rect(150.3, 0, 43.9, 17.2));

    // Detail band.
    const double d = kHeaderHeight;
    page.Label(0, d + 0.5, QStringLiteral("Dados do Exame"), heading);
    page.Label(12.7, d + 5.8, QStringLiteral("Exame : Microscopia Especular"), small);
    // One row of the detail band: its caption, then its value in the column the table gives.
    struct TCaptionedValue {
        double captionLeft;
        double top;
        const char* caption;
        const QString& value;
    };
    // Shared by both tables; each table passes the column where all its values start.
    const auto rows = [&](const auto& table, double valueLeft) {
        for (const TCaptionedValue& row : table) {
            page.Label(row.captionLeft, d + row.top, QString::fromUtf8(row.caption), small);
            page.Label(valueLeft, d + row.top, row.value, small);
        }
    };
    const TCaptionedValue data[] = {
        {16.1, 10.8, "Data:", c.ExaminationDate},
        {16.1, 15.9, "Olho:", c.Eye},
        {11.9, 20.9, "Fixação:", c.Fixation},
        {1.9, 25.9, "Nº imgs usadas:", c.FramesUsed},
    };
    rows(data, 24.3);
    page.Label(0.5, d + 31.2, QStringLiteral("Resultados da análise"), heading);
    const TResultsSummary& f = c.Figures;
    // "Total de células" is the mean per frame; the cells counted over all the frames in use stand below it.
    const QString density = DensityWithPrecision(f);
    // One row every 4.7 mm: an 8 pt line and a clear gap, leaving room under the last one for "Por bordas" and
    // the warning.
    constexpr double kRow = 4.7;
    // row(k) = 37.3 + 4.7k; the last figure, row(10), sits at 84.3 mm.
    const auto row = [&](int k) { return 37.3 + kRow * k; };
    const TCaptionedValue figures[] = {
        {11.1, row(0), "Total de células:", f.TotalCells},
        {8.3, row(1), "Células contadas:", f.CountedCells},
        {3.4, row(2), "Área analisada (mm²):", f.TotalArea},
        {4.8, row(3), "Densidade (cel/mm²):", density},
        {12.4, row(4), "Desvio Padrão:", f.SD},
        {7.7, row(5), "Área Mínima (µm²):", f.MinSize},
        {8.7, row(6), "Área Média (µm²):", f.AvgSize},
        {6.6, row(7), "Área Máxima (µm²):", f.MaxSize},
        {0.5, row(8), "Células hexagonais (%):", f.HexCells},
        {21.4, row(9), "CV (%):", f.CV},
        {2.9, row(10), "Paquimetria Méd. (µm):", f.AvgPaq},
    };
    rows(figures, 34.4);
    // Under the figures, clear of the last one's line: those of the cells traced along their borders, when
    // printed, and a density to be read with care says so, in the room left above "Diagnóstico".
    const double below = row(10) + 4.0, diagnosisTop = 97.2;
    double warningTop = below;
    if (!c.TracedLine.isEmpty()) {
        page.Notice(0.5, d + below, 57.1, 2.6, QStringLiteral("Por bordas: ") + c.TracedLine, Face(true, 6.0),
                    Qt::black);
        warningTop = below + 3.2;
    }
    if (!c.MeasurementWarning.isEmpty())
        page.Notice(0.5, d + warningTop, 57.1, diagnosisTop - 0.2 - warningTop, c.MeasurementWarning, Face(true, 6.5),
                    kWarningColour);
    page.Label(0.5, d + diagnosisTop, QStringLiteral("Diagnóstico"), heading);
    // Both memos have a fixed size, so a long diagnosis or observation is written smaller rather
    // than pushing the layout down.
    page.Memo(0.5, d + 102.6, 57.1, 24.7, c.Diagnosis, memo);
    page.Label(0.5, d + 130.4, QStringLiteral("OBS"), heading);
    page.Memo(0.5, d + 136.0, 57.1, 26.0, c.Observations, memo);
    // Between the texts and the pictures: who signed the report, and that addenda follow.
    if (!c.SignatureLine.isEmpty() || !c.Addenda.isEmpty()) {
        QString line = c.SignatureLine;
        if (!c.Addenda.isEmpty())
            line += (line.isEmpty() ? QString() : QStringLiteral(" - ")) +
                    QStringLiteral("%1 adendo(s) na página seguinte").arg(c.Addenda.size());
        // A broken seal's warning stands where the signature would, in the warning's colour.
        page.Notice(0.5, d + 162.2, 188.0, 3.8, line, Face(true, 6.5, true), c.SealBroken ? kWarningColour : Qt::black);
    }

    // The three charts are stacked in the column to the right of the figures, each 113.8 × 52.9
    // mm.
    ReportPage::Chart(painter, page.Rect(68.0, d + 3.4, 113.8, 52.9), dotsPerMm,
                      [&](QChart& chart) { ShowPolymorphism(chart, c.Charts, TChartPlace::Report); });
    ReportPage::Chart(painter, page.Rect(68.0, d + 55.6, 113.8, 52.9), dotsPerMm,
                      [&](QChart& chart) { ShowPolymegathism(chart, c.Charts, TChartPlace::Report); });
    ReportPage::Chart(painter, page.Rect(68.0, d + 108.0, 113.8, 52.9), dotsPerMm,
                      [&](QChart& chart) { ShowDensity(chart, c.Charts, TChartPlace::Report); });

    // The silver frame with its top and bottom lines around the two pictures.
    const QRectF frame = page.Rect(0.3, d + 166.2, 188.4, 74.1);
    painter.setPen(QPen(kSilver, page.Px(0.4)));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    // Turns a millimetre rectangle into the integer device rectangle that PlaceReportPictures
    // works in.
    const auto box = [&](const QRectF& mm) { return page.Rect(mm.x(), mm.y(), mm.width(), mm.height()).toRect(); };
    const TPicturePlacement placed =
        PlaceReportPictures(box(kCroppedBox), box(kProcessedBox), c.Cropped.size(), c.Processed.size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A picture that is empty got no placement, so it is skipped.
    if (placed.Cropped)
        painter.drawImage(*placed.Cropped, c.Cropped);
    if (placed.Processed)
        painter.drawImage(*placed.Processed, c.Processed);

    // Page footer band, at the bottom of the page.
    const double footerTop = kPrintableHeight - kFooterHeight;
    ReportPage::Rule(painter, dotsPerMm, footerTop);
    page.Label(0, footerTop + 1.3, c.ClinicName, footer);
    page.Label(0, footerTop + 5.8, c.ClinicAddress, footer);
    page.Label(0, footerTop + 10.6, c.ClinicPhone, footer);
    // "Data da Impressão:" and the print time stand beyond the printable width and never reach the paper.
}

void PaintAddenda(QPainter& painter, const TReportContent& c, double dotsPerMm)
{
    // Built without a vector, so nothing on the addenda page is recorded.
    TPage page(painter, dotsPerMm);
    page.Label(0, 0, QStringLiteral("Adendos ao laudo"), Face(true, 12, true));
    page.Label(0, 6.5,
               c.PatientName + QStringLiteral(" - ") + c.Eye + QStringLiteral(" - Exame de ") + c.ExaminationDate,
               Face(true, 8));
    if (!c.SignatureLine.isEmpty())
        page.Notice(0, 11.0, 188.0, 3.8, c.SignatureLine, Face(true, 7), c.SealBroken ? kWarningColour : Qt::black);
    ReportPage::Rule(painter, dotsPerMm, 15.5);
    // Each addendum as written, one under the other; a long one is written smaller to fit its share of the page.
    const double top = 19.0, height = ReportLayout::kPrintableHeight - 20.0 - top;
    const double share = height / std::max<qsizetype>(c.Addenda.size(), 1);
    for (qsizetype k = 0; k < c.Addenda.size(); ++k)
        page.Notice(0, top + share * static_cast<double>(k), 188.0, share - 1.0, c.Addenda[k], Face(true, 8),
                    Qt::black);
}

namespace {

// The report's page, and its addenda on the next one when it has any.
void PaintPages(QPainter& painter, const TReportContent& content, double dotsPerMm,
                const std::function<bool()>& newPage)
{
    PaintReport(painter, content, dotsPerMm);
    // newPage is called only when there are addenda. If the device cannot start a page, the
    // addenda are left out.
    if (!content.Addenda.isEmpty() && newPage())
        PaintAddenda(painter, content, dotsPerMm);
}

} // namespace

void PrintReport(QPagedPaintDevice& device, const TReportContent& content)
{
    // Works on any paged device, a printer or a PDF writer, with the A4 layout that Print sets.
    ReportPage::Print(device, [&content](QPainter& painter, double dotsPerMm, const std::function<bool()>& newPage) {
        PaintPages(painter, content, dotsPerMm, newPage);
    });
}

QString WriteReportPdf(const TReportContent& content, const QString& path)
{
    // The PDF's title is "Relatório - " followed by the patient's name. The result is WritePdf's
    // error text, empty on success.
    return ReportPage::WritePdf(path, QStringLiteral("Relatório - ") + content.PatientName,
                                [&content](QPainter& painter, double dotsPerMm, const std::function<bool()>& newPage) {
                                    PaintPages(painter, content, dotsPerMm, newPage);
                                });
}

void WriteReportPdf(const TReportContent& content, QIODevice& device)
{
    // No error is returned here; the writer finishes the PDF into device when it is destroyed at
    // return.
    QPdfWriter writer(&device);
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Relatório - ") + content.PatientName);
    writer.setCreator(QStringLiteral("Polycyte"));
    PrintReport(writer, content);
}

QImage RenderReportImage(const TReportContent& content, double dotsPerMm)
{
    // Only the report page is rendered; any addenda are not part of the image.
    return ReportPage::PageImage(dotsPerMm, [&](QPainter& painter) { PaintReport(painter, content, dotsPerMm); });
}
