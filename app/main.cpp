// The workstation: the main window over the data module, with message boxes as the dialogs service.
#include "MessageBoxDialogs.h"
#include "PolycyteApplication.h"
#include "ProgramIcon.h"
#include "QtTranslations.h"
#include "RecordWindows.h"
#include "TerminationSignals.h"
#include "UfrmDataModule.h"
#include "UfrmMain.h"

int main(int argc, char** argv)
{
    TPolycyteApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Polycyte"));
    QApplication::setWindowIcon(ProgramIcon());
    // Qt's own buttons and dialogs (Cancelar, Salvar, the print preview) speak the operator's language.
    QtTranslations::InstallForProgram("polycyte");
    InstallDialogs(std::make_unique<TMessageBoxDialogs>());

    // The data module outlives the window, so the connection closes (and commits) after the last window.
    TDataModule1 dataModule;
    TfrmMain window(dataModule);
    InstallRecordOpeners(window, dataModule);
    InstallSystemOpeners(window, dataModule);
    // A logout, a system shutdown or Ctrl+C closes the program in order, as "&Sair" does.
    TTerminationSignals terminations;
    // A message box open at that moment runs an event loop of its own; exit() ends that one too.
    QObject::connect(&terminations, &TTerminationSignals::Requested, &window, [&window] {
        window.CloseForTermination();
        QCoreApplication::exit(0);
    });
    window.showMaximized();
    return app.exec();
}
