/*
 * Runs the examination browser: a doctor chooser and a patient list with a hidden filter panel on
 * the left, and the current patient's examinations with a text summary on the right. The
 * constructor builds the widgets and wires their signals. The first show commits the transaction,
 * creates the TBDPolycyte access object and loads the doctors, and only then can FiltraPacientes
 * list patients. A new current patient row lists that patient's examinations, and a new
 * examination row fills the summary. FListRefreshEnabled is the shared switch that stops a batch
 * of control changes from reloading the list once per change.
 */
#include "UBViewExmManager.h"

#include "ActionAudit.h"
#include "ArchiveCommands.h"
#include "ClickLabel.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "ExaminationWindows.h"
#include "FormControls.h"
#include "ListExport.h"
#include "ListGrid.h"
#include "ListRowColours.h"
#include "NumberFormat.h"
#include "PatientFilter.h"
#include "PatientStatusKeys.h"
#include "RecordWindowParts.h"
#include "Shell.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "UfrmExame.h"
#include "UfrmFollowUp.h"
#include "WindowLook.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace RecordWindowParts;

namespace {

// A checkbox tinted with the row colour of the patients it selects, so the filter boxes match the
// colours of the list.
QCheckBox* StatusBox(const char* objectName, const QString& caption, bool checked, const QColor& colour)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromUtf8(objectName));
    box->setChecked(checked);
    box->setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; padding: 2px 6px; }").arg(colour.name()));
    return box;
}

// Owned by owner, so the action lasts as long as the window, while the menus that show it are
// built anew on each request.
QAction* PopupItem(QObject* owner, const char* objectName, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromUtf8(objectName));
    return action;
}

} // namespace

TfrmViewExmManager::TfrmViewExmManager(TDataModule1& dataModule, TShell& shell, QWidget* parent)
    : QWidget(parent), FDataModule(dataModule), FShell(shell)
{
    setObjectName(QStringLiteral("frmViewExmManager"));
    setWindowTitle(QStringLiteral("Gerenciador de Exames"));
    ApplyWindowLook(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHeader());
    auto* body = new QHBoxLayout;
    // The patient and examination halves share the width equally, with stretch 1 each.
    body->addWidget(BuildPatients(), 1);
    body->addWidget(BuildExaminations(), 1);
    layout->addLayout(body, 1);
    // Called after every Build step, because it connects to the pointers those steps assign.
    ConnectEvents();
}

TfrmViewExmManager::~TfrmViewExmManager() = default;

QWidget* TfrmViewExmManager::BuildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto* layout = new QHBoxLayout(header);
    // Starts empty; FDoctors.Load fills it at the first show.
    Cbb_MVExm_Doctor = ComboBox("Cbb_MVExm_Doctor", {}, false, 20);
    Cbb_MVExm_Doctor->setMinimumWidth(300);
    Lbl_MVExm_CRM = new QLabel;
    Lbl_MVExm_CRM->setObjectName(QStringLiteral("Lbl_MVExm_CRM"));
    SpeedButton1 = HeaderButton("SpeedButton1", QStringLiteral("Menu principal"),
                                QStringLiteral("Sair da tela de gerenciador de exames"));
    layout->addWidget(new QLabel(QStringLiteral("Médico:")));
    layout->addWidget(Cbb_MVExm_Doctor);
    layout->addWidget(Lbl_MVExm_CRM);
    layout->addWidget(
        HelpText(QStringLiteral("Visualização de exames"),
                 QStringLiteral("Selecione um exame da lista e clique em\r\n\"Visualizar exame\" para ver "
                                "os resultados deste exame\r\ne, possivelmente, imprimí-los.")),
        1);
    layout->addWidget(SpeedButton1);
    return header;
}

QWidget* TfrmViewExmManager::BuildFilterPanel()
{
    Pnl_MVExm_1 = new QGroupBox;
    Pnl_MVExm_1->setObjectName(QStringLiteral("Pnl_MVExm_1"));
    Btn_MVExm_Select = new QPushButton(QStringLiteral("Prontuário"));
    Btn_MVExm_Select->setObjectName(QStringLiteral("Btn_MVExm_Select"));
    Edt_MVExm_Handbook = Edit("Edt_MVExm_Handbook");
    Edt_MVExm_Patient = Edit("Edt_MVExm_Patient");
    Chk_MVExm_Ativo = StatusBox("Chk_MVExm_Ativo", QStringLiteral("Ativos"), true, ActiveRowColour());
    Chk_MVExm_Inativo = StatusBox("Chk_MVExm_Inativo", QStringLiteral("Inativos"), false, InactiveRowColour());
    Rdb_MVExm_Sempre = new QRadioButton(QStringLiteral("Todas"));
    Rdb_MVExm_Sempre->setObjectName(QStringLiteral("Rdb_MVExm_Sempre"));
    Rdb_MVExm_Sempre->setChecked(true);
    Rdb_MVExm_Hoje = new QRadioButton(QStringLiteral("Hoje"));
    Rdb_MVExm_Hoje->setObjectName(QStringLiteral("Rdb_MVExm_Hoje"));
    // Parented to the panel so it goes with it; it makes the two date buttons exclusive of each
    // other.
    auto* dates = new QButtonGroup(Pnl_MVExm_1);
    dates->addButton(Rdb_MVExm_Sempre);
    dates->addButton(Rdb_MVExm_Hoje);
    Btn_MVExm_AllPatients = new QPushButton(QStringLiteral("Todos os Exames"));
    Btn_MVExm_AllPatients->setObjectName(QStringLiteral("Btn_MVExm_AllPatients"));

    auto* layout = new QVBoxLayout(Pnl_MVExm_1);
    auto* search = new QHBoxLayout;
    search->addWidget(Btn_MVExm_Select);
    search->addWidget(Edt_MVExm_Handbook, 1);
    search->addWidget(new QLabel(QStringLiteral("Paciente")));
    search->addWidget(Edt_MVExm_Patient, 3);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("STATUS")));
    boxes->addWidget(Chk_MVExm_Ativo);
    boxes->addWidget(Chk_MVExm_Inativo);
    boxes->addSpacing(16);
    boxes->addWidget(new QLabel(QStringLiteral("DATA")));
    boxes->addWidget(Rdb_MVExm_Sempre);
    boxes->addWidget(Rdb_MVExm_Hoje);
    boxes->addStretch(1);
    boxes->addWidget(Btn_MVExm_AllPatients);
    layout->addLayout(search);
    layout->addLayout(boxes);
    // Hidden until the filter label is clicked; lbl_Exm_FiltroClick shows the panel while the
    // filter is ON.
    Pnl_MVExm_1->hide();
    return Pnl_MVExm_1;
}

QWidget* TfrmViewExmManager::BuildPatients()
{
    auto* group = new QGroupBox;
    group->setObjectName(QStringLiteral("GPb_MVExm_Pacientes"));
    lbl_Exm_Filtro = new TClickLabel(QStringLiteral("lbl_Exm_Filtro"));
    // Starts with the OFF caption; each click on the label flips it in lbl_Exm_FiltroClick.
    lbl_Exm_Filtro->setText(PatientFilterCaption(false));
    lbl_Exm_Filtro->setToolTip(QStringLiteral("Filtrar Lista de Paciente"));
    QFont bold = lbl_Exm_Filtro->font();
    bold.setBold(true);
    lbl_Exm_Filtro->setFont(bold);
    Lbl_MVExm_PatientTotal = ListHeading("Lbl_MVExm_PatientTotal");
    Dbg_MVExm_PatientList = new TListGrid(QStringLiteral("Dbg_MVExm_PatientList"));
    Dbg_MVExm_PatientList->Bind(FDataModule.DSPACLIST, FDataModule.IBQPacList, PatientGridColumns());
    // PAC_STATUS and PAC_ID give each row the status and id that RowStatus hands to the status
    // keys and the popup items.
    Dbg_MVExm_PatientList->SetStatusColumns(QStringLiteral("PAC_STATUS"), QStringLiteral("PAC_ID"));
    Dbg_MVExm_PatientList->setContextMenuPolicy(Qt::CustomContextMenu);
    Men_Pop_Pac_Ativo = PopupItem(this, "Men_Pop_Pac_Ativo", QStringLiteral("Tornar Ativo"));
    Men_Pop_Pac_Inativo = PopupItem(this, "Men_Pop_Pac_Inativo", QStringLiteral("Tornar Inativo"));

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(lbl_Exm_Filtro);
    // Placed between the filter label and the patient count, so opening the panel pushes the list
    // down.
    layout->addWidget(BuildFilterPanel());
    layout->addWidget(Lbl_MVExm_PatientTotal);
    layout->addWidget(Dbg_MVExm_PatientList, 1);
    Btn_MVExm_Export = HeaderButton("Btn_MVExm_Export", QStringLiteral("Exportar lista"),
                                    QStringLiteral("Gravar os exames dos pacientes da lista em CSV ou JSON"));
    layout->addWidget(Btn_MVExm_Export, 0, Qt::AlignRight);
    return group;
}

QWidget* TfrmViewExmManager::BuildExaminations()
{
    auto* group = new QGroupBox;
    group->setObjectName(QStringLiteral("GPb_MVExm_Exames"));
    Lbl_MVExm_PatName = ListHeading("Lbl_MVExm_PatName", 1.5);
    Lbl_MVExm_ExameList = ListHeading("Lbl_MVExm_ExameList");
    Dbg_MVExm_ExameList = new TListGrid(QStringLiteral("Dbg_MVExm_ExameList"));
    Dbg_MVExm_ExameList->Bind(FDataModule.DSEXMLIST, FDataModule.IBQExmList,
                              ExaminationGridColumns(QStringLiteral("Médico")));
    // The examinations wear their patient's colours.
    Dbg_MVExm_ExameList->SetRowStatus([this](int) {
        // Every examination row gets the status and id of the current patient row, whatever row it
        // is asked about; the int argument is not read.
        const int row = Dbg_MVExm_PatientList->CurrentRowNumber();
        return TListGrid::TRowStatus{Dbg_MVExm_PatientList->Value(row, QStringLiteral("PAC_STATUS")).toInt(),
                                     Dbg_MVExm_PatientList->Value(row, QStringLiteral("PAC_ID")).toInt()};
    });
    Dbg_MVExm_ExameList->setContextMenuPolicy(Qt::CustomContextMenu);
    Men_Pop_Exm_Visualizar = PopupItem(this, "Men_Pop_Exm_Visualizar", QStringLiteral("Visualizar"));
    Men_Pop_Exm_Evolucao = PopupItem(this, "Men_Pop_Exm_Evolucao", QStringLiteral("Evolução do endotélio"));
    auto* resumeCaption = ListHeading("Lbl_MVExm_Resume");
    resumeCaption->setText(QStringLiteral("Resumo do Exame"));
    Mem_MVExm_Resume = new QPlainTextEdit;
    Mem_MVExm_Resume->setObjectName(QStringLiteral("Mem_MVExm_Resume"));
    Mem_MVExm_Resume->setReadOnly(true);
    // The TypeWriter hint asks for a fixed-width font, so each character of the summary takes the
    // same width.
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    Mem_MVExm_Resume->setFont(fixed);
    Btn_MVExm_Visualizar = HeaderButton("Btn_MVExm_Visualizar", QStringLiteral("Visualizar Exame"));
    Btn_MVExm_Evolucao = HeaderButton("Btn_MVExm_Evolucao", QStringLiteral("Evolução do endotélio"),
                                      QStringLiteral("Evolução dos exames do paciente ao longo do tempo"));

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(Lbl_MVExm_PatName);
    layout->addWidget(Lbl_MVExm_ExameList);
    layout->addWidget(Dbg_MVExm_ExameList, 2);
    layout->addWidget(resumeCaption);
    layout->addWidget(Mem_MVExm_Resume, 1);
    Btn_MVExm_SaveDicom = HeaderButton("Btn_MVExm_SaveDicom", QStringLiteral("Salvar DICOM"),
                                       QStringLiteral("Gravar o relatório do exame como objeto DICOM"));
    Btn_MVExm_SendPacs = HeaderButton("Btn_MVExm_SendPacs", QStringLiteral("Enviar ao PACS"),
                                      QStringLiteral("Enviar o relatório do exame ao arquivo do hospital"));
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    commands->addWidget(Btn_MVExm_SaveDicom);
    commands->addWidget(Btn_MVExm_SendPacs);
    commands->addWidget(Btn_MVExm_Evolucao);
    commands->addWidget(Btn_MVExm_Visualizar);
    layout->addLayout(commands);
    return group;
}

void TfrmViewExmManager::ConnectEvents()
{
    // Each handler below goes through Guarded, except the two lambdas that open the context menus.
    connect(Cbb_MVExm_Doctor, &QComboBox::currentIndexChanged, this, Guarded([this] { Cbb_MVExm_DoctorChange(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    connect(Edt_MVExm_Patient, &QLineEdit::textChanged, this, Guarded([this] { Edt_MVExm_PatientChange(); }));
    connect(Edt_MVExm_Handbook, &QLineEdit::textChanged, this, Guarded([this] { Edt_MVExm_HandbookChange(); }));
    connect(Btn_MVExm_Select, &QPushButton::clicked, this, Guarded([this] { Btn_MVExm_SelectClick(); }));
    connect(Chk_MVExm_Ativo, &QCheckBox::clicked, this, Guarded([this] { Chk_MVExm_AtivoClick(); }));
    connect(Chk_MVExm_Inativo, &QCheckBox::clicked, this, Guarded([this] { Chk_MVExm_InativoClick(); }));
    connect(Rdb_MVExm_Sempre, &QRadioButton::clicked, this, Guarded([this] { Rdb_MVExm_SempreClick(); }));
    connect(Rdb_MVExm_Hoje, &QRadioButton::clicked, this, Guarded([this] { Rdb_MVExm_HojeClick(); }));
    connect(Btn_MVExm_AllPatients, &QPushButton::clicked, this, Guarded([this] { Btn_MVExm_AllPatientsClick(); }));
    connect(lbl_Exm_Filtro, &TClickLabel::clicked, this, Guarded([this] { lbl_Exm_FiltroClick(); }));

    TListGrid* patients = Dbg_MVExm_PatientList;
    // CurrentRowShown starts the chain: a new patient row lists its examinations through
    // PatientRowShown.
    connect(patients, &TListGrid::CurrentRowShown, this, Guarded([this](int row) { PatientRowShown(row); }));
    connect(patients, &TListGrid::TitleClicked, this,
            Guarded([this](const QString& field) { Dbg_MVExm_PatientListTitleClick(field); }));
    connect(patients, &TListGrid::KeyReleased, this, Guarded([this](int key) { Dbg_MVExm_PatientListKeyUp(key); }));
    connect(patients, &QWidget::customContextMenuRequested, this, [this, patients](const QPoint& position) {
        // A menu on the stack: exec blocks until an item is chosen or the menu closes, and the
        // actions, owned by the window, outlive it.
        QMenu menu;
        menu.addAction(Men_Pop_Pac_Ativo);
        menu.addAction(Men_Pop_Pac_Inativo);
        menu.exec(patients->viewport()->mapToGlobal(position));
    });
    connect(Men_Pop_Pac_Ativo, &QAction::triggered, this, Guarded([this] { Men_Pop_Pac_AtivoClick(); }));
    connect(Men_Pop_Pac_Inativo, &QAction::triggered, this, Guarded([this] { Men_Pop_Pac_InativoClick(); }));

    TListGrid* exams = Dbg_MVExm_ExameList;
    connect(exams, &TListGrid::CurrentRowShown, this, Guarded([this] { MostraResumoExame(); }));
    connect(exams, &TListGrid::TitleClicked, this,
            Guarded([this](const QString& field) { Dbg_MVExm_ExameListTitleClick(field); }));
    connect(exams, &TListGrid::KeyReleased, this, Guarded([this](int key) { Dbg_MVExm_ExameListKeyUp(key); }));
    connect(exams, &TListGrid::doubleClicked, this, Guarded([this] { Dbg_MVExm_ExameListDblClick(); }));
    connect(exams, &QWidget::customContextMenuRequested, this, [this, exams](const QPoint& position) {
        QMenu menu;
        menu.addAction(Men_Pop_Exm_Visualizar);
        menu.addAction(Men_Pop_Exm_Evolucao);
        menu.exec(exams->viewport()->mapToGlobal(position));
    });
    // The popup item, the button, Enter in the examination list and a double click there all run
    // the same review.
    connect(Men_Pop_Exm_Visualizar, &QAction::triggered, this, Guarded([this] { SpeedButton2Click(); }));
    connect(Btn_MVExm_Visualizar, &QToolButton::clicked, this, Guarded([this] { SpeedButton2Click(); }));
    connect(Men_Pop_Exm_Evolucao, &QAction::triggered, this, Guarded([this] { Btn_MVExm_EvolucaoClick(); }));
    connect(Btn_MVExm_Evolucao, &QToolButton::clicked, this, Guarded([this] { Btn_MVExm_EvolucaoClick(); }));
    connect(Btn_MVExm_Export, &QToolButton::clicked, this, Guarded([this] { Btn_MVExm_ExportClick(); }));
    connect(Btn_MVExm_SaveDicom, &QToolButton::clicked, this, Guarded([this] { Btn_MVExm_SaveDicomClick(); }));
    connect(Btn_MVExm_SendPacs, &QToolButton::clicked, this, Guarded([this] { Btn_MVExm_SendPacsClick(); }));
}

void TfrmViewExmManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FShown limits FormShow to the first show; showing the window again after a hide reloads
    // nothing.
    if (!FShown) {
        FShown = true;
        // Guarded hands back a callable here, which is called at once.
        Guarded([this] { FormShow(); })();
    }
}

void TfrmViewExmManager::FormShow()
{
    // The program's transaction sees the database as it was when it began; a new one shows the examinations
    // other workstations saved since.
    FDataModule.Commit();
    // FAccess stays null until this point, and FiltraPacientes checks for that before it lists
    // anything.
    FAccess = std::make_unique<TBDPolycyte>(FDataModule);
    // The patients of every doctor are counted after their first rows are shown.
    FAccess->CountPatientsInSlices(true);
    // The count arrives later through Counted and replaces the label's text; Failed clears the
    // label and shows the message.
    connect(&FAccess->PatientCount(), &TSlicedCount::Counted, this,
            [this](int total) { Lbl_MVExm_PatientTotal->setText(BrowserPatientCountText(total)); });
    connect(&FAccess->PatientCount(), &TSlicedCount::Failed, this, [this](const QString& message) {
        Lbl_MVExm_PatientTotal->clear();
        Dialogs().Error(windowTitle(), QStringLiteral("Não foi possível contar os pacientes.\n\n") + message);
    });
    // The doctors are loaded before the first listing, because FiltraPacientes reads the chooser's
    // current index.
    FDoctors.Load(FDataModule, Cbb_MVExm_Doctor, true);
    FTodayOnly = false;
    // From here on, FiltraPacientes lists patients, since the flag is set and FAccess exists.
    FListRefreshEnabled = true;
    FiltraPacientes(QString(), false);
}

void TfrmViewExmManager::FiltraPacientes(const QString& sortKey, bool keepPosition)
{
    // Returns while a batch of control changes is under way, or before the first show.
    if (!FListRefreshEnabled || !FAccess)
        return;
    TPatientFilter filter;
    filter.on = FFilterOn;
    filter.searchByCpf = FSearchByCpf;
    filter.searchText = Edt_MVExm_Handbook->text();
    filter.name = Edt_MVExm_Patient->text();
    filter.active = Chk_MVExm_Ativo->isChecked();
    filter.inactive = Chk_MVExm_Inativo->isChecked();
    // Only the name, status, handbook number and CPF of these arguments reach ListPatients below.
    const TPatientListArguments arguments = filter.Arguments();
    // The date applies with the filter ON only, like the rest of the panel.
    const QString today = FFilterOn && FTodayOnly ? NumberFormat::DateToStr(QDate::currentDate()) : QString();
    const TDoctorList doctor = FDoctors.Entry(Cbb_MVExm_Doctor->currentIndex());

    // The row number is noted before the query runs again, so keepPosition goes back to the same
    // row number, which may now hold another patient.
    const int noted = Dbg_MVExm_PatientList->CurrentRowNumber();
    // With today empty, no date is passed; when Hoje is chosen, today's date goes into both date
    // positions.
    const int count = FAccess->ListPatients(arguments.name, arguments.status, arguments.prontuario, arguments.cpf,
                                            doctor.ID, QString(), today, today, sortKey, 0);
    // The label shows this count first; the sliced count may replace it later through Counted.
    Lbl_MVExm_PatientTotal->setText(BrowserPatientCountText(count));
    Lbl_MVExm_CRM->setText(doctor.CRM.isEmpty() ? QString() : QStringLiteral("CRM : ") + doctor.CRM);
    // Otherwise the grid follows the query's own current row.
    if (keepPosition)
        Dbg_MVExm_PatientList->MakeCurrent(noted);
    else
        Dbg_MVExm_PatientList->FollowQuery();
}

void TfrmViewExmManager::PatientRowShown(int row)
{
    // Lists the examinations first, so that list changes with every patient row the grid shows.
    ListaExamesPaciente(QString());
    const TListGrid::TRowStatus current = Dbg_MVExm_PatientList->RowStatus(row);
    // A row with no id above 0 counts as no patient, and both popup items are then disabled.
    const bool any = row >= 0 && current.id > 0;
    // Example: status 0 enables only "Tornar Ativo"; status 1 enables only "Tornar Inativo".
    Men_Pop_Pac_Ativo->setEnabled(any && current.status != 1);
    Men_Pop_Pac_Inativo->setEnabled(any && current.status == 1);
}

void TfrmViewExmManager::ListaExamesPaciente(const QString& sortKey)
{
    const int row = Dbg_MVExm_PatientList->CurrentRowNumber();
    Lbl_MVExm_PatName->setText(
        PatientNameCaption(Dbg_MVExm_PatientList->Value(row, QStringLiteral("PAC_NOME")).toString()));
    // Lists the examinations of this patient id and of the chooser's doctor id, sorted by sortKey.
    const int count =
        FAccess->ListExaminations(Dbg_MVExm_PatientList->Value(row, QStringLiteral("PAC_ID")).toInt(),
                                  FDoctors.Entry(Cbb_MVExm_Doctor->currentIndex()).ID, QString(), QString(), sortKey);
    Lbl_MVExm_ExameList->setText(ExaminationCountText(count));
    Dbg_MVExm_ExameList->FollowQuery();
}

void TfrmViewExmManager::MostraResumoExame()
{
    const TListGrid* grid = Dbg_MVExm_ExameList;
    const int row = grid->CurrentRowNumber();
    // Without an examination the summary of another patient's must not stay.
    if (row < 0) {
        Mem_MVExm_Resume->clear();
        return;
    }
    const auto value = [&](const char* field) {
        return FormControls::FieldText(grid->Value(row, QLatin1String(field)));
    };
    TExaminationSummary summary;
    summary.id = value("EXM_ID");
    summary.doctor = value("EXM_MED_NOME");
    // The patient's name comes from the patient grid, not from the examination row.
    summary.patient = FormControls::FieldText(
        Dbg_MVExm_PatientList->Value(Dbg_MVExm_PatientList->CurrentRowNumber(), QStringLiteral("PAC_NOME")));
    summary.eye = value("EXM_OLHO");
    summary.date = value("EXM_DATA");
    summary.diagnosis = value("EXM_DIAGNOSTICO");
    summary.notes = value("EXM_OBSERVACAO");
    Mem_MVExm_Resume->setPlainText(ExaminationSummaryText(summary));
}

void TfrmViewExmManager::SearchBoxChanged(QLineEdit* other)
{
    // Clearing the other box fires its textChanged, which calls this method again. Because refresh
    // is off by then, that nested call leaves the flag alone and its FiltraPacientes returns at
    // once, so the list is reloaded only once, below.
    if (FListRefreshEnabled) {
        FListRefreshEnabled = false;
        other->clear();
        FListRefreshEnabled = true;
    }
    FiltraPacientes(QString(), false);
}

// The name box and the handbook box exclude each other: typing in one empties the other.
void TfrmViewExmManager::Edt_MVExm_PatientChange() { SearchBoxChanged(Edt_MVExm_Handbook); }

void TfrmViewExmManager::Edt_MVExm_HandbookChange() { SearchBoxChanged(Edt_MVExm_Patient); }

void TfrmViewExmManager::Btn_MVExm_SelectClick()
{
    // Switches the search key between CPF and handbook number. Clearing a filled box fires
    // textChanged, which empties the name box and lists the patients again under the new key.
    FSearchByCpf = !FSearchByCpf;
    Btn_MVExm_Select->setText(FSearchByCpf ? QStringLiteral("CPF") : QStringLiteral("Prontuário"));
    // An empty box is left as it is, so nothing is listed again when there is no text to read
    // under the new key.
    if (!Edt_MVExm_Handbook->text().isEmpty())
        Edt_MVExm_Handbook->clear();
    Edt_MVExm_Handbook->setFocus();
}

// Status box changes keep the current row number, unlike changes of search text, date or doctor.
void TfrmViewExmManager::Chk_MVExm_AtivoClick() { FiltraPacientes(QString(), true); }

void TfrmViewExmManager::Chk_MVExm_InativoClick() { FiltraPacientes(QString(), true); }

void TfrmViewExmManager::Rdb_MVExm_SempreClick()
{
    FTodayOnly = false;
    FiltraPacientes(QString(), false);
}

void TfrmViewExmManager::Rdb_MVExm_HojeClick()
{
    FTodayOnly = true;
    FiltraPacientes(QString(), false);
}

void TfrmViewExmManager::Btn_MVExm_AllPatientsClick()
{
    // With refresh off, the textChanged signals from clearing the boxes list nothing. setChecked
    // emits no clicked, so the boxes call no handler, and one listing follows.
    FListRefreshEnabled = false;
    Edt_MVExm_Handbook->clear();
    Edt_MVExm_Patient->clear();
    // Both status boxes checked select every patient, and the date goes back to all dates.
    Chk_MVExm_Ativo->setChecked(true);
    Chk_MVExm_Inativo->setChecked(true);
    Rdb_MVExm_Sempre->setChecked(true);
    FTodayOnly = false;
    FListRefreshEnabled = true;
    FiltraPacientes(QString(), false);
}

void TfrmViewExmManager::Cbb_MVExm_DoctorChange() { FiltraPacientes(QString(), false); }

void TfrmViewExmManager::lbl_Exm_FiltroClick()
{
    // Shows or hides the panel and lists again, since the panel's values apply only while the
    // filter is ON.
    FFilterOn = !FFilterOn;
    lbl_Exm_Filtro->setText(PatientFilterCaption(FFilterOn));
    Pnl_MVExm_1->setVisible(FFilterOn);
    FiltraPacientes(QString(), false);
}

void TfrmViewExmManager::Dbg_MVExm_PatientListTitleClick(const QString& field) { FiltraPacientes(field, false); }

void TfrmViewExmManager::Dbg_MVExm_ExameListTitleClick(const QString& field) { ListaExamesPaciente(field); }

void TfrmViewExmManager::Dbg_MVExm_PatientListKeyUp(int key)
{
    // Enter in the patient list moves focus to the examinations and changes no status.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Dbg_MVExm_ExameList->setFocus();
        return;
    }
    // Insert and Delete ask first, and only a confirmed switch reloads the list at the same row
    // number.
    if (SwitchPatientStatusByKey(*Dbg_MVExm_PatientList, *FAccess, key))
        FiltraPacientes(QString(), true);
}

void TfrmViewExmManager::Dbg_MVExm_ExameListKeyUp(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        SpeedButton2Click();
    else if (key == Qt::Key_Escape)
        Dbg_MVExm_PatientList->setFocus();
}

void TfrmViewExmManager::Dbg_MVExm_ExameListDblClick() { SpeedButton2Click(); }

void TfrmViewExmManager::SetStatusOfCurrentRow(int status)
{
    // The popup items switch the status without a question, unlike the keys; PatientRowShown
    // enables only the item that would change something.
    const int row = Dbg_MVExm_PatientList->CurrentRowNumber();
    if (row < 0)
        return;
    FAccess->SetPatientStatus(Dbg_MVExm_PatientList->RowStatus(row).id, status);
    FiltraPacientes(QString(), true);
}

void TfrmViewExmManager::Men_Pop_Pac_AtivoClick() { SetStatusOfCurrentRow(1); }

void TfrmViewExmManager::Men_Pop_Pac_InativoClick() { SetStatusOfCurrentRow(0); }

void TfrmViewExmManager::SpeedButton2Click()
{
    // Without an examination row there is nothing to review (an id of 0 would start a new examination).
    const int row = Dbg_MVExm_ExameList->CurrentRowNumber();
    if (row < 0)
        return;
    // The patient id goes along with the examination id, and each review that opens is kept in
    // FExaminations for closing later.
    const int patientRow = Dbg_MVExm_PatientList->CurrentRowNumber();
    // OpenReview may return null, and then nothing is kept.
    if (TfrmExamination* review = ExaminationWindows::OpenReview(
            FShell, FDataModule, Dbg_MVExm_ExameList->Value(row, QStringLiteral("EXM_ID")).toInt(),
            Dbg_MVExm_PatientList->Value(patientRow, QStringLiteral("PAC_ID")).toInt(), FExam))
        FExaminations.append(review);
}

void TfrmViewExmManager::Btn_MVExm_EvolucaoClick()
{
    const int row = Dbg_MVExm_PatientList->CurrentRowNumber();
    // With no patient row, patient 0 is passed on to TfrmFollowUp::Open.
    const std::int32_t patient = row < 0 ? 0 : Dbg_MVExm_PatientList->Value(row, QStringLiteral("PAC_ID")).toInt();
    // Storing a baseline (or bringing an older database forward) commits, which closes the lists: they are
    // rebuilt.
    TfrmFollowUp::Open(FShell, FDataModule, patient, [self = QPointer(this)] {
        if (self)
            self->FiltraPacientes(QString(), true);
    });
}

QList<TfrmExamination*> TfrmViewExmManager::ExaminationWindows() const
{
    QList<TfrmExamination*> open;
    // Reviews closed since they opened have null pointers and are left out, though FExaminations
    // still holds those entries.
    for (const QPointer<TfrmExamination>& window : FExaminations) {
        if (window)
            open.append(window.data());
    }
    return open;
}

void TfrmViewExmManager::SpeedButton1Click() { CloseRecordWindow(this); }

void TfrmViewExmManager::Btn_MVExm_ExportClick()
{
    // Nothing can be exported until a patient listing has run and stored its SQL.
    if (!FAccess || FAccess->LastPatientSQL.isEmpty())
        return;
    // Refused before the operator names a file.
    if (!ActionAudit::Allowed(FDataModule, TRight::Report))
        return;
    const QString filters = ListExport::FileFilters();
    const QString path =
        Dialogs().SaveFileName(QStringLiteral("Exportar lista"), QStringLiteral("exames.csv"), filters);
    if (path.isEmpty())
        return;
    // The export runs the last patient query again, with its parameters and the chosen doctor's
    // id.
    const TExportSelection selection{FAccess->LastPatientSQL, FAccess->LastPatientParameters,
                                     FDoctors.Entry(Cbb_MVExm_Doctor->currentIndex()).ID};
    ListExport::Run(this, FDataModule, selection, path);
}

void TfrmViewExmManager::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // FClosed limits the cleanup to the first close event.
    if (FClosed)
        return;
    FClosed = true;
    // The review windows opened here go with it.
    for (TfrmExamination* window : ExaminationWindows())
        CloseRecordWindow(window);
    // The shell's main menu is enabled again once the browser closes.
    FShell.EnableMainMenu();
}

std::int32_t TfrmViewExmManager::CurrentExaminationId() const
{
    const int row = Dbg_MVExm_ExameList->CurrentRowNumber();
    // 0 means no examination, and the DICOM and PACS commands run only for ids above 0.
    return row < 0 ? 0 : Dbg_MVExm_ExameList->Value(row, QStringLiteral("EXM_ID")).toInt();
}

void TfrmViewExmManager::Btn_MVExm_SaveDicomClick()
{
    if (const std::int32_t id = CurrentExaminationId(); id > 0)
        ArchiveCommands::SaveDicom(FDataModule, id);
}

void TfrmViewExmManager::Btn_MVExm_SendPacsClick()
{
    if (const std::int32_t id = CurrentExaminationId(); id > 0)
        ArchiveCommands::SendToPacs(this, FDataModule, id);
}
