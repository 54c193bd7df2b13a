#include "UfrmMain.h"
#include "ServerAccounts.h"
#include "SessionGate.h"

#include "ActionAudit.h"
#include "CommandRights.h"
#include "ConnectionPrompt.h"
#include "DatabaseCreator.h"
#include "DesktopServices.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "FirstStart.h"
#include "HelpDocument.h"
#include "HelpWindow.h"
#include "InstrumentPort.h"
#include "InstrumentPrompt.h"
#include "PolycyteError.h"
#include "ProgramFolder.h"
#include "SchemaUpgrade.h"
#include "StatusLine.h"
#include "TerminationSignals.h"
#include "UBIniSettings.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "WindowLook.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

const QString kFontFamily = QStringLiteral("Lucida Sans Unicode");
const QString kInformationCaption = QStringLiteral("Polycyte");
const QString kInstrumentCaption = QStringLiteral("Instrumento");

int Index(TfrmMain::TCommand command) { return static_cast<int>(command); }

// The commands that DisableMainMenu and EnableMainMenu switch, with "&Sair".
constexpr TfrmMain::TCommand kMenuCommands[] = {
    TfrmMain::TCommand::Doctor,         TfrmMain::TCommand::Patient,
    TfrmMain::TCommand::NewExamination, TfrmMain::TCommand::ReviewExamination,
    TfrmMain::TCommand::System,         TfrmMain::TCommand::About,
    TfrmMain::TCommand::Users,          TfrmMain::TCommand::Audit};

QFont PixelFont(int pixels)
{
    QFont font(kFontFamily);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TfrmMain::TfrmMain(TDataModule1& dataModule, QString settingsFile)
    : FDataModule(dataModule), FSettingsFile(settingsFile.isEmpty() ? DefaultSettingsFile() : std::move(settingsFile))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Polycyte"));
    ApplyLook();
    BuildMenus();

    FMdiArea = new QMdiArea(this);
    FMdiArea->setObjectName(QStringLiteral("mdiArea"));
    FMdiArea->setBackground(kWindowBackground);
    setCentralWidget(FMdiArea);
    QWidget* home = BuildHomePanel();
    home->setParent(FMdiArea->viewport());
    home->move(24, 24);
    home->adjustSize();
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    FDatabaseState = new QLabel(this);
    FDatabaseState->setObjectName(QStringLiteral("lblDatabaseState"));
    statusBar()->addPermanentWidget(FDatabaseState);
    FSessionUser = new QLabel(this);
    FSessionUser->setObjectName(QStringLiteral("lblSessionUser"));
    statusBar()->addPermanentWidget(FSessionUser);
    // The instrument is never asked while an examination window holds its link.
    FStatusLine = new TStatusLine(
        *statusBar(), *FDatabaseState, [this] { return IsFormOpen(kExaminationWindowName); }, this);
    EnableMainMenu();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::ApplyLook() { ApplyWindowLook(this); }

void TfrmMain::BuildMenus()
{
    struct TItem {
        const char* objectName;
        const char* caption;
        const char* shortcut;
        const char* hint;
        bool visible;
    };
    const auto add = [this](QMenu* menu, const TItem& item) {
        QAction* action = menu->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QString::fromUtf8(item.objectName));
        if (item.shortcut)
            action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
        if (item.hint)
            action->setStatusTip(QString::fromUtf8(item.hint));
        action->setVisible(item.visible);
        return action;
    };
    const auto command = [this, &add](QMenu* menu, TCommand which, const TItem& item) {
        QAction* action = add(menu, item);
        FActions[Index(which)] = action;
        connect(action, &QAction::triggered, this, Guarded([this, which] { RunCommand(which); }));
        // A hidden item's shortcut would be dead with it: the window keeps it (a text field with the focus keeps
        // its own Ctrl+C, as it claims the key first).
        if (!item.visible && item.shortcut) {
            action->setShortcut(QKeySequence()); // one owner of the key, or neither would take it
            auto* shortcut = new QShortcut(QKeySequence(QString::fromUtf8(item.shortcut)), this);
            shortcut->setEnabled(false);
            FShortcuts[Index(which)] = shortcut;
            connect(shortcut, &QShortcut::activated, this, Guarded([this, which] { RunCommand(which); }));
        }
    };

    QMenu* manager = menuBar()->addMenu(QStringLiteral("&Gerenciador"));
    command(manager, TCommand::Doctor,
            {"mnuMedico", "&Médico", "Ctrl+M", "Acessa opções de gerenciamento de médico(s)", true});
    command(manager, TCommand::Patient, {"mnuPaciente", "Pacien&te", "Ctrl+T", nullptr, true});
    command(manager, TCommand::ExaminationBrowser, {"mnuExame", "&Exame", "Ctrl+E", nullptr, false});
    manager->addSeparator();
    FTrocarUsuario = add(manager, {"mnuTrocarUsuario", "&Trocar usuário", nullptr, nullptr, false});
    connect(FTrocarUsuario, &QAction::triggered, this, Guarded([this] { SwitchUser(); }));
    FSair = add(manager, {"mnuSair", "&Sair", "Ctrl+S", nullptr, true});
    connect(FSair, &QAction::triggered, this, Guarded([this] { SairClick(); }));

    QMenu* exam = menuBar()->addMenu(QStringLiteral("&Exame"));
    command(exam, TCommand::NewExamination, {"mnuNovoExame", "Novo Exame", "Ctrl+N", "Inicia um novo exame", true});
    command(exam, TCommand::ReviewExamination, {"mnuReverExame", "&Rever Exame", "Ctrl+R", nullptr, true});
    add(exam, {"mnuBackup", "&Backup", "Ctrl+B", nullptr, false}); // does nothing

    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Configurações"));
    command(settings, TCommand::System, {"mnuSistema", "S&istema", "Ctrl+I", nullptr, true});
    command(settings, TCommand::Calibration, {"mnuCalibracao", "&Calibração", "Ctrl+C", nullptr, false});
    FInstrument = add(settings, {"mnuInstrumento", "I&nstrumento e câmeras", nullptr,
                                 "Porta serial do microscópio, canais das câmeras ou modo de demonstração", true});
    connect(FInstrument, &QAction::triggered, this, Guarded([this] {
                if (const QString refusal = CommandRights::Refusal(FDataModule.User, TRight::Administer,
                                                                   QStringLiteral("o instrumento e as câmeras"));
                    !refusal.isEmpty()) {
                    Dialogs().Warning(CommandRights::kCaption, refusal);
                    return;
                }
                if (IsFormOpen(kExaminationWindowName)) {
                    Dialogs().Information(kInformationCaption, QStringLiteral("Fechar tela de Exame que está ativa"));
                    return;
                }
                ChooseInstrument(QString());
            }));
    FConnection = add(settings, {"mnuConexao", "Conexão com o &banco de dados", nullptr,
                                 "Servidor, arquivo e usuário do banco de dados, quando ele não pôde ser aberto", true});
    connect(FConnection, &QAction::triggered, this, Guarded([this] { ChooseConnection(); }));
    command(settings, TCommand::Users,
            {"mnuUsuarios", "&Usuários", nullptr, "Contas de operadores, médicos e administradores", true});
    command(settings, TCommand::Audit,
            {"actAuditoria", "&Auditoria", nullptr, "Quem fez o quê com os dados dos pacientes", true});

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Ajuda"));
    command(help, TCommand::About, {"mnuSobre", "&Sobre", nullptr, nullptr, true});
    QAction* helpFile = add(help, {"mnuAjuda", "Ajuda do Polycyte", nullptr, nullptr, true});
    connect(helpFile, &QAction::triggered, this, Guarded([this] { AjudaClick(); }));
}

QWidget* TfrmMain::BuildHomePanel()
{
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("pnlHome"));
    auto* layout = new QVBoxLayout(home);

    const auto groupLabel = [](const QString& caption) {
        auto* label = new QLabel(caption);
        label->setFont(PixelFont(27));
        label->setStyleSheet(QStringLiteral("color: navy;"));
        return label;
    };
    const auto commandButton = [this](const char* name, const QString& caption, TCommand command) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromUtf8(name));
        button->setText(caption);
        button->setFont(PixelFont(16));
        button->setFocusPolicy(Qt::NoFocus); // like the menu, it never takes the keyboard from the window
        button->setMinimumSize(180, 56);
        connect(button, &QToolButton::clicked, this, Guarded([this, command] { RunCommand(command); }));
        return button;
    };

    auto* records = new QHBoxLayout;
    records->addWidget(commandButton("SpeedButton1", QStringLiteral("Médicos"), TCommand::Doctor));
    records->addWidget(commandButton("SpeedButton2", QStringLiteral("Pacientes"), TCommand::Patient));
    auto* exams = new QHBoxLayout;
    exams->addWidget(commandButton("SpeedButton3", QStringLiteral("Novo Exame"), TCommand::NewExamination));
    exams->addWidget(commandButton("SpeedButton4", QStringLiteral("Rever Exame"), TCommand::ReviewExamination));

    layout->addWidget(groupLabel(QStringLiteral("Cadastro")));
    layout->addLayout(records);
    layout->addSpacing(24);
    layout->addWidget(groupLabel(QStringLiteral("Exames")));
    layout->addLayout(exams);
    layout->addSpacing(24);
    FMaintenance = BuildMaintenancePanel();
    layout->addWidget(FMaintenance);
    return home;
}

QFrame* TfrmMain::BuildMaintenancePanel()
{
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("pnlMaintenance"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->installEventFilter(this);
    panel->hide();

    const auto flip = [](const char* name, const QString& caption, bool checked) {
        auto* box = new QCheckBox(caption);
        box->setObjectName(QString::fromUtf8(name));
        box->setChecked(checked);
        return box;
    };
    FAuxFlipVert = flip("Chk_AuxFlip_Vert", QStringLiteral("Flip Vertical"), true);
    FAuxFlipHorizontal = flip("Chk_AuxFlip_Horizontal", QStringLiteral("Flip Horizontal"), false);
    FPrinFlipHorizontal = flip("Chk_PrinFlip_Horizontal", QStringLiteral("Flip Horizontal"), false);

    auto* aux = new QGroupBox;
    auto* auxLayout = new QVBoxLayout(aux);
    auxLayout->addWidget(FAuxFlipVert);
    auxLayout->addWidget(FAuxFlipHorizontal);
    auto* main = new QGroupBox;
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->addWidget(FPrinFlipHorizontal);
    mainLayout->addStretch();
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(aux);
    boxes->addWidget(main);

    auto* alterTable = new QPushButton(QStringLiteral("Alter Table"));
    alterTable->setObjectName(QStringLiteral("Btn_Pac_1"));
    connect(alterTable, &QPushButton::clicked, this, Guarded([this] { Btn_Pac_1Click(); }));

    auto* layout = new QVBoxLayout(panel);
    auto* heading = new QLabel(QStringLiteral("Câmera Auxiliar             Câmera Principal"));
    heading->setObjectName(QStringLiteral("lblFlipHeading"));
    layout->addWidget(heading);
    layout->addLayout(boxes);
    layout->addWidget(alterTable);
    return panel;
}

bool TfrmMain::MainCamFlipHorizontal() const { return FPrinFlipHorizontal->isChecked(); }
bool TfrmMain::AuxCamFlipVertical() const { return FAuxFlipVert->isChecked(); }
bool TfrmMain::AuxCamFlipHorizontal() const { return FAuxFlipHorizontal->isChecked(); }

void TfrmMain::DisableMainMenu()
{
    for (TCommand command : kMenuCommands) {
        FActions[Index(command)]->setEnabled(false);
        if (FShortcuts[Index(command)])
            FShortcuts[Index(command)]->setEnabled(false);
    }
    FSair->setEnabled(false);
    FInstrument->setEnabled(false);
    FConnection->setEnabled(false);
}

void TfrmMain::EnableMainMenu()
{
    for (int i = 0; i < kCommandCount; ++i) {
        FActions[i]->setEnabled(Available(static_cast<TCommand>(i)));
        if (FShortcuts[i])
            FShortcuts[i]->setEnabled(Available(static_cast<TCommand>(i)));
    }
    FSair->setEnabled(true);
    FInstrument->setEnabled(FStartup == TStartup::Done && FDataModule.User.Allows(TRight::Administer));
    // What reaching the database needs is all a failed start offers, whoever is at the workstation.
    FConnection->setEnabled(FStartup == TStartup::Failed && !FEnding);
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"}) {
        auto* button = findChild<QToolButton*>(QString::fromUtf8(name));
        const TCommand command = static_cast<TCommand>(name[11] - '1');
        button->setEnabled(Available(command));
    }
}

bool TfrmMain::Available(TCommand command) const
{
    if (!FOpeners[Index(command)])
        return false;
    // What the session's role does not allow stays disabled; the access layer refuses it as well.
    const TSessionUser& user = FDataModule.User;
    switch (command) {
    case TCommand::Doctor:
    case TCommand::Patient:
        if (!user.Allows(TRight::Register))
            return false;
        break;
    case TCommand::NewExamination:
    case TCommand::ReviewExamination:
    case TCommand::ExaminationBrowser:
        if (!user.Allows(TRight::Capture))
            return false;
        break;
    case TCommand::System:
    case TCommand::Calibration:
    case TCommand::Users:
    case TCommand::Audit:
        if (!user.Allows(TRight::Administer))
            return false;
        break;
    case TCommand::About:
        if (!user.LoggedIn())
            return false;
        break;
    }

    switch (command) {
    case TCommand::Doctor:
    case TCommand::Patient:
    case TCommand::NewExamination:
    case TCommand::ReviewExamination:
    case TCommand::ExaminationBrowser:
    case TCommand::Users:
    case TCommand::Audit:
        // Their windows read and write the database: without a connection they would only fail on save.
        return FStartup == TStartup::Done;
    default:
        return true;
    }
}

void TfrmMain::SetOpener(TCommand command, std::function<void()> opener)
{
    FOpeners[Index(command)] = std::move(opener);
    EnableMainMenu();
}

bool TfrmMain::IsFormOpen(const QString& name) const
{
    const QList<QMdiSubWindow*> children = FMdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->widget() && (*it)->widget()->objectName() == name)
            return true;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.crbegin(), windows.crend(),
                       [&](const QWidget* window) { return window->objectName() == name; });
}

void TfrmMain::AddChildWindow(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* frame = FMdiArea->addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself ("Voltar para seleção de pacientes", OK) takes its frame with it: an empty
    // frame would stay in front of everything.
    connect(window, &QObject::destroyed, frame, [frame] { frame->close(); }, Qt::QueuedConnection);
    window->show();
    // An examination window takes the instrument link and gives it back when it goes.
    connect(window, &QObject::destroyed, FStatusLine, &TStatusLine::Refresh, Qt::QueuedConnection);
    FStatusLine->Refresh();
}

void TfrmMain::RunCommand(TCommand command)
{
    const std::function<void()>& open = FOpeners[Index(command)];
    if (!open)
        return;
    switch (command) {
    case TCommand::Doctor:
    case TCommand::Patient:
    case TCommand::Audit:
        DisableMainMenu();
        break;
    case TCommand::NewExamination:
        DisableMainMenu();
        if (IsFormOpen(kExaminationWindowName)) {
            Dialogs().Information(kInformationCaption, QStringLiteral("A tela de novo exame já está ativa"));
            return;
        }
        if (!InstrumentPortSet()) {
            EnableMainMenu(); // nothing was opened
            return;
        }
        break;
    case TCommand::ReviewExamination:
    case TCommand::System:
    case TCommand::About:
        DisableMainMenu();
        if (IsFormOpen(kExaminationWindowName)) {
            Dialogs().Information(kInformationCaption, QStringLiteral("Fechar tela de Exame que está ativa"));
            return;
        }
        break;
    case TCommand::ExaminationBrowser:
    case TCommand::Calibration:
    case TCommand::Users:
        break;
    }
    open();
}

void TfrmMain::SairClick()
{
    if (Dialogs().Question(QStringLiteral("Aviso"), QStringLiteral("Deseja sair do programa ?")))
        CloseProgram();
}

void TfrmMain::CloseProgram()
{
    FMdiArea->closeAllSubWindows();
    close();
}

void TfrmMain::AjudaClick()
{
    const QString document = HelpDocument::Locate(ProgramFolder::WorkingDirectory(), ProgramFolder::Path());
    if (document.isEmpty()) {
        Dialogs().Warning(QStringLiteral("AVISO"),
                          QStringLiteral("Não foi possível abrir a ajuda: não há \"%1\" na pasta de trabalho nem o "
                                         "manual \"%2\" na pasta do programa.")
                              .arg(QLatin1String(HelpDocument::kLegacyHelpFile),
                                   QDir(ProgramFolder::Path()).filePath(QLatin1String(HelpDocument::kManualIndex))));
        return;
    }
    if (!HelpDocument::IsLegacyHelpFile(document)) {
        TfrmHelp::Open(*this, document);
        return;
    }
    // A help file of the older installations cannot be shown inside the program: the desktop opens it, as before.
    if (!DesktopServices::OpenDocument(document))
        Dialogs().Warning(
            QStringLiteral("AVISO"),
            QStringLiteral("Não foi possível abrir a ajuda \"%1\": não há programa para abri-la.").arg(document));
}

void TfrmMain::Btn_Pac_1Click()
{
    // It changes the database's structure: an administrator's only, and recorded in the trail before it runs (a
    // change that cannot be recorded is not made).
    if (const QString refusal = CommandRights::Refusal(FDataModule.User, TRight::Administer,
                                                       QStringLiteral("a manutenção do banco de dados"));
        !refusal.isEmpty()) {
        Dialogs().Warning(CommandRights::kCaption, refusal);
        return;
    }
    // A database of the first form, opened without logins, has no trail yet to record in: the change that brings
    // it forward is made there as before.
    QSqlQuery trail = FDataModule.Run(
        QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'AUDITORIA'"));
    const bool hasTrail = trail.next() && trail.value(0).toInt() > 0;
    trail.finish();
    if (hasTrail && !ActionAudit::Permit(FDataModule, TRight::Administer,
                             AuditEntry(QStringLiteral("alterar estrutura"), QStringLiteral("PACIENTE"), std::nullopt,
                                        std::nullopt, QStringLiteral("CPF opcional (Alter Table)")),
                             QStringLiteral("Alter Table")))
        return;
    SchemaUpgrade::MakeCpfOptional(FDataModule);
    FDataModule.CommitAndRefresh(QStringLiteral("patient"));
}

void TfrmMain::ToggleMaintenance()
{
    // Hidden from everyone else: its button changes the database's structure.
    const bool show = !FMaintenance->isVisible() && FDataModule.User.Allows(TRight::Administer);
    FMaintenance->setVisible(show);
    FMaintenance->parentWidget()->adjustSize();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FStartup == TStartup::NotStarted) {
        FStartup = TStartup::Running;
        // Nobody may do anything until the settings say whether a login is needed and, if so, someone logs in.
        FUserWithoutLogin = FDataModule.User;
        FDataModule.User = TSessionUser::Nobody();
        EnableMainMenu();
        // Start-up runs once the window is on screen, so a failure is reported over a visible window.
        QTimer::singleShot(0, this, [this] { RunStartup(); });
    }
}

void TfrmMain::RunStartup()
{
    FStartup = TStartup::Running;
    FDataModule.User = TSessionUser::Nobody();
    ShowSessionUser();
    EnableMainMenu();
    try {
        IniSettings = std::make_unique<TBIniSettings>(FSettingsFile);
        // Without logins the one person at the workstation may do everything, connected or not. A settings file
        // that cannot be read leaves nobody: logins are the factory setting.
        if (!IniSettings->GetLoginRequired())
            FDataModule.User = FUserWithoutLogin;
        const TDatabaseConnection connection = IniSettings->GetDatabaseConnection();
        const QString path = connection.path.isEmpty() ? ProgramFolder::Resolve(ProgramFolder::Path(),
                                                                                QStringLiteral("Database/Polycyte.FDB"))
                                                       : connection.path;
        FDatabaseName = DatabaseCreator::DatabaseName(path, connection.host);
        FDatabase.server = connection.host;
        FDatabase.file = path;
        FStatusLine->SetDatabase(FDatabase);
        FStatusLine->Refresh(); // the settings now name the port and the cameras
        // Where each person has a login of their own on the server, nobody is connected until someone logs in.
        FPersonalLogins = IniSettings->GetLoginRequired() && ServerAccounts::PerPerson(connection);
        FServerPath = path;
        FServerConnection = connection;
        if (FPersonalLogins) {
            QTimer::singleShot(0, this, [this] { FinishStartup(); });
            return;
        }
        try {
            FDataModule.ConnectDatabase(path, connection);
            TTerminationSignals::Reinstall();
        } catch (const EDatabaseError& error) {
            TTerminationSignals::Reinstall();
            FDatabase.reason = error.Message();
            // The engine's own words, under a line that says what failed and where.
            throw EDatabaseError(QStringLiteral("Não foi possível conectar ao banco de dados \"%1\".\n\n%2")
                                     .arg(FDatabaseName, error.Message()));
        }
    } catch (const std::exception& error) {
        ReportUnhandledError(error);
        FailStartup(FDatabase.reason.isEmpty() ? QString::fromUtf8(error.what()) : FDatabase.reason);
        return;
    }
    // The pause lets the server settle after connecting; a timer keeps the window responsive meanwhile.
    QTimer::singleShot(300, this, [this] { FinishStartup(); });
}

void TfrmMain::FinishStartup()
{
    try {
        if (FPersonalLogins && !OpenSession()) {
            FailStartup(QStringLiteral("Nenhum usuário entrou."));
            QTimer::singleShot(0, this, [this] { CloseForTermination(); });
            return;
        }
        FDataModule.StartTransaction();
        // A database a newer program has written is never written by this one: the connection is closed, as if
        // the database could not be reached, and the message names both versions.
        const QString refusal = SchemaUpgrade::WriteRefusal(TBDPolycyte(FDataModule).GetDatabaseVersion());
        if (!refusal.isEmpty()) {
            FDataModule.Disconnect();
            Dialogs().Error(QStringLiteral("ERRO"), refusal);
            FailStartup(refusal);
            return;
        }
        if (!FPersonalLogins && IniSettings->GetLoginRequired() && !OpenSession()) {
            FailStartup(QStringLiteral("Nenhum usuário entrou."));
            QTimer::singleShot(0, this, [this] { CloseForTermination(); });
            return;
        }
        FDataModule.Open(FDataModule.IBQPacList);
    } catch (const std::exception& error) {
        ReportUnhandledError(error);
        FailStartup(QString::fromUtf8(error.what()));
        return;
    }
    FStartup = TStartup::Done;
    EnableMainMenu();
    FDatabase.state = TDatabaseFacts::TState::Connected;
    FStatusLine->SetDatabase(FDatabase);
    CheckInstrumentPort();
    emit StartupFinished(true);
}

void TfrmMain::CheckInstrumentPort()
{
    switch (FirstStart::AtStart(IniSettings->GetComPort(), FDataModule.User.Allows(TRight::Administer))) {
    case FirstStart::TStep::Nothing:
        return;
    case FirstStart::TStep::TellNoPort:
        Dialogs().Warning(kInstrumentCaption, InstrumentPort::NoPortMessage(false));
        return;
    case FirstStart::TStep::AskAdministrator:
        ChooseInstrument(QStringLiteral("Este computador ainda não sabe onde está o microscópio. Escolha a porta "
                                        "serial do instrumento e os canais das câmeras, ou o modo de demonstração "
                                        "para conhecer o programa sem equipamento."));
        return;
    }
}

bool TfrmMain::InstrumentPortSet()
{
    if (!InstrumentPort::Unset(IniSettings->GetComPort()))
        return true;
    if (!FDataModule.User.Allows(TRight::Administer)) {
        Dialogs().Warning(kInstrumentCaption, InstrumentPort::NoPortMessage(false));
        return false;
    }
    if (!Dialogs().Question(kInstrumentCaption,
                            QStringLiteral("Nenhuma porta do instrumento configurada.\n\nDeseja informá-la agora?")))
        return false;
    return ChooseInstrument(QString());
}

bool TfrmMain::ChooseInstrument(const QString& message)
{
    const QString file = IniSettings->FileName();
    TInstrumentChoice current = FirstStart::Current(file);
    QString why = message;
    for (;;) {
        const std::optional<TInstrumentChoice> choice = InstrumentPrompt().Ask(current, why);
        if (!choice)
            return false;
        // The window refuses what cannot be written; another prompt is held to the same rule here.
        const QString refusal = FirstStart::Refusal(*choice);
        if (refusal.isEmpty()) {
            try {
                FirstStart::Write(file, *choice);
            } catch (const EPolycyteError& error) {
                Dialogs().Error(QStringLiteral("ERRO"), error.Message());
                return false;
            }
            FStatusLine->Refresh();
            return true;
        }
        Dialogs().Warning(kInstrumentCaption, refusal);
        current = *choice;
        why = refusal;
    }
}

bool TfrmMain::ChooseConnection()
{
    if (FStartup != TStartup::Failed || FEnding)
        return false;
    TDatabaseConnection current;
    current.host = QStringLiteral("localhost");
    try {
        current = TBIniSettings::ReadDatabaseConnection(FSettingsFile);
    } catch (const EPolycyteError&) {
        // A key missing from the file: the answer writes it.
    }
    current.password.clear(); // never shown
    QString why = FDatabase.reason.isEmpty()
                      ? QString()
                      : QStringLiteral("O banco de dados não pôde ser aberto:\n%1").arg(FDatabase.reason);
    for (;;) {
        const std::optional<TDatabaseConnection> choice = ConnectionPrompt().Ask(current, why);
        if (!choice || FEnding)
            return false;
        const QString refusal = ConnectionSettings::Refusal(*choice);
        if (refusal.isEmpty()) {
            try {
                ConnectionSettings::Write(FSettingsFile, *choice);
            } catch (const EPolycyteError& error) {
                Dialogs().Error(QStringLiteral("ERRO"), error.Message());
                return false;
            }
            break;
        }
        Dialogs().Warning(QStringLiteral("Conexão com o banco de dados"), refusal);
        current = *choice;
        current.password.clear();
        why = refusal;
    }
    FDatabase = TDatabaseFacts();
    RunStartup();
    return true;
}

bool TfrmMain::OpenSession()
{
    // The accounts live in the database: one of an older form gets them before anyone can log in. A person's own
    // server login cannot change the database's structure: that person is told so once logged in.
    if (!FPersonalLogins && !TBDPolycyte(FDataModule).UpgradeDatabase())
        return false;
    FDataModule.User = TSessionUser::Nobody();
    EnableMainMenu();
    if (!Gate().LogIn())
        return false;
    if (FPersonalLogins) {
        TTerminationSignals::Reinstall();
        FDatabase.state = TDatabaseFacts::TState::Connected;
        FStatusLine->SetDatabase(FDatabase);
        if (!TBDPolycyte(FDataModule).UpgradeDatabase()) {
            FDataModule.User = TSessionUser::Nobody();
            FDataModule.Disconnect();
            return false;
        }
    }
    ShowSessionUser();
    FTrocarUsuario->setVisible(true);
    if (!FIdleWatch) {
        FIdleWatch = new TIdleWatch(IniSettings->GetIdleMinutes() * 60 * 1000, this);
        connect(FIdleWatch, &TIdleWatch::Idle, this, Guarded([this] { LockSession(); }));
    }
    return true;
}

void TfrmMain::ShowSessionUser()
{
    if (FMaintenance && FMaintenance->isVisible() && !FDataModule.User.Allows(TRight::Administer)) {
        FMaintenance->hide();
        FMaintenance->parentWidget()->adjustSize();
    }
    FSessionUser->setText(FDataModule.User.Id == 0
                              ? QString()
                              : QStringLiteral("%1 (%2)").arg(FDataModule.User.Name, RoleName(FDataModule.User.Role)));
}

void TfrmMain::LockSession()
{
    if (FLocked || FEnding || FDataModule.User.Id == 0)
        return;
    FLocked = true;
    FIdleWatch->Pause();
    // The windows stay open under a cover, so nobody reads a patient's data meanwhile and nothing is lost.
    if (!FLockCover) {
        FLockCover = new QWidget(this);
        FLockCover->setObjectName(QStringLiteral("wdgLockCover"));
        FLockCover->setAutoFillBackground(true);
        QPalette palette = FLockCover->palette();
        palette.setColor(QPalette::Window, kWindowBackground);
        FLockCover->setPalette(palette);
    }
    FLockCover->setGeometry(rect());
    FLockCover->raise();
    FLockCover->show();
    CoverWindows();
    bool unlocked = false;
    // A termination (a logout, a shutdown, a signal) may come while the prompt is up: its end ends the prompt's
    // loop and every one after it, so the lock leaves at once instead of asking again.
    for (;;) {
        unlocked = Gate().Unlock();
        if (unlocked || FEnding)
            break;
        CoverWindows();
        if (Dialogs().Question(QStringLiteral("Sessão bloqueada"), EndWhileLockedQuestion()) || FEnding)
            break;
        CoverWindows();
    }
    FLocked = false;
    if (!unlocked) {
        if (!FEnding)
            CloseForTermination();
        return;
    }
    UncoverWindows();
    FLockCover->hide();
    FIdleWatch->Resume();
}

void TfrmMain::SettingsSaved()
{
    if (FIdleWatch && IniSettings)
        FIdleWatch->SetIdleMilliseconds(IniSettings->GetIdleMinutes() * 60 * 1000);
}

void TfrmMain::CoverWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || window->windowType() == Qt::Desktop ||
            window->findChild<QWidget*>(QStringLiteral("wdgLockCover"), Qt::FindDirectChildrenOnly))
            continue;
        // A cover rather than hiding: a dialog waiting for its answer would end, answered, if it were hidden.
        auto* cover = new QWidget(window);
        cover->setObjectName(QStringLiteral("wdgLockCover"));
        cover->setAutoFillBackground(true);
        QPalette palette = cover->palette();
        palette.setColor(QPalette::Window, kWindowBackground);
        cover->setPalette(palette);
        cover->setGeometry(window->rect());
        cover->raise();
        cover->show();
        window->installEventFilter(this); // keeps the cover over the whole window when it is resized
        FWindowCovers << cover;
    }
}

void TfrmMain::UncoverWindows()
{
    for (const QPointer<QWidget>& cover : std::as_const(FWindowCovers)) {
        if (!cover)
            continue;
        if (QWidget* window = cover->parentWidget())
            window->removeEventFilter(this);
        delete cover.data();
    }
    FWindowCovers.clear();
}

void TfrmMain::SwitchUser()
{
    if (!FMdiArea->subWindowList().isEmpty()) {
        Dialogs().Warning(QStringLiteral("Trocar usuário"),
                          QStringLiteral("Feche as janelas abertas antes de trocar de usuário."));
        return;
    }
    FDataModule.User = TSessionUser::Nobody();
    ShowSessionUser();
    EnableMainMenu();
    if (!Gate().LogIn()) {
        CloseForTermination();
        return;
    }
    // The next person's own connection: the patient list is opened on it again.
    if (FPersonalLogins) {
        TTerminationSignals::Reinstall();
        FDataModule.Open(FDataModule.IBQPacList);
    }
    ShowSessionUser();
    EnableMainMenu();
}

TSessionGate TfrmMain::Gate()
{
    TSessionGate gate(FDataModule);
    if (FPersonalLogins)
        gate.ConnectsTo(FServerPath, FServerConnection);
    return gate;
}

QString TfrmMain::EndWhileLockedQuestion() const
{
    const QList<IKeepsUnsavedWork*> windows = WindowsWithUnsavedWork();
    if (windows.isEmpty())
        return QStringLiteral("Encerrar o programa?");
    // Promise only what holds: the examination is kept below the data root, which may not be writable.
    QString refusal;
    for (const IKeepsUnsavedWork* window : windows)
        if (refusal.isEmpty())
            refusal = window->KeepRefusal();
    if (refusal.isEmpty())
        return QStringLiteral("Encerrar o programa? O exame aberto não salvo é guardado e oferecido de novo na "
                              "próxima vez.");
    return QStringLiteral("Encerrar o programa? O exame aberto não salvo NÃO pode ser guardado e será perdido:\n") +
           refusal;
}

QList<IKeepsUnsavedWork*> TfrmMain::WindowsWithUnsavedWork() const
{
    QList<IKeepsUnsavedWork*> windows;
    for (QMdiSubWindow* child : FMdiArea->subWindowList())
        if (auto* window = dynamic_cast<IKeepsUnsavedWork*>(child->widget()); window && window->HasUnsavedWork())
            windows << window;
    return windows;
}

void TfrmMain::CloseForTermination()
{
    if (FEnding) {
        CloseProgram(); // once more, for what is left; the work was kept the first time
        return;
    }
    FEnding = true;
    // Unsaved examinations are kept first, whatever question may be open in front of them; a failure to keep one
    // is still said in a message box, since it is the last chance anyone hears of it.
    for (IKeepsUnsavedWork* window : WindowsWithUnsavedWork())
        window->KeepForNextStart();
    // Any other message box would hold a logout or a shutdown until someone answered it.
    InstallDialogs(std::make_unique<TConsoleDialogs>());
    // The examination window first: the launcher refuses to close while it is open.
    for (QMdiSubWindow* child : FMdiArea->subWindowList())
        if (child->widget() && child->widget()->objectName() == kExaminationWindowName)
            child->close();
    CloseProgram();
}

void TfrmMain::FailStartup(const QString& reason)
{
    FStartup = TStartup::Failed;
    EnableMainMenu();
    FDatabase.state = TDatabaseFacts::TState::Disconnected;
    FDatabase.reason = reason;
    FStatusLine->SetDatabase(FDatabase);
    FStatusLine->Refresh();
    emit StartupFinished(false);
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        ToggleMaintenance();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && FLocked && watched->isWidgetType())
        if (auto* cover = static_cast<QWidget*>(watched)->findChild<QWidget*>(QStringLiteral("wdgLockCover"),
                                                                               Qt::FindDirectChildrenOnly))
            cover->setGeometry(static_cast<QWidget*>(watched)->rect());
    if (watched == FMaintenance && event->type() == QEvent::MouseButtonDblClick) {
        FMaintenance->hide();
        FMaintenance->parentWidget()->adjustSize();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
