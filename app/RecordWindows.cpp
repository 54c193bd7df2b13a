#include "RecordWindows.h"

#include "UBViewExmManager.h"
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
