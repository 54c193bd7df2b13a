#include "FramePanel.h"

#include "NumberFormat.h"
#include "UBFrameBuffer.h"

#include <exception>

TFramePanel FramePanelTexts(const TBFrameBuffer& buffer, int i)
{
    TFramePanel panel;
    if (i < 0 || i >= buffer.FrameCount())
        return panel;
    using NumberFormat::FormatFloat;
    const TCellFigures& f = buffer.GetFigures(i);
    const QString twoDecimals = QStringLiteral("0.00");
    panel.CellCount = QString::number(f.CellCount);
    panel.AnalysedArea = FormatFloat(QStringLiteral("0.0000"), f.AnalysedArea);
    panel.Density = QString::number(f.Density);
    panel.AreaSD = FormatFloat(twoDecimals, f.AreaSD);
    panel.MinArea = FormatFloat(twoDecimals, f.MinArea);
    panel.MeanArea = FormatFloat(twoDecimals, f.MeanArea);
    panel.MaxArea = FormatFloat(twoDecimals, f.MaxArea);
    // A frame whose cells were all deleted counts none: its share of hexagonal cells is 0, not a division by 0.
    const double hexagonal = f.CellCount == 0 ? 0.0 : static_cast<double>(f.Sides6) / f.CellCount * 100.0;
    panel.Hexagonal = FormatFloat(QStringLiteral("00"), hexagonal);
    panel.AreaCV = FormatFloat(QStringLiteral("00"), f.AreaCV * 100.0);
    // A frame without a measurement (no edge found, nothing dragged) has no thickness to show.
    try {
        if (buffer.GetPach(i).Measured)
            panel.Pachymetry = FormatFloat(QStringLiteral("#000"), buffer.Thickness(i));
    } catch (const std::exception&) {
        // No settings: the thickness is unknown, the rest of the panel still shows.
    }
    return panel;
}
