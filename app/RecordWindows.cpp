#include "RecordWindows.h"

#include "DataRoot.h"
#include "Dialogs.h"
#include "ExamRecovery.h"
#include "ExaminationWindows.h"
#include "PatientHeader.h"
#include "UBIniSettings.h"
#include "UBViewExmManager.h"
#include "UFrmCalibracao.h"
#include "UfrmAbout.h"
#include "UfrmAuditoria.h"
#include "UfrmCfgCamCap.h"
#include "UfrmDataModule.h"
#include "UfrmDoctorManager.h"
#include "UfrmExame.h"
#include "UfrmExaminationManager.h"
#include "UfrmMain.h"
#include "UfrmPatientManager.h"
#include "UfrmUsers.h"
#include "WindowLook.h"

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

void OfferRecoveredExamination(TfrmMain& mainWindow, TDataModule1& dataModule)
{
    const QStringList pending = ExamRecovery::Pending(DataRoot::Path());
    if (pending.isEmpty())
        return;
    try {
        const TRecoveredExam recovered = ExamRecovery::Read(pending.first());
        const TPatientHeader patient = ReadPatientHeader(dataModule, recovered.PatientId);
        const QString question =
            QStringLiteral("Recuperar exame não salvo?\n\nO programa foi encerrado pelo sistema em %1 com um exame "
                           "não salvo de %2 (olho %3, %4 imagem(ns)). \"Não\" o mantém guardado para depois.")
                .arg(recovered.WrittenAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                     patient.Found ? patient.Name : QStringLiteral("paciente %1").arg(recovered.PatientId),
                     recovered.Eye == 1 ? QStringLiteral("OS") : QStringLiteral("OD"))
                .arg(recovered.Frames.size());
        if (!Dialogs().Question(QStringLiteral("Aviso"), question))
            return;
        // A new examination window of its patient and doctor; the frames go in once it has started.
        TfrmExamination* window = ExaminationWindows::Open(
            mainWindow, dataModule, recovered.DoctorId, recovered.DoctorName, recovered.DoctorCRM,
            recovered.PatientId, mainWindow.AuxCamFlipHorizontal(), mainWindow.AuxCamFlipVertical(),
            mainWindow.MainCamFlipHorizontal(), 0, TExame());
        if (!window)
            return; // the refusal was shown; the frames stay kept for a user who may capture
        QObject::connect(window, &TfrmExamination::StartedUp, window,
                         [window, recovered] { window->RestoreRecovered(recovered); }, Qt::SingleShotConnection);
    } catch (const std::exception& error) {
        Dialogs().Error(QStringLiteral("ERRO"), QString::fromUtf8(error.what()));
    }
}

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
    QObject::connect(main, &TfrmMain::StartupFinished, main, [main, module](bool connected) {
        if (connected)
            OfferRecoveredExamination(*main, *module);
    });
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
        auto* window = new TfrmCfgCamCap(*main);
        QObject::connect(window, &TfrmCfgCamCap::ValuesSaved, main, &TfrmMain::SettingsSaved);
        main->AddChildWindow(window);
        PlaceCentred(window, TfrmCfgCamCap::kUsefulSize);
    });
    main->SetOpener(TfrmMain::TCommand::Calibration, [main] {
        auto* window = new TfrmCalibration;
        main->AddChildWindow(window);
        QWidget* frame = window->parentWidget();
        frame->adjustSize();
        frame->setFixedSize(frame->size());
    });
    main->SetOpener(TfrmMain::TCommand::Users, [main, module] {
        if (main->IsFormOpen(QStringLiteral("frmUsers")))
            return;
        RequireRight(module->User, TRight::Administer);
        auto* window = new TfrmUsers(*module);
        main->AddChildWindow(window);
        PlaceCentred(window, QSize(TfrmUsers::kUsefulWidth, TfrmUsers::kUsefulHeight));
    });
    main->SetOpener(TfrmMain::TCommand::Audit, [main, module] {
        // Refused to a role that may not administer: the menu comes back at once.
        if (!TfrmAuditoria::Open(*main, *module))
            main->EnableMainMenu();
    });
    main->SetOpener(TfrmMain::TCommand::About, [main, module] {
        TfrmAbout about(*main, *module, main);
        about.exec();
    });
}
