/*
 * Runs the "Controle de Exames" launcher window: a doctor selector with its CRM, a filterable
 * patient grid, and the chosen patient's notes and examinations, with buttons to start, review or
 * follow up examinations or to take a procedure from the hospital worklist. Nothing is read until
 * the first show, when FormShow creates the database access and loads doctors and patients. From
 * then on the patient grid's CurrentRowShown signal keeps the examination grid and
 * FSelectedPatientID in step with its current row. The doctor and patient ids it holds are what
 * the start and worklist paths check before opening an examination window, and a close is refused
 * while one is open.
 */
#include "UfrmExaminationManager.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "ExaminationWindows.h"
#include "FormControls.h"
#include "ListGrid.h"
#include "PolycyteError.h"
#include "RecordWindowParts.h"
#include "Shell.h"
#include "UBIniSettings.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "UfrmExame.h"
#include "UfrmFollowUp.h"
#include "UfrmPatientManager.h"
#include "WindowLook.h"
#include "WorklistPatients.h"
#include "WorklistWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace RecordWindowParts;

namespace {

// Caption of the information, warning and question dialogs; kErrorCaption heads the error dialogs.
const QString kCaption = QStringLiteral("Polycyte");
const QString kErrorCaption = QStringLiteral("ERRO");

} // namespace

// Only builds the widgets: the header, the body with stretch 1, and a button row with the patient
// register at the left and the worklist, new, view and follow-up buttons pushed right by the
// stretch. Data loads on first show.
TfrmExaminationManager::TfrmExaminationManager(TDataModule1& dataModule, TShell& shell, QWidget* parent)
    : QWidget(parent), FDataModule(dataModule), FShell(shell)
{
    setObjectName(QStringLiteral("frmExaminationManager"));
    setWindowTitle(QStringLiteral("Controle de Exames"));
    ApplyWindowLook(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHeader());
    layout->addWidget(BuildBody(), 1);
    auto* buttons = new QHBoxLayout;
    SpeedButton1 = HeaderButton("SpeedButton1", QStringLiteral("Cadastro de pacientes"));
    spb_doc_StartExamination = HeaderButton("spb_doc_StartExamination", QStringLiteral("Novo Exame"));
    Btn_Exm_View = HeaderButton("Btn_Exm_View", QStringLiteral("Visualizar Exame"));
    Btn_Exm_FollowUp = HeaderButton("Btn_Exm_FollowUp", QStringLiteral("Evolução do endotélio"),
                                    QStringLiteral("Evolução dos exames do paciente ao longo do tempo"));
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    Btn_Exm_Worklist = HeaderButton("Btn_Exm_Worklist", QStringLiteral("Lista de trabalho"),
                                    QStringLiteral("Exames agendados para hoje pela lista de trabalho do hospital"));
    buttons->addWidget(Btn_Exm_Worklist);
    buttons->addWidget(spb_doc_StartExamination);
    buttons->addWidget(Btn_Exm_View);
    buttons->addWidget(Btn_Exm_FollowUp);
    layout->addLayout(buttons);
    // Runs last because every connection dereferences a widget pointer built above.
    ConnectEvents();
}

TfrmExaminationManager::~TfrmExaminationManager() = default;

// The QPointer turns null once the window is deleted, and the worklist window deletes itself on
// close.
TfrmWorklist* TfrmExaminationManager::WorklistWindow() const { return FWorklist.data(); }

QWidget* TfrmExaminationManager::BuildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto* layout = new QHBoxLayout(header);
    Cbb_Exm_SelDoc = ComboBox("Cbb_Exm_SelDoc", {}, false, 20);
    Cbb_Exm_SelDoc->setMinimumWidth(300);
    Lbl_CRM = new QLabel(QStringLiteral("CRM : "));
    Lbl_CRM->setObjectName(QStringLiteral("Lbl_CRM"));
    SpbSair = HeaderButton("SpbSair", QStringLiteral("Menu Principal"), QStringLiteral("Sair da tela "));
    layout->addWidget(new QLabel(QStringLiteral("Médico: ")));
    layout->addWidget(Cbb_Exm_SelDoc);
    layout->addWidget(Lbl_CRM);
    layout->addStretch(1);
    layout->addWidget(SpbSair);
    return header;
}

QWidget* TfrmExaminationManager::BuildBody()
{
    auto* group = new QGroupBox(QStringLiteral("Pacientes"));
    group->setObjectName(QStringLiteral("GPb_Exm_Pacientes"));
    Edt_ExmPatFilter = Edit("Edt_ExmPatFilter");
    lbl_exm_listpat = ListHeading("lbl_exm_listpat");
    dbgPatients = new TListGrid(QStringLiteral("dbgPatients"));
    // The patient grid shows the rows of the data module's patient query through its data source,
    // with the shared patient columns.
    dbgPatients->Bind(FDataModule.DSPACLIST, FDataModule.IBQPacList, PatientGridColumns());
    // Names the columns the grid reads to give each patient row its status.
    dbgPatients->SetStatusColumns(QStringLiteral("PAC_STATUS"), QStringLiteral("PAC_ID"));
    Lbl_PAC_Nome = ListHeading("Lbl_PAC_Nome", 1.5);
    Mem_PAC_Observacoes = new QPlainTextEdit;
    Mem_PAC_Observacoes->setObjectName(QStringLiteral("Mem_PAC_Observacoes"));
    Mem_PAC_Observacoes->setReadOnly(true);
    Mem_PAC_Observacoes->setMaximumHeight(90);
    lbl_ExmListExm = ListHeading("lbl_ExmListExm");
    dbgExaminations = new TListGrid(QStringLiteral("dbgExaminations"));
    dbgExaminations->Bind(FDataModule.DSEXMLIST, FDataModule.IBQExmList,
                          ExaminationGridColumns(QStringLiteral("Médico Responsável")));
    // The examinations wear their patient's colours.
    dbgExaminations->SetRowStatus([this](int) {
        // The examination row passed in is ignored: every row takes the status of the patient
        // grid's current row, because the list only ever holds that patient's examinations.
        const int row = dbgPatients->CurrentRowNumber();
        return TListGrid::TRowStatus{dbgPatients->Value(row, QStringLiteral("PAC_STATUS")).toInt(),
                                     dbgPatients->Value(row, QStringLiteral("PAC_ID")).toInt()};
    });
    // Lets eventFilter catch Return and Enter on key press, before the grid handles them.
    dbgExaminations->installEventFilter(this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Digite o nome do paciente para realizar uma busca:")));
    left->addWidget(Edt_ExmPatFilter);
    left->addWidget(lbl_exm_listpat);
    left->addWidget(dbgPatients, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(HelpText(QStringLiteral("Novo exame"),
                              QStringLiteral("Selecione o paciente e clique em \"Novo exame\" para\r\niniciar um novo "
                                             "exame.\r\n\r\nSelecione o paciente e um exame e clique em\r\n"
                                             "\"Visualizar exame\" para ver os resultados deste exame.\r\n\r\nCaso o "
                                             "paciente não esteja cadastrado, clique em\r\n\"Cadastro de "
                                             "pacientes\" para realizar seu cadastro.")));
    right->addWidget(Lbl_PAC_Nome);
    right->addWidget(Mem_PAC_Observacoes);
    right->addWidget(lbl_ExmListExm);
    right->addWidget(dbgExaminations, 1);
    auto* layout = new QHBoxLayout(group);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    return group;
}

void TfrmExaminationManager::ConnectEvents()
{
    // CurrentRowShown, emitted as the patient grid shows a row, drives PatientRowShown, so the
    // examinations follow the patient after each rebuild as well as after a click.
    connect(Cbb_Exm_SelDoc, &QComboBox::currentIndexChanged, this, Guarded([this] { Cbb_Exm_SelDocChange(); }));
    connect(Edt_ExmPatFilter, &QLineEdit::textChanged, this, Guarded([this] { Edt_ExmPatFilterChange(); }));
    connect(dbgPatients, &TListGrid::CurrentRowShown, this, Guarded([this](int row) { PatientRowShown(row); }));
    connect(dbgPatients, &TListGrid::clicked, this, Guarded([this] { dbgPatientsCellClick(); }));
    connect(dbgPatients, &TListGrid::doubleClicked, this, Guarded([this] { dbgPatientsDblClick(); }));
    connect(dbgPatients, &TListGrid::KeyReleased, this, Guarded([this](int key) { dbgPatientsKeyUp(key); }));
    connect(dbgPatients, &TListGrid::TitleClicked, this,
            Guarded([this](const QString& field) { dbgPatientsTitleClick(field); }));
    connect(dbgExaminations, &TListGrid::clicked, this, Guarded([this] { dbgExaminationsCellClick(); }));
    connect(dbgExaminations, &TListGrid::doubleClicked, this, Guarded([this] { dbgExaminationsDblClick(); }));
    connect(spb_doc_StartExamination, &QToolButton::clicked, this,
            Guarded([this] { spb_doc_StartExaminationClick(); }));
    connect(Btn_Exm_Worklist, &QToolButton::clicked, this, Guarded([this] { Btn_Exm_WorklistClick(); }));
    // The view button goes through SpeedButton2Click, which itself returns while the button is
    // disabled.
    connect(Btn_Exm_View, &QToolButton::clicked, this, Guarded([this] { SpeedButton2Click(); }));
    connect(Btn_Exm_FollowUp, &QToolButton::clicked, this, Guarded([this] { Btn_Exm_FollowUpClick(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    connect(SpbSair, &QToolButton::clicked, this, Guarded([this] { SpbSairClick(); }));
}

// FShown makes FormShow run once, so showing the window again after it was minimized neither
// reloads the doctors nor rebuilds the access object.
void TfrmExaminationManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        Guarded([this] { FormShow(); })();
    }
}

// FAccess is created first: until then AtualizaPacientes returns at once, so a selector change
// fired while the doctors load lists nothing. The doctor at the selector's current index then
// gives the initial FSelectedDoctorID and CRM.
void TfrmExaminationManager::FormShow()
{
    FAccess = std::make_unique<TBDPolycyte>(FDataModule);
    FDoctors.Load(FDataModule, Cbb_Exm_SelDoc, false);
    AtualizaPacientes();
    const TDoctorList doctor = FDoctors.Entry(Cbb_Exm_SelDoc->currentIndex());
    FSelectedDoctorID = doctor.ID;
    Lbl_CRM->setText(QStringLiteral("CRM : ") + doctor.CRM);
}

// Without the access object made by FormShow there is nothing to query yet.
void TfrmExaminationManager::AtualizaPacientes()
{
    if (!FAccess)
        return;
    Lbl_CRM->setText(QStringLiteral("CRM : ") + FDoctors.Entry(Cbb_Exm_SelDoc->currentIndex()).CRM);
    // The grid's row is zero-based and the query takes a one-based record number: the fifth row
    // (4) gives 5, so the rebuilt list stays on the same row. With no current row (-1) it passes
    // 0.
    const int recNo = dbgPatients->CurrentRowNumber() + 1;
    const int count = FAccess->ListPatients(Edt_ExmPatFilter->text(), 1, 0, QString(), -1, QString(), QString(),
                                            QString(), QString(), recNo);
    lbl_exm_listpat->setText(LauncherPatientCountText(count));
    // Following the list's row shows the current patient (AtualizaExames) and takes its id.
    dbgPatients->FollowQuery();
}

// The examinations are refreshed before the id is taken. An empty patient list (row -1) leaves the
// id 0, which "Novo Exame" then refuses.
void TfrmExaminationManager::PatientRowShown(int row)
{
    AtualizaExames();
    FSelectedPatientID = row < 0 ? 0 : dbgPatients->Value(row, QStringLiteral("PAC_ID")).toInt();
}

// Relies on FAccess, which FormShow sets before any patient row can be shown. It lists the current
// patient's examinations, moves the grid onto the new query and shows their count.
void TfrmExaminationManager::AtualizaExames()
{
    const int row = dbgPatients->CurrentRowNumber();
    const int count = FAccess->ListExaminations(dbgPatients->Value(row, QStringLiteral("PAC_ID")).toInt(), 0, QString(),
                                                QString(), QString());
    dbgExaminations->FollowQuery();
    lbl_ExmListExm->setText(ExaminationCountText(count));
    // The grid's current row is an examination as soon as the patient has one: it can be viewed at once.
    Btn_Exm_View->setEnabled(
        count > 0 &&
        dbgExaminations->Value(dbgExaminations->CurrentRowNumber(), QStringLiteral("EXM_ID")).toInt() != 0);
    // The stored notes go through StoredToMemo before they reach the read-only memo.
    Mem_PAC_Observacoes->setPlainText(
        FormControls::StoredToMemo(dbgPatients->Value(row, QStringLiteral("PAC_OBSERVACOES")).toString()));
    Lbl_PAC_Nome->setText(PatientNameCaption(dbgPatients->Value(row, QStringLiteral("PAC_NOME")).toString()));
}

// The id comes from the doctor table entry at the selector's index. The patient refresh that
// follows also rewrites the CRM label.
void TfrmExaminationManager::Cbb_Exm_SelDocChange()
{
    FSelectedDoctorID = FDoctors.Entry(Cbb_Exm_SelDoc->currentIndex()).ID;
    AtualizaPacientes();
}

void TfrmExaminationManager::Edt_ExmPatFilterChange() { AtualizaPacientes(); }

// A click takes the id straight from the clicked row and refreshes the examinations, whether or
// not the grid has emitted CurrentRowShown.
void TfrmExaminationManager::dbgPatientsCellClick()
{
    FSelectedPatientID = dbgPatients->Value(dbgPatients->CurrentRowNumber(), QStringLiteral("PAC_ID")).toInt();
    AtualizaExames();
}

// A double click on a patient runs the same checks as "Novo Exame".
void TfrmExaminationManager::dbgPatientsDblClick() { spb_doc_StartExaminationClick(); }

// Acts on key release for the patient grid, while the examination grid acts on key press through
// eventFilter.
void TfrmExaminationManager::dbgPatientsKeyUp(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        spb_doc_StartExaminationClick();
}

// Rebuilds the list sorted by the clicked column with record number 0. Unlike AtualizaPacientes,
// it leaves the count label and the CRM label as they are.
void TfrmExaminationManager::dbgPatientsTitleClick(const QString& field)
{
    FAccess->ListPatients(Edt_ExmPatFilter->text(), 1, 0, QString(), -1, QString(), QString(), QString(), field, 0);
    dbgPatients->FollowQuery();
}

// Only enables the button; AtualizaExames is what turns it off again when the patient has no
// examination.
void TfrmExaminationManager::dbgExaminationsCellClick()
{
    if (dbgExaminations->Value(dbgExaminations->CurrentRowNumber(), QStringLiteral("EXM_ID")).toInt() != 0)
        Btn_Exm_View->setEnabled(true);
}

void TfrmExaminationManager::dbgExaminationsDblClick() { SpeedButton2Click(); }

void TfrmExaminationManager::dbgExaminationsKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        SpeedButton2Click();
}

// Returning true consumes Return and Enter, so the grid never handles those keys itself. Every
// other event goes to the base class.
bool TfrmExaminationManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgExaminations && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guarded([this, key] { dbgExaminationsKeyDown(key); })();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The main menu is disabled before the checks, so it also stays disabled when a check refuses. The
// checks run in this order: an examination window already open, then no doctor (id 0), then no
// patient (id 0).
void TfrmExaminationManager::spb_doc_StartExaminationClick()
{
    FShell.DisableMainMenu();
    if (FShell.IsFormOpen(kExaminationWindowName)) {
        Dialogs().Information(kCaption, QStringLiteral("A tela de novo exame já está ativa"));
        return;
    }
    if (FSelectedDoctorID == 0) {
        Dialogs().Information(kCaption, QStringLiteral("Selecione um Médico Responsável"));
        return;
    }
    if (FSelectedPatientID == 0) {
        Dialogs().Information(kCaption, QStringLiteral("Selecione um Paciente"));
        return;
    }
    const int item = Cbb_Exm_SelDoc->currentIndex();
    // Passes the selector's text and the table's CRM for the same index, so name and CRM always
    // belong to one doctor. The last argument is an empty TExame, where the worklist path passes
    // the order.
    FExamination = ExaminationWindows::Open(FShell, FDataModule, FSelectedDoctorID, Cbb_Exm_SelDoc->itemText(item),
                                            FDoctors.Entry(item).CRM, FSelectedPatientID, FShell.AuxCamFlipHorizontal(),
                                            FShell.AuxCamFlipVertical(), FShell.MainCamFlipHorizontal(), 0, TExame());
    // The lists follow what the examination saved once its window closes.
    if (FExamination)
        connect(FExamination, &TfrmExamination::ExaminationClosed, this, Guarded([this] { AtualizaPacientes(); }));
}

// Makes the same open-window and doctor checks as "Novo Exame" but not the patient one: the
// patient comes from the worklist item later.
void TfrmExaminationManager::Btn_Exm_WorklistClick()
{
    if (FShell.IsFormOpen(kExaminationWindowName)) {
        Dialogs().Information(kCaption, QStringLiteral("A tela de novo exame já está ativa"));
        return;
    }
    if (FSelectedDoctorID == 0) {
        Dialogs().Information(kCaption, QStringLiteral("Selecione um Médico Responsável"));
        return;
    }
    TWorklistSettings worklist;
    try {
        // With no settings object the defaults stay, and their empty host leads to the "not
        // configured" message below. A settings error is reported and stops here.
        if (IniSettings)
            worklist = IniSettings->GetWorklist();
    } catch (const EPolycyteError& error) {
        Dialogs().Error(kErrorCaption, error.Message());
        return;
    }
    if (worklist.host.trimmed().isEmpty()) {
        Dialogs().Information(
            kCaption, QStringLiteral("Nenhuma lista de trabalho configurada. Para receber os pacientes e os pedidos "
                                     "agendados pelo hospital, informe na seção [WORKLIST] do arquivo de "
                                     "configuração o endereço do servidor (host), a porta (port) e os títulos AE "
                                     "(calledAE, callingAE); veja \"Lista de trabalho\" no manual."));
        return;
    }
    // Asks for today's procedures. A failed outcome shows its message and nothing opens.
    const WorklistQuery::TOutcome outcome = WorklistWindow::Fetch(this, worklist, QDate::currentDate());
    if (!outcome.Listed()) {
        Dialogs().Error(kErrorCaption, outcome.Message);
        return;
    }
    // Entries that could not be read are warned about, one per line, but the readable ones are
    // still listed.
    if (!outcome.Unread.isEmpty())
        Dialogs().Warning(kCaption, outcome.Unread.join(QLatin1Char('\n')));
    // Closing the earlier worklist window first keeps at most one open. WA_DeleteOnClose then
    // deletes it and nulls FWorklist.
    if (FWorklist)
        FWorklist->close();
    FWorklist = new TfrmWorklist(
        outcome.Items, [this](const TWorklistItem& item) { return StartFromWorklist(item); }, this);
    FWorklist->setAttribute(Qt::WA_DeleteOnClose);
    FWorklist->show();
}

// Repeats the open-window and doctor checks, because time may pass between listing the procedures
// and choosing one. An order with a problem is refused with that problem as the message.
bool TfrmExaminationManager::StartFromWorklist(const TWorklistItem& item)
{
    if (FShell.IsFormOpen(kExaminationWindowName)) {
        Dialogs().Information(kCaption, QStringLiteral("A tela de novo exame já está ativa"));
        return false;
    }
    if (FSelectedDoctorID == 0) {
        Dialogs().Information(kCaption, QStringLiteral("Selecione um Médico Responsável"));
        return false;
    }
    if (const QString problem = TWorklistList::OrderProblem(item); !problem.isEmpty()) {
        Dialogs().Error(kErrorCaption, problem);
        return false;
    }
    // Matches the item's patient or registers a new one. When the outcome has Told set, the user
    // has already been informed, so the message is shown only otherwise.
    const WorklistPatients::TOutcome patient = WorklistPatients::MatchOrRegister(*FAccess, item);
    if (!patient.Found()) {
        if (!patient.Told)
            Dialogs().Error(kErrorCaption, patient.Message);
        return false;
    }
    // When the stored name differs from the worklist's, the user must confirm starting the
    // examination under the stored name.
    if (patient.NameDiffers &&
        !Dialogs().Question(kCaption,
                            patient.Message + QStringLiteral("\n\nIniciar o exame de \"%1\"?").arg(patient.StoredName)))
        return false;
    // A patient just registered joins the list the launcher shows.
    if (patient.Result == WorklistPatients::TResult::Registered)
        AtualizaPacientes();
    // Unlike "Novo Exame", the menu is disabled only after every check has passed. The examination
    // uses the matched patient's id, not FSelectedPatientID, and carries the item's order.
    FShell.DisableMainMenu();
    const int doctor = Cbb_Exm_SelDoc->currentIndex();
    FExamination = ExaminationWindows::Open(FShell, FDataModule, FSelectedDoctorID, Cbb_Exm_SelDoc->itemText(doctor),
                                            FDoctors.Entry(doctor).CRM, patient.PatientId,
                                            FShell.AuxCamFlipHorizontal(), FShell.AuxCamFlipVertical(),
                                            FShell.MainCamFlipHorizontal(), 0, TWorklistList::OrderOf(item));
    if (!FExamination)
        return false;
    connect(FExamination, &TfrmExamination::ExaminationClosed, this, Guarded([this] { AtualizaPacientes(); }));
    return true;
}

// The enabled check makes double click and Enter do nothing when the patient has no viewable
// examination. The menu is disabled before the row check.
void TfrmExaminationManager::SpeedButton2Click()
{
    if (!Btn_Exm_View->isEnabled())
        return;
    FShell.DisableMainMenu();
    const int row = dbgExaminations->CurrentRowNumber();
    if (row < 0)
        return;
    // FExamination is replaced only when the review window actually opens.
    if (TfrmExamination* review = ExaminationWindows::OpenReview(
            FShell, FDataModule, dbgExaminations->Value(row, QStringLiteral("EXM_ID")).toInt(),
            dbgPatients->Value(dbgPatients->CurrentRowNumber(), QStringLiteral("PAC_ID")).toInt(), FExam))
        FExamination = review;
}

void TfrmExaminationManager::Btn_Exm_FollowUpClick()
{
    // Storing a baseline (or bringing an older database forward) commits, which closes the lists: they are
    // rebuilt.
    TfrmFollowUp::Open(FShell, FDataModule, FSelectedPatientID, [self = QPointer(this)] {
        // The guarded pointer makes the callback do nothing if this window is gone by the time the
        // follow-up finishes.
        if (self)
            self->AtualizaPacientes();
    });
}

// The register is shown before this window closes. closeEvent re-enables the menu, which the line
// after the close undoes.
void TfrmExaminationManager::SpeedButton1Click()
{
    ExaminationWindows::ShowMaximised(FShell, new TfrmPatientManager(FDataModule, FShell));
    CloseRecordWindow(this);
    // The register took this window's place: the main window's commands stay locked while it is up.
    FShell.DisableMainMenu();
}

void TfrmExaminationManager::SpbSairClick() { CloseRecordWindow(this); }

void TfrmExaminationManager::closeEvent(QCloseEvent* event)
{
    // The menu is re-enabled first, so it is back on even when the close is refused below.
    FShell.EnableMainMenu();
    if (FShell.IsFormOpen(kExaminationWindowName)) {
        Dialogs().Information(kCaption,
                              QStringLiteral("Não é possível fechar esta tela com a tela de exame em execução"));
        event->ignore();
        // Out of the way instead, once the refused close is over.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        QTimer::singleShot(0, frame, [frame] { frame->showMinimized(); });
        return;
    }
    QWidget::closeEvent(event);
}
