#include "RecordWindows.h"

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
