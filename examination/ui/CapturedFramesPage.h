// The page "Imagens capturadas": the current frame of the capture with its counter and information line.
// Region selection and the full frame navigation are added to this page by the region-selection work.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
struct TFrameInformation;

class TCapturedFramesPage : public QWidget {
    Q_OBJECT
public:
    explicit TCapturedFramesPage(QWidget* parent = nullptr);

    // Shows a frame (or nothing for an empty image) with its counter text and information line.
    void ShowFrame(const QImage& frame, const QString& counter, const TFrameInformation& info);

    QLabel* lblImgActual;
    QLabel* imgActual;
    QLabel* lblInfoId;
    QLabel* lblInfoArea;
    QLabel* lblInfoDimension;
    QLabel* lblInfoPach;
    QLabel* lblInfoFix;
    QPushButton* btnAvanc2;
    QPushButton* btnSaveImg; // hidden
    QToolButton* spbLoadImg; // hidden
};
