#include "FrameInformation.h"

#include "FixationRules.h"
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "UBFrameBuffer.h"

TFrameInformation FrameInformation(const TBFrameBuffer& buffer, int index, double pixelToMM)
{
    TFrameInformation info;
    if (index < 0 || index >= buffer.FrameCount())
        return info;
    const TRegion region = buffer.GetRegion(index);
    const double width = static_cast<double>(region.Right - region.Left);
    const double height = static_cast<double>(region.Bottom - region.Top);
    const QString pattern = QStringLiteral("0.0000");
    info.Id = QString::number(index + 1);
    info.Area = NumberFormat::FormatFloat(pattern, width * height * pixelToMM * pixelToMM);
    info.Dimension = NumberFormat::FormatFloat(pattern, width * pixelToMM) + QStringLiteral(" x ") +
                     NumberFormat::FormatFloat(pattern, height * pixelToMM);
    // A frame without a measurement (no edge found, nothing dragged) has no thickness to show.
    try {
        if (buffer.GetPach(index).Measured)
            info.Pachymetry = QString::number(buffer.Thickness(index));
    } catch (const EPolycyteError&) {
        // No settings: the thickness is unknown, the rest of the line still shows.
    }
    info.Fixation = FixationText(buffer.GetFixation(index));
    return info;
}

QString FrameCounterText(int index, int count)
{
    if (count <= 0)
        return QStringLiteral("Imagem # de #");
    return QStringLiteral("Imagem ") + QString::number(index + 1) + QStringLiteral(" de ") + QString::number(count);
}
