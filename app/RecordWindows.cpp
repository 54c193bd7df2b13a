#include "RecordWindows.h"

#include "Dialogs.h"
#include "UBIniSettings.h"
#include "UFrmCalibracao.h"
#include "UfrmAbout.h"
#include "UfrmCfgCamCap.h"
#include "UfrmDoctorManager.h"
#include "UfrmMain.h"
#include "UfrmPatientManager.h"

void InstallRecordOpeners(TfrmMain& mainWindow, TDataModule1& dataModule)
{
    TfrmMain* main = &mainWindow;
    TDataModule1* module = &dataModule;
    main->SetOpener(TfrmMain::TCommand::Patient, [main, module] {
        auto* window = new TfrmPatientManager(*module, *main);
        main->AddChildWindow(window);
        window->parentWidget()->showMaximized();
    });
    main->SetOpener(TfrmMain::TCommand::Doctor, [main, module] {
        auto* window = new TfrmDoctorManager(*module, *main);
        main->AddChildWindow(window);
        QWidget* frame = window->parentWidget();
        frame->setWindowFlags(frame->windowFlags() | Qt::FramelessWindowHint);
        frame->showMaximized();
    });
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
