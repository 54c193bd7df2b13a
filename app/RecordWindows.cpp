/*
 * Wires the main window's commands to the windows they open. Each opener is wrapped by Checked, so
 * the session's rights are asked when the command runs, not when it was wired. The record commands
 * open the patient and doctor registers, the examination launcher and the browser, maximised as
 * child windows. The system commands open the configuration, calibration, users, audit and About
 * windows. The main window locks its menu before some commands, and those openers give it back on
 * the paths where nothing opens. After a connected start-up, OfferRecoveredExamination offers the
 * first examination that recovery left pending.
 */
#include "RecordWindows.h"

#include "CommandRights.h"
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

#include <functional>
#include <optional>

namespace {

// A child window maximised in the workstation, without a frame when asked.
void ShowMaximised(TfrmMain* main, QWidget* window, bool frameless)
{
    // AddChildWindow puts the window in a frame, its parentWidget, and the flags and maximising
    // act on that frame. Changing window flags hides a widget, so showMaximized has to come after
    // them.
    main->AddChildWindow(window);
    QWidget* frame = window->parentWidget();
    if (frameless)
        frame->setWindowFlags(frame->windowFlags() | Qt::FramelessWindowHint);
    frame->showMaximized();
}

// The opener of a command that first asks whether the session may: a refusal is said plainly and nothing opens,
// whether the command came from the menu, a button, a shortcut or a direct call. menuLocked: the main window locked
// its menu for this command before calling it, so a refusal gives it back.
std::function<void()> Checked(TfrmMain* main, TDataModule1* module, std::optional<TRight> right, const QString& what,
                              bool menuLocked, std::function<void()> open)
{
    // Everything is captured by value, the pointers included, so the opener outlives this call.
    // The right is looked up on each run, so after a hand-over to another account the opener
    // allows what the new user may do. An empty refusal text means the command may open.
    return [=] {
        if (const QString refusal = CommandRights::Refusal(module->User, right, what); !refusal.isEmpty()) {
            Dialogs().Warning(CommandRights::kCaption, refusal);
            if (menuLocked)
                main->EnableMainMenu();
            return;
        }
        open();
    };
}

} // namespace

void OfferRecoveredExamination(TfrmMain& mainWindow, TDataModule1& dataModule)
{
    // Only the first entry of the pending list is read and offered.
    const QStringList pending = ExamRecovery::Pending(DataRoot::Path());
    if (pending.isEmpty())
        return;
    try {
        const TRecoveredExam recovered = ExamRecovery::Read(pending.first());
        const TPatientHeader patient = ReadPatientHeader(dataModule, recovered.PatientId);
        // The three-string arg fills %1 to %3, and the following arg(size) fills %4. Eye 1 reads
        // "OS" and any other value "OD". A patient whose header is not found is named "paciente
        // <id>", for example "paciente 42".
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
        // The frames wait for StartedUp. The connection is single-shot, with the window as its
        // context, so the frames are restored once and the connection goes away with the window.
        // recovered is copied into the lambda because the local ends with this block.
        QObject::connect(window, &TfrmExamination::StartedUp, window,
                         [window, recovered] { window->RestoreRecovered(recovered); }, Qt::SingleShotConnection);
    } catch (const std::exception& error) {
        // A failure in reading the kept file or the patient's header lands here and opens nothing.
        Dialogs().Error(QStringLiteral("ERRO"), QString::fromUtf8(error.what()));
    }
}

void InstallRecordOpeners(TfrmMain& mainWindow, TDataModule1& dataModule)
{
    TfrmMain* main = &mainWindow;
    TDataModule1* module = &dataModule;
    // main and module are kept as raw pointers inside every opener, so both must outlive the main
    // window's commands.
    main->SetOpener(TfrmMain::TCommand::Patient,
                    Checked(main, module, TRight::Register, QStringLiteral("o cadastro de pacientes"), true,
                            [main, module] { ShowMaximised(main, new TfrmPatientManager(*module, *main), false); }));
    main->SetOpener(TfrmMain::TCommand::Doctor,
                    Checked(main, module, TRight::Register, QStringLiteral("o cadastro de médicos"), true,
                            [main, module] { ShowMaximised(main, new TfrmDoctorManager(*module, *main), true); }));
    // The launcher and the browser are each shared by two openers, which differ only in whether
    // the menu was locked before the call.
    const auto launcher = [main, module] { ShowMaximised(main, new TfrmExaminationManager(*module, *main), false); };
    const QString newExamination = QStringLiteral("um novo exame");
    main->SetOpener(TfrmMain::TCommand::NewExamination,
                    Checked(main, module, TRight::Capture, newExamination, true, launcher));
    // The register's own "Novo Exame": the register keeps the menu locked while it is open.
    TfrmPatientManager::SetExaminationLauncher(
        Checked(main, module, TRight::Capture, newExamination, false, launcher));
    const auto browser = [main, module] { ShowMaximised(main, new TfrmViewExmManager(*module, *main), true); };
    const QString stored = QStringLiteral("os exames gravados");
    main->SetOpener(TfrmMain::TCommand::ReviewExamination,
                    Checked(main, module, TRight::Capture, stored, true, browser));
    // Recovery is offered only when StartupFinished reports a connected start.
    QObject::connect(main, &TfrmMain::StartupFinished, main, [main, module](bool connected) {
        if (connected)
            OfferRecoveredExamination(*main, *module);
    });
    main->SetOpener(TfrmMain::TCommand::ExaminationBrowser,
                    Checked(main, module, TRight::Capture, stored, false, browser));
}

void InstallSystemOpeners(TfrmMain& mainWindow, TDataModule1& dataModule)
{
    TfrmMain* main = &mainWindow;
    TDataModule1* module = &dataModule;
    main->SetOpener(TfrmMain::TCommand::System, Checked(main, module, TRight::Administer,
                                                        QStringLiteral("a configuração"), true, [main] {
        // An open configuration dialog is brought forward instead of a second one being built.
        if (TfrmCfgCamCap* open = TfrmCfgCamCap::OpenDialog()) {
            open->BringForward();
            return;
        }
        // This opener's menu was locked (true above), so this path gives it back itself.
        if (!IniSettings) {
            // Start-up could not load the file: there is nothing to show or to write to.
            Dialogs().Error(QStringLiteral("ERRO"), QStringLiteral("As configurações não foram carregadas: o arquivo "
                                                                   "de configuração não pôde ser lido na abertura do "
                                                                   "programa."));
            main->EnableMainMenu();
            return;
        }
        auto* window = new TfrmCfgCamCap(*main);
        // ValuesSaved is forwarded to the main window's SettingsSaved, so the main window hears of
        // each save.
        QObject::connect(window, &TfrmCfgCamCap::ValuesSaved, main, &TfrmMain::SettingsSaved);
        main->AddChildWindow(window);
        PlaceCentred(window, TfrmCfgCamCap::kUsefulSize);
    }));
    main->SetOpener(TfrmMain::TCommand::Calibration, Checked(main, module, TRight::Administer,
                                                             QStringLiteral("a calibração"), false, [main] {
        auto* window = new TfrmCalibration;
        main->AddChildWindow(window);
        // The calibration frame is sized to its contents once and then fixed, so it cannot be
        // resized.
        QWidget* frame = window->parentWidget();
        frame->adjustSize();
        frame->setFixedSize(frame->size());
    }));
    main->SetOpener(TfrmMain::TCommand::Users, Checked(main, module, TRight::Administer,
                                                       QStringLiteral("as contas de usuários"), false, [main, module] {
        // A second Users command while frmUsers is open does nothing. Its menu was not locked
        // (false above), so there is nothing to give back.
        if (main->IsFormOpen(QStringLiteral("frmUsers")))
            return;
        // The same right is asked again just before the window is built, inside the opener itself.
        RequireRight(module->User, TRight::Administer);
        auto* window = new TfrmUsers(*module);
        main->AddChildWindow(window);
        PlaceCentred(window, QSize(TfrmUsers::kUsefulWidth, TfrmUsers::kUsefulHeight));
    }));
    main->SetOpener(TfrmMain::TCommand::Audit, Checked(main, module, TRight::Administer,
                                                       QStringLiteral("a auditoria"), true, [main, module] {
        // Refused to a role that may not administer: the menu comes back at once.
        if (!TfrmAuditoria::Open(*main, *module))
            main->EnableMainMenu();
    }));
    main->SetOpener(TfrmMain::TCommand::About,
                    Checked(main, module, std::nullopt, QStringLiteral("as informações do sistema"), true,
                            [main, module] {
                                // The About box lives on this stack and is destroyed when exec
                                // returns.
                                TfrmAbout about(*main, *module, main);
                                about.exec();
                            }));
}
