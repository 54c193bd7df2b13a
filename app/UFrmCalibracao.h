// The calibration window: the main camera's live picture, one frozen frame, a rectangle drawn across the
// calibration target, and the millimetres per pixel that follow from it written to the settings.
#pragma once

#include "CalibrationSteps.h"

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

class QLabel;
class QTimer;
class QToolButton;
class TBImage32Editor;
class TFrameView;
class TVGrabber_Espec_C;

class TfrmCalibration : public QWidget {
    Q_OBJECT

public:
    explicit TfrmCalibration(QWidget* parent = nullptr);
    ~TfrmCalibration() override;

    // The main camera's grabber while the window is shown, for tests; null before and after.
    TVGrabber_Espec_C* Grabber() const { return FGrabber.get(); }
    // The figures last shown (all zero before the first reading).
    const TCalibrationFigures& Figures() const { return FFigures; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildPictureColumn();
    QWidget* BuildToolsColumn();
    void ShowCaptureState();
    void StopCamera();

    void FormShow();
    void spbCaptureClick();
    void spbMeasureClick();
    void spbAcceptCalibrationClick();
    void tmrCalibrationTimer();
    void tmrReadValuesTimer();
    void imgCalibrationMouseDown(Qt::MouseButton button, QPoint position);
    void imgCalibrationMouseMove(QPoint position);
    void imgCalibrationMouseUp(Qt::MouseButton button, QPoint position);

    std::unique_ptr<TVGrabber_Espec_C> FGrabber;
    std::unique_ptr<TBImage32Editor> FEditor;
    TCalibrationCapture FCapture;
    TCalibrationFigures FFigures;
    QElapsedTimer FFrameWait;
    bool FShown = false;

    QWidget* pnlCalibration = nullptr;
    TFrameView* imgCalibration = nullptr;
    QToolButton* spbCapture = nullptr;
    QToolButton* spbMeasure = nullptr;
    QToolButton* spbAcceptCalibration = nullptr;
    QLabel* lblAreaValue = nullptr;
    QLabel* lblFactorValue = nullptr;
    QTimer* tmrCalibration = nullptr;
    QTimer* tmrReadValues = nullptr;
};
