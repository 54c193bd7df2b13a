// The page "Captura": the live pictures of both cameras, the eye and fixation choice, the capture buttons,
// the buffer's filling, the newest frame and the camera adjustment panel.
#pragma once

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

class TCapturePage : public QWidget {
    Q_OBJECT
public:
    // The fixation hours of the radio buttons rb0h, rb2h, ... rb12h, in this order.
    static constexpr std::array<int, 7> kFixationHours{0, 2, 4, 6, 8, 10, 12};

    explicit TCapturePage(QWidget* parent = nullptr);

    // Shows the newest stored frame stretched to 320 x 225, or nothing for an empty image.
    void ShowLastCaptured(const QImage& frame);

    QWidget* pnlMainCam;
    QWidget* pnlAuxCam;
    QToolButton* spbOD;
    QToolButton* spbOS;
    QToolButton* spbFixation;
    QWidget* pnlFixation;
    std::array<QRadioButton*, 7> rbFixation{}; // rb0h .. rb12h
    QLabel* lblFixLeft;
    QLabel* lblFixRight;
    QLabel* lblFixStatus; // hidden
    QToolButton* spbOKFixation;
    QToolButton* spbCapture;
    QToolButton* spbAutoCapture;
    QToolButton* spbUndo;
    QProgressBar* pgbBufferSize;
    QLabel* imgLastCapturedImage;
    QToolButton* spbCameraSettings;
    QWidget* pnlCamSettings;
    QSlider* trbBrightness;
    QSlider* trbContrast;
    QSlider* trbGain;
    QCheckBox* chkAutoGain;
    QToolButton* spbOkCamSettings;
    QPushButton* btnAvanc1;
};
