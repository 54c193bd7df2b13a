// The examination the save-fault harness stores, in the harness and in the saving process it kills: each save
// carries a tag, kept as its density and painted into its three pictures, so that what is stored can be told
// from what another save wrote.
#pragma once

#include "Records.h"
#include "UBFrameBuffer.h"

#include <QColor>
#include <QImage>

namespace SaveFault {

// The colours of the original, crop and processed pictures of the save tagged tag.
inline QColor OriginalColour(int tag) { return QColor((tag * 7) % 256, 0, 0); }
inline QColor CropColour(int tag) { return QColor(0, (tag * 7) % 256, 0); }
inline QColor ProcessedColour(int tag) { return QColor(0, 0, (tag * 7) % 256); }

// A one-frame buffer with the pictures of the tag, the frame marked for the report. False when the frame could
// not be added.
inline bool FillBuffer(TBFrameBuffer& buffer, int tag)
{
    const auto filled = [](int width, int height, QColor colour) {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(colour);
        return image;
    };
    if (!buffer.AddFrame(filled(640, 480, OriginalColour(tag)), {}, -3.0, {}, {}, 100, 0))
        return false;
    buffer.Frame(0).CropImage = filled(120, 90, CropColour(tag));
    buffer.Frame(0).ProcessedImage = filled(120, 90, ProcessedColour(tag));
    buffer.SetUseInReport(0, true);
    return true;
}

// A new examination of doctor 1 and patient 1 whose density is the tag.
inline TExame Exam(int tag)
{
    TExame exam;
    exam.MedicoID = 1;
    exam.PacienteID = 1;
    exam.Olho = 1;
    exam.FixSide = QStringLiteral("N");
    exam.FixPos = 8;
    exam.Figures.CellCount = 100;
    exam.Figures.Sides6 = 55;
    exam.Figures.Density = static_cast<uint16_t>(tag);
    exam.TotalIMG = 1;
    return exam;
}

} // namespace SaveFault
