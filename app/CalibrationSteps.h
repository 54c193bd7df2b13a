// The calibration of the main camera's pixel size without a screen: the figures of the selected rectangle,
// when they may be accepted, and the capture button's steps between the live and the frozen picture.
#pragma once

#include <QString>
#include <cstdint>

// What the rectangle over the calibration target measures.
struct TCalibrationFigures {
    int WidthPx = 0;
    std::int64_t AreaPx = 0;
    double Factor = 0;  // millimetres per pixel: the target's 0.9 mm over the width, 0 when the width is 0
    double AreaMm2 = 0; // the rectangle's area in pixels times the factor squared
};

// The figures of a rectangle of that width and area in pixels.
TCalibrationFigures CalibrationFigures(int widthPx, std::int64_t areaPx);
// The area as shown, "0.0000" mm².
QString CalibrationAreaText(const TCalibrationFigures& figures);
// The factor as shown, "0.000000".
QString CalibrationFactorText(const TCalibrationFigures& figures);
// Why the figures cannot be accepted (a factor of 0 would make every later measurement zero), or an empty
// text when they can.
QString CalibrationRefusal(const TCalibrationFigures& figures);

// The capture button: live picture, a frame requested, the frame frozen, and live again on the next click.
class TCalibrationCapture {
public:
    enum class TState { Live, Waiting, Frozen };
    enum class TClickAction { RequestFrame, ResumeLive };
    enum class TTickAction { Wait, Freeze, GiveUp };

    // How long a requested frame is waited for before the operator is told the camera sends none.
    static constexpr int kFrameWaitMs = 3000;

    // Live: a frame is requested. Waiting or frozen: the live picture comes back (a frame still awaited is no
    // longer wanted).
    TClickAction Click();
    // While waiting, at each tick of the timer: Freeze once the frame is ready, GiveUp when none came within
    // kFrameWaitMs (the picture stays live), otherwise Wait. Wait in any other state.
    TTickAction Tick(bool frameReady, std::int64_t waitedMs);

    TState State() const { return FState; }
    // "Captura" before the first click, "Ao Vivo" while a frame is requested or frozen, "Capturar" when live
    // again.
    QString Caption() const;
    // A selection is drawn only over a frozen frame.
    bool CanSelect() const { return FState == TState::Frozen; }

private:
    TState FState = TState::Live;
    bool FClicked = false;
};
