// The panel "Resultados desta imagem" of the page "Edição": one frame's figures as the panel shows them.
#pragma once

#include <QString>

class TBFrameBuffer;

struct TFramePanel {
    QString CellCount;    // "Total de células:"
    QString AnalysedArea; // "Área analis. (mm²):" 0.0000
    QString Density;      // "Densidade (cel/mm²):"
    QString AreaSD;       // "Desvio Padrão:" 0.00
    QString MinArea;      // "Área Min. (µm²):" 0.00
    QString MeanArea;     // "Área Med. (µm²):" 0.00
    QString MaxArea;      // "Área Max. (µm²):" 0.00
    QString Hexagonal;    // "Cels. Hex. (%):" 00
    QString AreaCV;       // "Coef. VariaçãoV (%):" 00
    QString Pachymetry;   // "Paquimetria (µm):" #000

    bool operator==(const TFramePanel&) const = default;
};

// The panel's texts for frame i; all empty when there is no such frame. With no counted cell the share of
// hexagonal cells is 00; the pachymetry is left empty when the settings are not loaded.
TFramePanel FramePanelTexts(const TBFrameBuffer& buffer, int i);
