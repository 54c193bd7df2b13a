/*
 * Computes the calibration rectangle's figures and their texts, and moves TCalibrationCapture
 * between Live, Waiting and Frozen. Click and Tick drive each change, and Caption depends on the
 * state and on whether any click has happened.
 */
#include "CalibrationSteps.h"

#include "NumberFormat.h"
#include "UBTImageEditor.h"

TCalibrationFigures CalibrationFigures(int widthPx, std::int64_t areaPx)
{
    TCalibrationFigures figures;
    // A negative width, as from a rectangle dragged leftward, counts by its size; the area is kept
    // as given.
    figures.WidthPx = widthPx < 0 ? -widthPx : widthPx;
    figures.AreaPx = areaPx;
    // For example, a width of 450 gives kCalibrationTargetMm / 450 mm per pixel, and a zero width
    // gives 0 instead of dividing by zero.
    figures.Factor = figures.WidthPx == 0 ? 0.0 : kCalibrationTargetMm / figures.WidthPx;
    figures.AreaMm2 = static_cast<double>(areaPx) * figures.Factor * figures.Factor;
    return figures;
}

QString CalibrationAreaText(const TCalibrationFigures& figures)
{
    return NumberFormat::FormatFloat(QStringLiteral("0.0000"), figures.AreaMm2);
}

QString CalibrationFactorText(const TCalibrationFigures& figures)
{
    return NumberFormat::FormatFloat(QStringLiteral("0.000000"), figures.Factor);
}

QString CalibrationRefusal(const TCalibrationFigures& figures)
{
    if (figures.WidthPx > 0)
        return QString();
    return QStringLiteral("A seleção não tem largura: o fator de calibração seria 0 e todas as medidas seguintes "
                          "dariam zero.\nArraste um retângulo de um lado ao outro da figura de calibração e aceite "
                          "de novo.");
}

TCalibrationCapture::TClickAction TCalibrationCapture::Click()
{
    FClicked = true;
    if (FState == TState::Live) {
        FState = TState::Waiting;
        return TClickAction::RequestFrame;
    }
    // Waiting and Frozen both return to Live, so a frame arriving after this click freezes
    // nothing, because Tick acts only while Waiting.
    FState = TState::Live;
    return TClickAction::ResumeLive;
}

TCalibrationCapture::TTickAction TCalibrationCapture::Tick(bool frameReady, std::int64_t waitedMs)
{
    if (FState != TState::Waiting)
        return TTickAction::Wait;
    if (frameReady) {
        FState = TState::Frozen;
        return TTickAction::Freeze;
    }
    if (waitedMs >= kFrameWaitMs) {
        FState = TState::Live;
        return TTickAction::GiveUp;
    }
    return TTickAction::Wait;
}

QString TCalibrationCapture::Caption() const
{
    if (FState != TState::Live)
        return QStringLiteral("Ao Vivo");
    return FClicked ? QStringLiteral("Capturar") : QStringLiteral("Captura");
}
