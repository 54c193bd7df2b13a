// The workstation: the main window over the data module, with message boxes as the dialogs service.
#include "MessageBoxDialogs.h"
#include "PolycyteApplication.h"
#include "RecordWindows.h"
#include "UfrmDataModule.h"
#include "UfrmMain.h"

int main(int argc, char** argv)
{
    TPolycyteApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Polycyte"));
    InstallDialogs(std::make_unique<TMessageBoxDialogs>());

    // The data module outlives the window, so the connection closes (and commits) after the last window.
    TDataModule1 dataModule;
    TfrmMain window(dataModule);
    InstallRecordOpeners(window, dataModule);
    window.showMaximized();
    return app.exec();
}
