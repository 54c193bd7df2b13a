/*
 * Builds the capture page's widgets and layout, all in the constructor, and leaves every behaviour
 * to the page's owner: the widgets are public members and no signal is connected here. Three
 * columns hold the main camera with the capture buttons and buffer bar, the auxiliary camera with
 * eye, fixation, instructions and camera settings, and the newest captured frame. A bottom row
 * carries the fixation status and the advance button. The fixation and camera-settings panels
 * start hidden, and the quality sliders and the advance button start disabled; ShowLastCaptured is
 * the one method that changes the page afterwards.
 */
#include "CapturePage.h"

#include "UBVideoGrabber.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename T>
T* Named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// Every tool button of the page shows its text only; the object name is read as Latin-1, while
// caption and hint may hold accented letters.
QToolButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* button = Named(new QToolButton(parent), QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// Makes a filled panel for one camera with its caption in the top-left corner; the main camera's
// 640 x 480 gives a 640 x 500 panel, the auxiliary one's 320 x 240 a 320 x 260 panel.
QWidget* CameraPanel(QWidget* parent, const char* name, const QString& caption, QSize picture)
{
    auto* panel = Named(new QWidget(parent), QLatin1String(name));
    // The grabber places its picture 20 pixels down, below the caption.
    panel->setFixedSize(picture.width(), picture.height() + 20);
    panel->setAutoFillBackground(true);
    auto* label = new QLabel(caption, panel);
    label->move(2, 2);
    return panel;
}

// The quality the slider adjusts travels with it as a dynamic property under the grabber's tag, so
// code holding only the slider can read it; the slider starts disabled.
QSlider* QualitySlider(QWidget* parent, const char* name, int property)
{
    auto* slider = Named(new QSlider(Qt::Horizontal, parent), QLatin1String(name));
    slider->setProperty(TVGrabber::kQualityTag, property);
    slider->setEnabled(false);
    return slider;
}

} // namespace

TCapturePage::TCapturePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsCapture"));
    pnlMainCam = CameraPanel(this, "pnlMainCam", QStringLiteral("Principal"), QSize(640, 480));
    pnlAuxCam = CameraPanel(this, "pnlAuxCam", QStringLiteral("Auxiliar"), QSize(320, 240));

    // Eye and fixation.
    spbOD = Button(this, "spbOD", QStringLiteral("OD"));
    spbOS = Button(this, "spbOS", QStringLiteral("OS"));
    // A button group is exclusive by default, so checking OS unchecks OD and the two are never
    // checked together.
    auto* eyes = new QButtonGroup(this);
    for (QToolButton* eye : {spbOD, spbOS}) {
        eye->setCheckable(true);
        eyes->addButton(eye);
    }
    spbOD->setChecked(true);
    spbFixation = Button(this, "spbFixation", QStringLiteral("Fixação"));
    pnlFixation = Named(new QWidget(this), QStringLiteral("pnlFixation"));
    pnlFixation->setVisible(false);
    auto* clock = new QGridLayout(pnlFixation);
    // The buttons sit on a clock face: 12h at the top, 6h at the bottom, 0h in the centre.
    const std::array<QPoint, 7> places{QPoint(2, 2), QPoint(1, 3), QPoint(3, 3), QPoint(4, 2),
                                       QPoint(3, 1), QPoint(1, 1), QPoint(0, 2)};
    // Radio buttons with one parent are already exclusive; the explicit group keeps the hours
    // exclusive as one set inside the grid panel.
    auto* hours = new QButtonGroup(this);
    // The hour at index i goes to grid row places[i].x() and column places[i].y(): 2h, for
    // example, lands at row 1, column 3, above and to the right of 0h at row 2, column 2.
    for (std::size_t i = 0; i < kFixationHours.size(); ++i) {
        const QString name = QStringLiteral("rb%1h").arg(kFixationHours[i]);
        rbFixation[i] = Named(new QRadioButton(QStringLiteral("%1h").arg(kFixationHours[i]), pnlFixation), name);
        hours->addButton(rbFixation[i]);
        clock->addWidget(rbFixation[i], places[i].x(), places[i].y());
    }
    // The centre, 0h, starts chosen, which matches the hidden status label's initial "0h".
    rbFixation[0]->setChecked(true);
    lblFixLeft = Named(new QLabel(QStringLiteral("Temporal"), pnlFixation), QStringLiteral("lblFixLeft"));
    lblFixRight = Named(new QLabel(QStringLiteral("Nasal"), pnlFixation), QStringLiteral("lblFixRight"));
    // Temporal and Nasal flank the centre on row 2, outside the columns of 10h/8h and 2h/4h.
    clock->addWidget(lblFixLeft, 2, 0);
    clock->addWidget(lblFixRight, 2, 4);
    spbOKFixation = Button(pnlFixation, "spbOKFixation", QStringLiteral("OK"));
    // OK takes the bottom-right corner, on the row of 6h.
    clock->addWidget(spbOKFixation, 4, 4);
    lblFixStatus = Named(new QLabel(QStringLiteral("0h"), this), QStringLiteral("lblFixStatus"));
    lblFixStatus->setVisible(false);

    // Capture.
    spbCapture = Button(this, "spbCapture", QStringLiteral("Captura"), QStringLiteral("Capturar imagem"));
    spbAutoCapture =
        Button(this, "spbAutoCapture", QStringLiteral("Sequencial"), QStringLiteral("Iniciar captura sequencial"));
    spbUndo = Button(this, "spbUndo", QStringLiteral("Reiniciar captura"), QStringLiteral("Reiniciar captura"));
    pgbBufferSize = Named(new QProgressBar(this), QStringLiteral("pgbBufferSize"));
    // The range ends at 300, the count the instructions give for a sequential capture, so a full
    // buffer reads "300 de 300".
    pgbBufferSize->setRange(0, 300);
    pgbBufferSize->setValue(0);
    // "12 de 300": the frames held and the most the capture takes.
    pgbBufferSize->setFormat(QStringLiteral("%v de %m"));
    pgbBufferSize->setTextVisible(true);
    imgLastCapturedImage = Named(new QLabel(this), QStringLiteral("imgLastCapturedImage"));
    // This fixed 320 x 225 is the size ShowLastCaptured scales every frame to.
    imgLastCapturedImage->setFixedSize(320, 225);
    imgLastCapturedImage->setFrameShape(QFrame::Box);
    // The text is written with CR LF breaks, which are turned into plain newlines before the label
    // gets it.
    auto* instructions = new QLabel(
        QStringLiteral("Mova o joystick para ajustar o foco, ou o rotacione para\r\najustar a altura.\r\n\r\nQuando "
                       "obtiver uma imagem razoavelmente nítida, clique\r\nno botão \"Sequencial\" para capturar "
                       "continuamente\r\n300 imagens, ou no botão \"Captura\" para capturar\r\numa única imagem.")
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
        this);
    instructions->setObjectName(QStringLiteral("lblInstructions"));

    // Camera adjustments.
    spbCameraSettings = Button(this, "spbCameraSettings", QStringLiteral("Configurações da câmera"),
                               QStringLiteral("Configurar câmera"));
    pnlCamSettings = Named(new QWidget(this), QStringLiteral("pnlCamSettings"));
    pnlCamSettings->setVisible(false);
    // Each slider carries its own quality value from the vq constants as its tag property.
    trbBrightness = QualitySlider(pnlCamSettings, "trbBrightness", vqBrightness);
    trbContrast = QualitySlider(pnlCamSettings, "trbContrast", vqContrast);
    trbGain = QualitySlider(pnlCamSettings, "trbGain", vqGain);
    chkAutoGain = Named(new QCheckBox(QStringLiteral("auto"), pnlCamSettings), QStringLiteral("chkAutoGain"));
    spbOkCamSettings = Button(pnlCamSettings, "spbOkCamSettings", QStringLiteral("OK"));
    auto* adjustments = new QGridLayout(pnlCamSettings);
    adjustments->addWidget(new QLabel(QStringLiteral("Brilho"), pnlCamSettings), 0, 0);
    adjustments->addWidget(trbBrightness, 0, 1);
    adjustments->addWidget(new QLabel(QStringLiteral("Contraste"), pnlCamSettings), 1, 0);
    adjustments->addWidget(trbContrast, 1, 1);
    adjustments->addWidget(new QLabel(QStringLiteral("Ganho"), pnlCamSettings), 2, 0);
    adjustments->addWidget(trbGain, 2, 1);
    adjustments->addWidget(chkAutoGain, 2, 2);
    adjustments->addWidget(spbOkCamSettings, 3, 2);

    // The advance button starts disabled, and nothing in this file enables it.
    btnAvanc1 = Named(new QPushButton(QStringLiteral("Avançar"), this), QStringLiteral("btnAvanc1"));
    btnAvanc1->setEnabled(false);

    // Layouts are built bottom-up; only the outermost gets the page as parent, and the inner ones
    // are taken over when added to it.
    auto* eyeRow = new QHBoxLayout;
    eyeRow->addWidget(spbOD);
    eyeRow->addWidget(spbOS);
    eyeRow->addWidget(spbFixation);
    eyeRow->addStretch();
    auto* captureRow = new QHBoxLayout;
    captureRow->addWidget(spbCapture);
    captureRow->addWidget(spbAutoCapture);
    captureRow->addWidget(spbUndo);
    captureRow->addWidget(spbCameraSettings);
    auto* side = new QVBoxLayout;
    side->addWidget(pnlAuxCam);
    side->addLayout(eyeRow);
    side->addWidget(pnlFixation);
    side->addWidget(instructions);
    side->addWidget(pnlCamSettings);
    side->addStretch();
    auto* last = new QVBoxLayout;
    last->addWidget(new QLabel(QStringLiteral("Última Captura"), this));
    last->addWidget(imgLastCapturedImage);
    last->addStretch();
    auto* main = new QVBoxLayout;
    main->addWidget(pnlMainCam);
    main->addLayout(captureRow);
    main->addWidget(pgbBufferSize);
    main->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(main);
    columns->addLayout(side);
    columns->addLayout(last);
    auto* page = new QVBoxLayout(this);
    // Stretch factor 1 gives the columns all spare height, so the bottom row keeps its natural
    // size.
    page->addLayout(columns, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(lblFixStatus);
    bottom->addWidget(btnAvanc1);
    page->addLayout(bottom);
}

void TCapturePage::ShowLastCaptured(const QImage& frame)
{
    // A null frame clears the label instead of scaling an empty image.
    if (frame.isNull()) {
        imgLastCapturedImage->clear();
        return;
    }
    // scaled with its default mode ignores the aspect ratio, so a 640 x 480 frame is squeezed to
    // 320 x 225 rather than letterboxed.
    imgLastCapturedImage->setPixmap(QPixmap::fromImage(frame.scaled(320, 225)));
}
