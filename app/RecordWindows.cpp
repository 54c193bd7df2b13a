#include "RecordWindows.h"

#include "Dialogs.h"
#include "UBIniSettings.h"
#include "UBViewExmManager.h"
#include "UFrmCalibracao.h"
#include "UfrmAbout.h"
#include "UfrmCfgCamCap.h"
#include "UfrmDoctorManager.h"
#include "UfrmExaminationManager.h"
#include "UfrmMain.h"
#include "UfrmPatientManager.h"

namespace {

// A child window maximised in the workstation, without a frame when asked.
void ShowMaximised(TfrmMain* main, QWidget* window, bool frameless)
{
    main->AddChildWindow(window);
    QWidget* frame = window->parentWidget();
    if (frameless)
        frame->setWindowFlags(frame->windowFlags() | Qt::FramelessWindowHint);
    frame->showMaximized();
}

} // namespace

void InstallRecordOpeners(TfrmMain& mainWindow, TDataModule1& dataModule)
{
    TfrmMain* main = &mainWindow;
    TDataModule1* module = &dataModule;
    main->SetOpener(TfrmMain::TCommand::Patient,
                    [main, module] { ShowMaximised(main, new TfrmPatientManager(*module, *main), false); });
    main->SetOpener(TfrmMain::TCommand::Doctor,
                    [main, module] { ShowMaximised(main, new TfrmDoctorManager(*module, *main), true); });
    const auto launcher = [main, module] { ShowMaximised(main, new TfrmExaminationManager(*module, *main), false); };
    main->SetOpener(TfrmMain::TCommand::NewExamination, launcher);
    TfrmPatientManager::SetExaminationLauncher(launcher);
    const auto browser = [main, module] { ShowMaximised(main, new TfrmViewExmManager(*module, *main), true); };
    main->SetOpener(TfrmMain::TCommand::ReviewExamination, browser);
    main->SetOpener(TfrmMain::TCommand::ExaminationBrowser, browser);
}

void InstallSystemOpeners(TfrmMain& mainWindow, TDataModule1& dataModule)
{
    TfrmMain* main = &mainWindow;
    TDataModule1* module = &dataModule;
    main->SetOpener(TfrmMain::TCommand::System, [main] {
        if (TfrmCfgCamCap* open = TfrmCfgCamCap::OpenDialog()) {
            open->BringForward();
            return;
        }
        if (!IniSettings) {
            // Start-up could not load the file: there is nothing to show or to write to.
            Dialogs().Error(QStringLiteral("ERRO"), QStringLiteral("As configurações não foram carregadas: o arquivo "
                                                                   "de configuração não pôde ser lido na abertura do "
                                                                   "programa."));
            main->EnableMainMenu();
            return;
        }
        main->AddChildWindow(new TfrmCfgCamCap(*main));
    });
    main->SetOpener(TfrmMain::TCommand::Calibration, [main] {
        auto* window = new TfrmCalibration;
        main->AddChildWindow(window);
        QWidget* frame = window->parentWidget();
        frame->adjustSize();
        frame->setFixedSize(frame->size());
    });
    main->SetOpener(TfrmMain::TCommand::About, [main, module] {
        TfrmAbout about(*main, *module, main);
        about.exec();
    });
}
