// polycyte-camera-preview: shows the two cameras as the settings beside the program choose them (CAMERA/
// source and the channels), in the sizes and places of the capture page, without the database or the
// instrument. For checking a camera set-up, or watching the synthetic endothelium.
#include "Dialogs.h"
#include "MessageBoxDialogs.h"
#include "PolycyteApplication.h"
#include "PolycyteError.h"
#include "QtTranslations.h"
#include "UBIniSettings.h"
#include "UBVideoGrabber_Espec_C.h"
#include "UBVideoGrabber_Espec_L.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

// A panel with its caption on top, where a grabber's picture goes from 20 pixels down.
QWidget* CameraPanel(const QString& name, const QString& caption, QSize picture, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setFixedSize(picture.width(), picture.height() + 20);
    auto* label = new QLabel(caption, panel);
    label->setGeometry(0, 0, picture.width(), 20);
    return panel;
}

} // namespace

int main(int argc, char** argv)
{
    bool mirrorMain = false, mirrorAuxH = false, mirrorAuxV = false;
    QString snapshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc)
            snapshot = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--mirror-main") == 0)
            mirrorMain = true;
        else if (std::strcmp(argv[i], "--mirror-aux-h") == 0)
            mirrorAuxH = true;
        else if (std::strcmp(argv[i], "--mirror-aux-v") == 0)
            mirrorAuxV = true;
        else if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "uso: polycyte-camera-preview [--mirror-main] [--mirror-aux-h] [--mirror-aux-v] "
                                 "[--snapshot ARQUIVO.png]\n");
            return 2;
        }
    }
    // A snapshot needs no screen: without one (and without a platform chosen) it is drawn offscreen.
    if (!snapshot.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TPolycyteApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Polycyte"));
    QtTranslations::InstallForProgram("polycyte-camera-preview");
    try {
        IniSettings = std::make_unique<TBIniSettings>();
        // The grabbers read their channels as they start; one that is missing or not a number stops here, by
        // name, instead of escaping from a constructor.
        IniSettings->GetMainCamChannel();
        IniSettings->GetAuxCamChannel();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "polycyte-camera-preview: %s\n", error.what());
        return 1;
    }
    // A snapshot is taken where nobody could close a message box: its messages go to standard error.
    if (snapshot.isEmpty())
        InstallDialogs(std::make_unique<TMessageBoxDialogs>());
    else
        InstallDialogs(std::make_unique<TConsoleDialogs>());

    QWidget window;
    window.setWindowTitle(QStringLiteral("Polycyte - câmeras (%1)").arg(CameraSourceSetting()));
    auto* layout = new QHBoxLayout(&window);
    QWidget* mainPanel = CameraPanel(QStringLiteral("pnlMainCam"), QStringLiteral("Principal"), {640, 480}, &window);
    auto* side = new QVBoxLayout;
    QWidget* auxPanel = CameraPanel(QStringLiteral("pnlAuxCam"), QStringLiteral("Auxiliar"), {320, 240}, &window);
    side->addWidget(auxPanel);
    side->addStretch();
    layout->addWidget(mainPanel);
    layout->addLayout(side);
    window.show();

    TVGrabber_Espec_C mainGrabber(mainPanel, 640, 480, 20, 0, 100, mirrorMain, false);
    TVGrabber_Espec_L auxGrabber(auxPanel, 320, 240, 20, 0, 100, mirrorAuxH, mirrorAuxV);
    // Without a screen (a set-up check over ssh): two seconds of pictures, then the window into a file.
    if (!snapshot.isEmpty())
        QTimer::singleShot(2000, &window, [&window, snapshot] {
            const bool saved = window.grab().save(snapshot);
            std::fprintf(stderr, saved ? "%s\n" : "polycyte-camera-preview: não foi possível gravar %s\n",
                         qPrintable(snapshot));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    const int result = app.exec();
    mainGrabber.Stop();
    auxGrabber.Stop();
    return result;
}
