// The information line under the current frame of the page "Imagens capturadas": number, selected area and
// size in millimetres, pachymetry and fixation.
#pragma once

#include <QString>

class TBFrameBuffer;

struct TFrameInformation {
    QString Id;         // "ID:"
    QString Area;       // "Área sel. (mm²):"
    QString Dimension;  // "Dimensão sel. (l x h - mm):"
    QString Pachymetry; // "Paquimetria (µm):"
    QString Fixation;   // "Fix:"

    bool operator==(const TFrameInformation&) const = default;
};

// The values of frame `index` with pixelToMM millimetres a pixel; all empty when there is no such frame. The
// pachymetry comes from the settings' pixelToPaq and is left empty when they are not loaded.
TFrameInformation FrameInformation(const TBFrameBuffer& buffer, int index, double pixelToMM);

// "Imagem 3 de 7" for frame index 2 of 7, or "Imagem # de #" when there are no frames.
QString FrameCounterText(int index, int count);
