// A frame buffer and an examination record to store, for the tests of stored examinations.
#pragma once

#include "Records.h"
#include "UBFrameBuffer.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <initializer_list>

inline QImage Filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// A buffer of frames, each with its own colours, marked for use in the report as given.
inline void FillBuffer(TBFrameBuffer& buffer, std::initializer_list<int> useInReport)
{
    int k = 0;
    for (int use : useInReport) {
        ASSERT_TRUE(buffer.AddFrame(Filled(640, 480, QColor(10 * k, 0, 0)), {}, -3.0, {}, {}, 100, 0));
        buffer.Frame(k).CropImage = Filled(120, 90, QColor(0, 10 * k, 0));
        buffer.Frame(k).ProcessedImage = Filled(120, 90, QColor(0, 0, 10 * k));
        buffer.SetUseInReport(k, use != 0);
        ++k;
    }
}

inline TExame NewExam()
{
    TExame exam;
    exam.MedicoID = 1;
    exam.PacienteID = 1;
    exam.Olho = 1;
    exam.FixSide = QStringLiteral("N");
    exam.FixPos = 8;
    exam.Figures.CellCount = 100;
    exam.Figures.Sides4 = 12;
    exam.Figures.Sides5 = 20;
    exam.Figures.Sides6 = 55;
    exam.Figures.Sides7 = 10;
    exam.Figures.SidesOther = 3;
    exam.Figures.AreaBins = {1, 2, 3, 4, 5, 6, 7};
    exam.Figures.Density = 2500;
    exam.Figures.AnalysedArea = 0.041;
    exam.Figures.AreaSD = 120.5;
    exam.Figures.MinArea = 150.25;
    exam.Figures.MeanArea = 400.75;
    exam.Figures.MaxArea = 900.125;
    exam.Figures.AreaCV = 0.35;
    exam.TotalIMG = 2;
    exam.PaqMed = 530;
    exam.Diagnostico = QStringLiteral("linha 1\nlinha 2\n");
    exam.Observacao = QStringLiteral("Sem observações\n");
    return exam;
}
