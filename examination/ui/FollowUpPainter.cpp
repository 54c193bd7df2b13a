/*
 * Paints the follow-up page through a TFollowUpSheet that keeps a running vertical position, FTop,
 * in millimetres from the top of the printable area and turns millimetres into device units with
 * the dots-per-mm scale. Paint draws the header, the two charts, the overall state, each eye's
 * section and the footer, in that order. When the next block does not fit above the footer, Room
 * closes the page with its footer and, through the newPage callback, starts another with a fresh
 * header. The public functions only choose the device: a printer, a PDF file, or one picture with
 * no further pages.
 */
#include "FollowUpPainter.h"

#include "FollowUpCharts.h"
#include "ReportPainter.h"

#include <QPainter>
#include <array>
#include <cmath>

using namespace ReportLayout;
using ReportPage::Face;

namespace {

// The table's columns, mm; they fill the printable width.
constexpr std::array<double, 12> kColumnWidths{16, 9, 18, 11, 18, 15, 10, 16, 18, 12, 23, 24};
// Height of one table line, mm; a row showing date and time takes twice this.
constexpr double kRowHeight = 3.8;
// Height of the coloured column title band, mm; titles wrap inside it.
constexpr double kTitleRowHeight = 6.4;
const QColor kBaselineFill(255, 232, 204);
const QColor kTitleFill(58, 110, 165);

// Holds references to the painter and the page, so both must outlive Paint; all positions it keeps
// are millimetres.
class TFollowUpSheet {
public:
    TFollowUpSheet(QPainter& painter, const TFollowUpPage& page, double dotsPerMm, const std::function<bool()>& newPage)
        : FPainter(painter), FPage(page), FScale(dotsPerMm), FNewPage(newPage)
    {
    }

    void Paint()
    {
        FPainter.setRenderHint(QPainter::TextAntialiasing);
        Header();
        // The density chart takes 62 mm, a 1 mm gap follows, then the shape chart takes 50 mm; 62
        // + 1 + 50 = 113, and FTop moves 116 to leave 3 mm below.
        ReportPage::Chart(FPainter, Rect(0, FTop, kPrintableWidth, 62), FScale,
                          [this](QChart& chart) { ShowFollowUpDensity(chart, FPage.FollowUp); });
        ReportPage::Chart(FPainter, Rect(0, FTop + 63, kPrintableWidth, 50), FScale,
                          [this](QChart& chart) { ShowFollowUpShape(chart, FPage.FollowUp); });
        FTop += 116;
        // The overall state is written only when there is one, with 2 mm after it.
        if (!FPage.FollowUp.State.isEmpty())
            FTop += Text(0, FTop, kPrintableWidth, FPage.FollowUp.State, Face(false, 8)) + 2;
        for (const TFollowUpEye& eye : FPage.FollowUp.Eyes)
            Eye(eye);
        Footer();
    }

private:
    // Millimetres to device units: at 10 dots/mm, 3.8 mm is 38 dots.
    double Px(double mm) const { return mm * FScale; }
    QRectF Rect(double left, double top, double width, double height) const
    {
        return QRectF(Px(left), Px(top), Px(width), Px(height));
    }
    double FooterTop() const { return kPrintableHeight - kFooterHeight; }

    // A word-wrapped text; returns the height it took, mm.
    double Text(double left, double top, double width, const QString& text, const QFont& font,
                Qt::Alignment align = Qt::AlignLeft)
    {
        FPainter.setFont(font);
        FPainter.setPen(Qt::black);
        // The 100 mm box height is only a bound; boundingRect measures the wrapped text, and its
        // height divided by the scale is returned, e.g. 42 dots at 10 dots/mm gives 4.2 mm.
        const QRectF box = Rect(left, top, width, 100);
        const QRectF used = FPainter.boundingRect(box, Qt::TextWordWrap | align | Qt::AlignTop, text);
        FPainter.drawText(box, Qt::TextWordWrap | align | Qt::AlignTop, text);
        return used.height() / FScale;
    }

    void Header()
    {
        // The header's texts sit at fixed millimetre positions; FTop then jumps to kHeaderHeight
        // whatever height those texts took.
        Text(0, 1.3, 150, FPage.PatientName, Face(true, 11, true));
        Text(0, 7.4, 150, FPage.PatientInfo, Face(false, 10));
        Text(0, 11.9, 150, kFollowUpTitle, Face(true, 11, true));
        ReportPage::Rule(FPainter, FScale, 18.3);
        ReportPage::Logo(FPainter, Rect(150.3, 0, 43.9, 17.2));
        FTop = kHeaderHeight;
    }

    void Footer()
    {
        // The footer fills the last kFooterHeight mm of the printable height, below a rule at its
        // top.
        const double top = FooterTop();
        ReportPage::Rule(FPainter, FScale, top);
        const QFont footer = Face(true, 8);
        Text(0, top + 1.3, 120, FPage.ClinicName, footer);
        Text(0, top + 5.8, 120, FPage.ClinicAddress, footer);
        Text(0, top + 10.6, 120, FPage.ClinicPhone, footer);
        // The print time is right-aligned in the width left of the footer after the 120 mm clinic
        // column.
        Text(120, top + 10.6, kPrintableWidth - 120, FPage.PrintTime, footer, Qt::AlignRight);
    }

    // Makes room for height mm: when it does not fit above the footer, the page is closed and a new one begun.
    // False when the device has no further page.
    bool Room(double height)
    {
        // A block fits when it ends at least 1 mm above the footer.
        if (FTop + height <= FooterTop() - 1)
            return true;
        // The closing page gets its footer before the next is asked for; with no callback (a
        // single picture) or when the device refuses, false tells the caller to stop drawing.
        Footer();
        if (!FNewPage || !FNewPage())
            return false;
        // Header sets FTop back to kHeaderHeight for the new page.
        Header();
        return true;
    }

    void ColumnTitles()
    {
        double left = 0;
        // A filled band across the full width, with white titles on it.
        FPainter.fillRect(Rect(0, FTop, kPrintableWidth, kTitleRowHeight), kTitleFill);
        FPainter.setFont(Face(false, 6.5, true));
        FPainter.setPen(Qt::white);
        const auto& titles = FollowUpColumnTitles();
        // The titles' count drives the loop, and kColumnWidths must have an entry for each of
        // them.
        for (std::size_t i = 0; i < titles.size(); ++i) {
            // Each title is inset 0.5 mm on either side of its column, hence the width minus 1.
            FPainter.drawText(Rect(left + 0.5, FTop, kColumnWidths[i] - 1, kTitleRowHeight),
                              Qt::TextWordWrap | Qt::AlignCenter, titles[i]);
            left += kColumnWidths[i];
        }
        FTop += kTitleRowHeight;
    }

    // An examination told apart from another of its day by its time takes two lines: the date, then the time.
    static bool TwoLines(const TFollowUpRow& row)
    {
        // A valid date whose text holds a space carries a time too, e.g. "12/03/2020 14:05", shown
        // on two lines.
        return row.Date.isValid() && row.DateText.contains(QLatin1Char(' '));
    }
    static double RowHeight(const TFollowUpRow& row) { return TwoLines(row) ? 2 * kRowHeight : kRowHeight; }

    void Row(const TFollowUpRow& row)
    {
        const double height = RowHeight(row);
        // The baseline row gets a tinted background and, through the font's bold flag, bold text.
        if (row.Baseline)
            FPainter.fillRect(Rect(0, FTop, kPrintableWidth, height), kBaselineFill);
        FPainter.setFont(Face(false, 6.5, row.Baseline));
        FPainter.setPen(Qt::black);
        const auto texts = FollowUpRowTexts(row);
        double left = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const QRectF cell = Rect(left + 0.5, FTop, kColumnWidths[i] - 1, height);
            // The last two columns (indexes 10 and 11) are left-aligned; all others are centred.
            const Qt::Alignment align = Qt::AlignVCenter | (i >= 10 ? Qt::AlignLeft : Qt::AlignHCenter);
            // For a two-line first cell the space becomes a line break; lines is a copy, since
            // replace changes the string it is called on.
            if (i == 0 && TwoLines(row)) {
                QString lines = texts[i];
                FPainter.drawText(cell, align, lines.replace(QLatin1Char(' '), QLatin1Char('\n')));
            } else {
                // Every other cell is cut with an ellipsis to its width in device units, so text
                // never spills into the next column.
                FPainter.drawText(cell, align,
                                  FPainter.fontMetrics().elidedText(texts[i], Qt::ElideRight, int(cell.width())));
            }
            left += kColumnWidths[i];
        }
        // A 0.1 mm light grey rule under each row.
        FPainter.setPen(QPen(QColor(192, 192, 192), Px(0.1)));
        FPainter.drawLine(QPointF(0, Px(FTop + height)), QPointF(Px(kPrintableWidth), Px(FTop + height)));
        FTop += height;
    }

    void Eye(const TFollowUpEye& eye)
    {
        // An eye's section starts only where its caption, the title band and one row fit (8 mm
        // plus both heights); otherwise it begins on a new page.
        if (!Room(8 + kTitleRowHeight + kRowHeight))
            return;
        FTop += 1.5;
        FTop += Text(0, FTop, kPrintableWidth, FollowUpEyeCaption(eye.Eye), Face(true, 10, true)) + 0.5;
        // An eye with a state text shows only that text, with no rate and no table.
        if (!eye.State.isEmpty()) {
            FTop += Text(0, FTop, kPrintableWidth, eye.State, Face(false, 8)) + 1;
            return;
        }
        if (!eye.BaselineNote.isEmpty())
            FTop += Text(0, FTop, kPrintableWidth, eye.BaselineNote, Face(false, 7.5));
        // The rate is bold only when it is available.
        FTop += Text(0, FTop, kPrintableWidth, eye.Rate.Text, Face(false, 7.5, eye.Rate.Available)) + 0.8;
        ColumnTitles();
        for (const TFollowUpRow& row : eye.Rows) {
            // A row that does not fit starts a new page with the caption marked "(continuação)"
            // and the column titles repeated.
            if (FTop + RowHeight(row) > FooterTop() - 1) {
                if (!Room(kTitleRowHeight + RowHeight(row)))
                    return;
                Text(0, FTop, kPrintableWidth, FollowUpEyeCaption(eye.Eye) + QStringLiteral(" (continuação)"),
                     Face(true, 9, true));
                // The continued caption is given a fixed 5 mm instead of its measured height.
                FTop += 5;
                ColumnTitles();
            }
            Row(row);
        }
    }

    QPainter& FPainter;
    const TFollowUpPage& FPage;
    double FScale;
    std::function<bool()> FNewPage;
    double FTop = 0;
};

} // namespace

void PaintFollowUp(QPainter& painter, const TFollowUpPage& page, double dotsPerMm, const std::function<bool()>& newPage)
{
    // A temporary sheet paints once; nothing of it is kept.
    TFollowUpSheet(painter, page, dotsPerMm, newPage).Paint();
}

void PrintFollowUp(QPagedPaintDevice& device, const TFollowUpPage& page)
{
    // ReportPage::Print provides the painter, the scale and the new-page callback for the device.
    ReportPage::Print(device, [&page](QPainter& painter, double dotsPerMm, const std::function<bool()>& newPage) {
        PaintFollowUp(painter, page, dotsPerMm, newPage);
    });
}

QString WriteFollowUpPdf(const TFollowUpPage& page, const QString& path)
{
    return ReportPage::WritePdf(path, kFollowUpTitle + QStringLiteral(" - ") + page.PatientName,
                                [&page](QPainter& painter, double dotsPerMm, const std::function<bool()>& newPage) {
                                    PaintFollowUp(painter, page, dotsPerMm, newPage);
                                });
}

QImage RenderFollowUpImage(const TFollowUpPage& page, double dotsPerMm)
{
    // Without a new-page callback painting stops when the first page is full, so the picture holds
    // only that page.
    return ReportPage::PageImage(dotsPerMm, [&](QPainter& painter) { PaintFollowUp(painter, page, dotsPerMm, {}); });
}
