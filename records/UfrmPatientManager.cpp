/*
 * Runs the patient register window: a form of one patient's fields beside a filterable list of
 * patients, both built once in the constructor. FForm ties each form control to a TPaciente member
 * and a list column. DbGridToRegEdit copies the current list row into the form, and FormToRecord
 * copies the form into FCurrentPatient before SavePatient. FAccess exists only from the first
 * show, and AtualizaListaPaciente does nothing before then or while FListRefreshEnabled is false.
 * The filter handlers use that flag to change several controls with a single list query.
 * FNewRecordMode and FHoldForm stop a change of list row from overwriting the form while a new
 * patient is typed or a failed save is being corrected.
 */
#include "UfrmPatientManager.h"

#include "ClickLabel.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "ExaminationLists.h"
#include "FormControls.h"
#include "ListGrid.h"
#include "ListRowColours.h"
#include "MaskEdit.h"
#include "PatientFilter.h"
#include "PatientStatusKeys.h"
#include "RecordWindowParts.h"
#include "Shell.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "WindowLook.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <limits>

using namespace RecordWindowParts;

namespace {

// A function-local static, so one launcher is shared by every window of this class. It stays empty
// until SetExaminationLauncher is called.
std::function<void()>& ExaminationLauncher()
{
    static std::function<void()> opener;
    return opener;
}

// Turns whatever is typed into capitals, as the sex box asks.
class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the input to capitals in place and accepts any text, the empty one included.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// The default invalid colour leaves the box without a style sheet. A valid colour paints the box's
// background, as the status boxes do with the list's row colours.
QCheckBox* CheckBox(const char* objectName, const QString& caption, bool checked, const QColor& colour = QColor())
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromUtf8(objectName));
    box->setChecked(checked);
    if (colour.isValid())
        box->setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; padding: 2px 6px; }").arg(colour.name()));
    return box;
}

} // namespace

// Builds and connects the controls only. The database is first touched in FormShow, on the first
// show.
TfrmPatientManager::TfrmPatientManager(TDataModule1& dataModule, TShell& shell, QWidget* parent)
    : QWidget(parent), FDataModule(dataModule), FShell(shell)
{
    setObjectName(QStringLiteral("frmPatientManager"));
    setWindowTitle(QStringLiteral("Paciente"));
    ApplyWindowLook(this);
    BuildWindow();
    ConnectEvents();
}

TfrmPatientManager::~TfrmPatientManager() = default;

// Stored in the shared static. FormShow reads it only at a window's first show to enable "Novo
// Exame", so a launcher set later does not enable the button of a window already shown.
void TfrmPatientManager::SetExaminationLauncher(std::function<void()> opener)
{
    ExaminationLauncher() = std::move(opener);
}

void TfrmPatientManager::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHeader());
    auto* body = new QHBoxLayout;
    body->addWidget(BuildForm(), 5);
    body->addWidget(BuildList(), 6);
    layout->addLayout(body, 1);

    // One 100 ms shot started by spb_bdNewClick; its timeout clears the form in tmr_ClearTimer.
    tmr_Clear = new QTimer(this);
    tmr_Clear->setObjectName(QStringLiteral("tmr_Clear"));
    tmr_Clear->setInterval(100);
    tmr_Clear->setSingleShot(true);
}

QWidget* TfrmPatientManager::BuildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto* layout = new QHBoxLayout(header);
    spb_bdNew =
        HeaderButton("spb_bdNew", QStringLiteral("Iniciar novo cadastro"), QStringLiteral("Incluir Novo Paciente"));
    spb_bdSave = HeaderButton("spb_bdSave", QStringLiteral("Salvar/Atualizar cadastro"),
                              QStringLiteral("Salvar Dados do Paciente"));
    spb_bdErase =
        HeaderButton("spb_bdErase", QStringLiteral("Inativar cadastro"), QStringLiteral("Tornar o Paciente Inativo"));
    spb_bdRestore = HeaderButton("spb_bdRestore", QStringLiteral("Recuperar cadastro inativo"),
                                 QStringLiteral("Tornar o Paciente Ativo"));
    spb_bdCancel = HeaderButton("spb_bdCancel", QStringLiteral("Cancelar Inserção"));
    SpeedButton2 = HeaderButton("SpeedButton2", QStringLiteral("Novo Exame"));
    SpeedButton1 = HeaderButton("SpeedButton1", QStringLiteral("Menu Principal"), QStringLiteral("Sair do Formulário"));
    for (QToolButton* button :
         {spb_bdNew, spb_bdSave, spb_bdErase, spb_bdRestore, spb_bdCancel, SpeedButton2, SpeedButton1})
        layout->addWidget(button);
    layout->addWidget(HelpText(QStringLiteral("Cadastro de pacientes"),
                               QStringLiteral("Selecione um paciente da lista para visualizar ou atualizar\r\nseu "
                                              "cadastro ou clique em \"Iniciar novo cadastro\" e\r\npreencha os "
                                              "dados para cadastrar um novo paciente.\r\n\r\nClique em "
                                              "\"Filtro=OFF\", acima da lista de pacientes,\r\npara realizar busca "
                                              "por nomes ou reativar cadastros.")),
                      1);
    return header;
}

QWidget* TfrmPatientManager::BuildForm()
{
    Mke_Pac_Prontuario = new TMaskEdit(QStringLiteral("Mke_Pac_Prontuario"), QStringLiteral("9999999999;1; "));
    Edt_PAC_Nome = Edit("Edt_PAC_Nome");
    Cbb_PAC_Sexo = ComboBox("Cbb_PAC_Sexo", {QStringLiteral("M"), QStringLiteral("F")}, true);
    // Parented to the combo box, so it is deleted with it.
    Cbb_PAC_Sexo->setValidator(new TUpperCaseValidator(Cbb_PAC_Sexo));
    auto* profissao = Edit("Edt_PAC_Profissao");
    auto* civil = ComboBox("Cbb_PAC_Civil",
                           {QStringLiteral("Solteiro(a)"), QStringLiteral("Casado(a)"), QStringLiteral("Separado(a)"),
                            QStringLiteral("Divorciado(a)"), QStringLiteral("Viúvo(a)")},
                           true);
    auto* sangue = ComboBox("Cbb_PAC_Sangue",
                            {QStringLiteral("A+"), QStringLiteral("A-"), QStringLiteral("B+"), QStringLiteral("B-"),
                             QStringLiteral("AB+"), QStringLiteral("AB-"), QStringLiteral("O+"), QStringLiteral("O-")},
                            true, 15);
    auto* cpf = new TMaskEdit(QStringLiteral("Mke_PAC_CPF"), kCpfMask);
    auto* rg = Edit("Edt_PAC_RG");
    auto* orgao = Edit("Edt_PAC_Orgao");
    auto* nascimento = new TMaskEdit(QStringLiteral("Mke_PAC_Nascimento"), QStringLiteral("!99/99/0000;1;_"));
    auto* natural = Edit("Edt_PAC_Natural");
    auto* natUF = ComboBox("Cbb_PAC_NatUF", StateCodes(), true, 20);
    auto* pai = Edit("Edt_PAC_Pai");
    auto* mae = Edit("Edt_PAC_Mae");
    // The contact controls are built once and used twice: bound through BindContact with the "PAC"
    // prefix and laid out by ContactGroup.
    const TContactControls contact = ContactControls(QStringLiteral("PAC"), true);
    Mem_PAC_Observacao = new QPlainTextEdit;
    Mem_PAC_Observacao->setObjectName(QStringLiteral("Mem_PAC_Observacao"));
    Mem_PAC_Observacao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btn_PAC_Obs_Clear = new QPushButton(QStringLiteral("Limpar"));
    btn_PAC_Obs_Clear->setObjectName(QStringLiteral("btn_PAC_Obs_Clear"));

    // Each binding pairs a control with a TPaciente member and a column name. FForm works through
    // these pairs when it shows a list row, copies the form into FCurrentPatient, shows saved
    // fields or clears the form.
    FForm.Bind(Mke_Pac_Prontuario, &TPaciente::Prontuario, QStringLiteral("PAC_PRONTUARIO"));
    FForm.Bind(Edt_PAC_Nome, &TPaciente::Nome, QStringLiteral("PAC_NOME"));
    FForm.Bind(Cbb_PAC_Sexo, &TPaciente::Sexo, QStringLiteral("PAC_SEXO"));
    FForm.Bind(profissao, &TPaciente::Prof, QStringLiteral("PAC_PROF"));
    FForm.Bind(civil, &TPaciente::Civil, QStringLiteral("PAC_CIVIL"));
    FForm.Bind(sangue, &TPaciente::Sangue, QStringLiteral("PAC_SANGUE"));
    FForm.Bind(cpf, &TPaciente::CPF, QStringLiteral("PAC_CPF"));
    FForm.Bind(rg, &TPaciente::RG, QStringLiteral("PAC_RG"));
    FForm.Bind(orgao, &TPaciente::Orgao, QStringLiteral("PAC_ORGAO"));
    FForm.Bind(nascimento, &TPaciente::Nascimento, QStringLiteral("PAC_NASCIMENTO"));
    FForm.Bind(natural, &TPaciente::Natural, QStringLiteral("PAC_NATURAL"));
    FForm.Bind(natUF, &TPaciente::NatUF, QStringLiteral("PAC_NAT_UF"));
    FForm.Bind(pai, &TPaciente::Pai, QStringLiteral("PAC_PAI"));
    FForm.Bind(mae, &TPaciente::Mae, QStringLiteral("PAC_MAE"));
    FForm.BindContact(contact, QStringLiteral("PAC"));
    FForm.Bind(Mem_PAC_Observacao, &TPaciente::Observacoes, QStringLiteral("PAC_OBSERVACOES"));

    GPb_PAC_Registro =
        FormGroup("GPb_PAC_Registro", QStringLiteral("Registro"),
                  {{{QStringLiteral("Prontuário"), Mke_Pac_Prontuario, 2}, {QStringLiteral("Sexo"), Cbb_PAC_Sexo, 1}},
                   {{QStringLiteral("Nome"), Edt_PAC_Nome}},
                   {{QStringLiteral("Profissão"), profissao, 3}, {QStringLiteral("Estado Civil"), civil, 2}},
                   {{QStringLiteral("Tipo Sanguíneo"), sangue, 1}, {QStringLiteral("CPF"), cpf, 2}},
                   {{QStringLiteral("RG"), rg, 2},
                    {QStringLiteral("Orgão Expeditor"), orgao, 1},
                    {QStringLiteral("Nasc."), nascimento, 2}},
                   {{QStringLiteral("Naturalidade"), natural, 4}, {QStringLiteral("UF"), natUF, 1}},
                   {{QStringLiteral("Pai"), pai}},
                   {{QStringLiteral("Mãe"), mae}}});
    GPb_PAC_Contato = ContactGroup("GPb_PAC_Contato", contact);
    return StackedForm(
        {GPb_PAC_Registro, GPb_PAC_Contato, NotesGroup("GPb_PAC_Observacoes", Mem_PAC_Observacao, btn_PAC_Obs_Clear)});
}

// Starts hidden, shown only by SetFilterOn(true). Defaults are active patients of both sexes, with
// inactive ones unchecked.
QWidget* TfrmPatientManager::BuildFilterPanel()
{
    GPb_PAC_Filtros = new QGroupBox;
    GPb_PAC_Filtros->setObjectName(QStringLiteral("GPb_PAC_Filtros"));
    Btn_Pac_Select = new QPushButton(QStringLiteral("Prontuário"));
    Btn_Pac_Select->setObjectName(QStringLiteral("Btn_Pac_Select"));
    Edt_PAC_HandBook = Edit("Edt_PAC_HandBook");
    Edt_PAC_FNome = Edit("Edt_PAC_FNome");
    Chk_PAC_Ativo = CheckBox("Chk_PAC_Ativo", QStringLiteral("Ativo"), true, ActiveRowColour());
    Chk_PAC_Inativo = CheckBox("Chk_PAC_Inativo", QStringLiteral("Inativo"), false, InactiveRowColour());
    Chk_PAC_Masculino = CheckBox("Chk_PAC_Masculino", QStringLiteral("M"), true);
    Chk_PAC_Feminino = CheckBox("Chk_PAC_Feminino", QStringLiteral("F"), true);
    Btn_Pac_Todos = new QPushButton(QStringLiteral("Todos os Pacientes"));
    Btn_Pac_Todos->setObjectName(QStringLiteral("Btn_Pac_Todos"));

    auto* layout = new QVBoxLayout(GPb_PAC_Filtros);
    auto* search = new QHBoxLayout;
    search->addWidget(Btn_Pac_Select);
    search->addWidget(Edt_PAC_HandBook, 1);
    search->addWidget(new QLabel(QStringLiteral("Nome")));
    search->addWidget(Edt_PAC_FNome, 3);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("Status")));
    boxes->addWidget(Chk_PAC_Ativo);
    boxes->addWidget(Chk_PAC_Inativo);
    boxes->addSpacing(16);
    boxes->addWidget(new QLabel(QStringLiteral("Sexo")));
    boxes->addWidget(Chk_PAC_Masculino);
    boxes->addWidget(Chk_PAC_Feminino);
    boxes->addStretch(1);
    boxes->addWidget(Btn_Pac_Todos);
    layout->addLayout(search);
    layout->addLayout(boxes);
    GPb_PAC_Filtros->hide();
    return GPb_PAC_Filtros;
}

QWidget* TfrmPatientManager::BuildList()
{
    auto* group = new QGroupBox;
    group->setObjectName(QStringLiteral("GPb_PAC_Lista"));
    // Clicking the label toggles the filter in lbl_PAC_FiltroClick. It starts with the caption for
    // the filter being off, matching the hidden panel.
    lbl_PAC_Filtro = new TClickLabel(QStringLiteral("lbl_PAC_Filtro"));
    lbl_PAC_Filtro->setText(PatientFilterCaption(false));
    QFont bold = lbl_PAC_Filtro->font();
    bold.setBold(true);
    lbl_PAC_Filtro->setFont(bold);
    lbl_PAC_Info_List = ListHeading("lbl_PAC_Info_List");

    DbgPatientManager = new TListGrid(QStringLiteral("DbgPatientManager"));
    // The grid shows the data module's patient query through its data source. The CPF column is
    // formatted by CpfCellText and the age column is centred.
    DbgPatientManager->Bind(FDataModule.DSPACLIST, FDataModule.IBQPacList,
                            {{QStringLiteral("PAC_PRONTUARIO"), QStringLiteral("Prontuário"), 90},
                             {QStringLiteral("PAC_NOME"), QStringLiteral("Paciente"), 320},
                             {QStringLiteral("PAC_CPF"), QStringLiteral("CPF"), 120, Qt::AlignCenter, CpfCellText},
                             {QStringLiteral("PAC_IDADE"), QStringLiteral("Idade"), 50, Qt::AlignCenter}});
    // RowStatus reads its status and id from these two columns. DbgPatientManagerCurrentRow and
    // SetStatusOfCurrentRow depend on them.
    DbgPatientManager->SetStatusColumns(QStringLiteral("PAC_STATUS"), QStringLiteral("PAC_ID"));
    DbgPatientManager->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both actions are parented to the window and added to a new menu on each right-click. Their
    // enabled state is set in DbgPatientManagerCurrentRow.
    mnuTornarAtivo = new QAction(QStringLiteral("Tornar Ativo"), this);
    mnuTornarAtivo->setObjectName(QStringLiteral("mnuTornarAtivo"));
    mnuTornarInativo = new QAction(QStringLiteral("Tornar Inativo"), this);
    mnuTornarInativo->setObjectName(QStringLiteral("mnuTornarInativo"));

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(lbl_PAC_Filtro);
    layout->addWidget(BuildFilterPanel());
    layout->addWidget(lbl_PAC_Info_List);
    layout->addWidget(DbgPatientManager, 1);
    return group;
}

void TfrmPatientManager::ConnectEvents()
{
    connect(spb_bdNew, &QToolButton::clicked, this, Guarded([this] { spb_bdNewClick(); }));
    connect(spb_bdSave, &QToolButton::clicked, this, Guarded([this] { spb_bdSaveClick(); }));
    connect(spb_bdErase, &QToolButton::clicked, this, Guarded([this] { spb_bdEraseClick(); }));
    connect(spb_bdRestore, &QToolButton::clicked, this, Guarded([this] { spb_bdRestoreClick(); }));
    connect(spb_bdCancel, &QToolButton::clicked, this, Guarded([this] { spb_bdCancelClick(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { CloseRecordWindow(this); }));
    connect(SpeedButton2, &QToolButton::clicked, this, Guarded([this] { SpeedButton2Click(); }));
    // Clearing takes effect only while the notes box is enabled, which EnableForm controls.
    connect(btn_PAC_Obs_Clear, &QPushButton::clicked, this, Guarded([this] {
                if (Mem_PAC_Observacao->isEnabled())
                    Mem_PAC_Observacao->clear();
            }));
    connect(tmr_Clear, &QTimer::timeout, this, Guarded([this] { tmr_ClearTimer(); }));

    connect(Edt_PAC_FNome, &QLineEdit::textChanged, this, Guarded([this] { Edt_PAC_FNomeChange(); }));
    connect(Edt_PAC_HandBook, &QLineEdit::textChanged, this, Guarded([this] { Edt_PAC_HandBookChange(); }));
    connect(Btn_Pac_Select, &QPushButton::clicked, this, Guarded([this] { Btn_Pac_SelectClick(); }));
    connect(Btn_Pac_Todos, &QPushButton::clicked, this, Guarded([this] { Btn_Pac_TodosClick(); }));
    connect(lbl_PAC_Filtro, &TClickLabel::clicked, this, Guarded([this] { lbl_PAC_FiltroClick(); }));
    // clicked is emitted only on user interaction, not by setChecked. Btn_Pac_TodosClick can
    // therefore tick all four boxes without a query per box. The list keeps its row number.
    for (QCheckBox* box : {Chk_PAC_Ativo, Chk_PAC_Inativo, Chk_PAC_Masculino, Chk_PAC_Feminino})
        connect(box, &QCheckBox::clicked, this, Guarded([this] { AtualizaListaPaciente(QString(), true); }));

    // Each change of current row updates the buttons and the menu, and may copy the row into the
    // form.
    connect(DbgPatientManager, &TListGrid::CurrentRowShown, this,
            Guarded([this](int row) { DbgPatientManagerCurrentRow(row); }));
    connect(DbgPatientManager, &TListGrid::clicked, this, Guarded([this] { DbgPatientManagerCellClick(); }));
    connect(DbgPatientManager, &TListGrid::doubleClicked, this, Guarded([this] { DbgPatientManagerDblClick(); }));
    connect(DbgPatientManager, &TListGrid::TitleClicked, this,
            Guarded([this](const QString& field) { DbgPatientManagerTitleClick(field); }));
    connect(DbgPatientManager, &TListGrid::KeyReleased, this,
            Guarded([this](int key) { DbgPatientManagerKeyUp(key); }));
    connect(DbgPatientManager, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu menu;
        menu.addAction(mnuTornarAtivo);
        menu.addAction(mnuTornarInativo);
        menu.exec(DbgPatientManager->viewport()->mapToGlobal(position));
    });
    // Status 1 is active and 0 inactive, as DbgPatientManagerCurrentRow reads it.
    connect(mnuTornarAtivo, &QAction::triggered, this, Guarded([this] { SetStatusOfCurrentRow(1); }));
    connect(mnuTornarInativo, &QAction::triggered, this, Guarded([this] { SetStatusOfCurrentRow(0); }));
}

void TfrmPatientManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs on the first show only, so the database access and the first list are made
    // once.
    if (!FShown) {
        FShown = true;
        Guarded([this] { FormShow(); })();
    }
}

void TfrmPatientManager::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // FClosed makes the main menu get enabled once, even when closeEvent arrives more than once.
    if (!FClosed) {
        FClosed = true;
        FShell.EnableMainMenu();
    }
}

void TfrmPatientManager::FormShow()
{
    // Database access exists from here on. The list is refreshed for the first time only after the
    // flag is set and the upgrade has run.
    FAccess = std::make_unique<TBDPolycyte>(FDataModule);
    FListRefreshEnabled = true;
    FAccess->UpgradeDatabase();
    // All record buttons are hidden and the form is disabled until a row is clicked or "Iniciar
    // novo cadastro" is used.
    ShowRecordButtons(false, false, false, false);
    EnableForm(false);
    SpeedButton2->setEnabled(static_cast<bool>(ExaminationLauncher()));
    AtualizaListaPaciente(QString(), false);
}

void TfrmPatientManager::ShowRecordButtons(bool save, bool erase, bool restore, bool cancel)
{
    spb_bdSave->setVisible(save);
    spb_bdErase->setVisible(erase);
    spb_bdRestore->setVisible(restore);
    spb_bdCancel->setVisible(cancel);
}

void TfrmPatientManager::EnableForm(bool enabled)
{
    GPb_PAC_Registro->setEnabled(enabled);
    GPb_PAC_Contato->setEnabled(enabled);
    Mem_PAC_Observacao->setEnabled(enabled);
}

// Builds the filter from the controls' current values and lets TPatientFilter turn it into the
// query's arguments. The count returned by the query fills the info line.
void TfrmPatientManager::AtualizaListaPaciente(const QString& sortKey, bool keepPosition)
{
    if (!FListRefreshEnabled || !FAccess)
        return;
    TPatientFilter filter;
    filter.on = FFilterOn;
    filter.searchByCpf = FSearchByCpf;
    filter.searchText = Edt_PAC_HandBook->text();
    filter.name = Edt_PAC_FNome->text();
    filter.active = Chk_PAC_Ativo->isChecked();
    filter.inactive = Chk_PAC_Inativo->isChecked();
    filter.male = Chk_PAC_Masculino->isChecked();
    filter.female = Chk_PAC_Feminino->isChecked();
    const TPatientListArguments arguments = filter.Arguments();

    // The row number is noted before the query reopens the list. With keepPosition the same number
    // is made current again; otherwise the grid follows the query's own position.
    const int noted = DbgPatientManager->CurrentRowNumber();
    const int count = FAccess->ListPatients(arguments.name, arguments.status, arguments.prontuario, arguments.cpf, -1,
                                            arguments.sex, QString(), QString(), sortKey, 0);
    if (keepPosition)
        DbgPatientManager->MakeCurrent(noted);
    else
        DbgPatientManager->FollowQuery();
    lbl_PAC_Info_List->setText(PatientCountText(count));
}

void TfrmPatientManager::DbgPatientManagerCurrentRow(int row)
{
    // Status 1 is an active patient: it can be inactivated but not restored. Every other status
    // can be restored only for a real row, one with an id above 0.
    const TListGrid::TRowStatus current = DbgPatientManager->RowStatus(row);
    // The row is copied into the form except while a new patient is being typed or a failed save
    // is being held, so typed values stay.
    const bool copy = !FNewRecordMode && !FHoldForm;
    if (current.status == 1) {
        spb_bdErase->setEnabled(true);
        spb_bdRestore->setEnabled(false);
        mnuTornarAtivo->setEnabled(false);
        mnuTornarInativo->setEnabled(true);
        if (copy)
            DbGridToRegEdit();
        return;
    }
    if (copy)
        DbGridToRegEdit();
    const bool any = current.id > 0;
    spb_bdErase->setEnabled(false);
    spb_bdRestore->setEnabled(any);
    mnuTornarAtivo->setEnabled(any);
    mnuTornarInativo->setEnabled(false);
}

void TfrmPatientManager::DbGridToRegEdit()
{
    const int row = DbgPatientManager->CurrentRowNumber();
    // FCurrentPatient.ID comes from the row's PAC_ID. Erase, restore and save of an existing
    // patient all use it.
    FCurrentPatient.ID = DbgPatientManager->Value(row, QStringLiteral("PAC_ID")).toInt();
    FForm.ShowRow(*DbgPatientManager, row);
}

void TfrmPatientManager::LimpaCampos() { FForm.Clear(); }

void TfrmPatientManager::FormToRecord() { FForm.CopyTo(FCurrentPatient); }

void TfrmPatientManager::DbgPatientManagerCellClick()
{
    // Save, erase and restore are shown for the clicked patient; cancel keeps whatever visibility
    // it had.
    ShowRecordButtons(true, true, true, spb_bdCancel->isVisible());
    EnableForm(true);
    FNewRecordMode = false;
    DbGridToRegEdit();
}

void TfrmPatientManager::DbgPatientManagerDblClick() { Mke_Pac_Prontuario->setFocus(); }

void TfrmPatientManager::DbgPatientManagerTitleClick(const QString& field) { AtualizaListaPaciente(field, false); }

void TfrmPatientManager::DbgPatientManagerKeyUp(int key)
{
    // The list is reloaded, on the same row number, only when the key actually switched the
    // patient's status.
    if (SwitchPatientStatusByKey(*DbgPatientManager, *FAccess, key))
        AtualizaListaPaciente(QString(), true);
}

void TfrmPatientManager::SetStatusOfCurrentRow(int status)
{
    const int row = DbgPatientManager->CurrentRowNumber();
    // Without a current row there is nothing to change.
    if (row < 0)
        return;
    FAccess->SetPatientStatus(DbgPatientManager->RowStatus(row).id, status);
    AtualizaListaPaciente(QString(), true);
}

void TfrmPatientManager::spb_bdNewClick()
{
    ShowRecordButtons(true, false, false, true);
    EnableForm(true);
    // The grid is disabled so no row click can replace the form while the new patient is typed.
    DbgPatientManager->setEnabled(false);
    // The form is cleared 100 ms later in tmr_ClearTimer, not here. A cancel in the meantime stops
    // the timer and nothing is cleared.
    tmr_Clear->start();
    // An id of -1 marks a record not yet in the database.
    FCurrentPatient.ID = -1;
    Mke_Pac_Prontuario->setFocus();
    FNewRecordMode = true;
}

void TfrmPatientManager::tmr_ClearTimer()
{
    tmr_Clear->stop();
    LimpaCampos();
}

void TfrmPatientManager::spb_bdSaveClick()
{
    FormToRecord();
    const int noted = DbgPatientManager->CurrentRowNumber();
    // In new-record mode the id is forced back to -1, whatever DbGridToRegEdit may have set
    // meanwhile.
    if (FNewRecordMode)
        FCurrentPatient.ID = -1;
    if (!FAccess->SavePatient(FCurrentPatient)) {
        // The list is reopened on the same row without copying it into the form, so what was typed stays
        // there to be corrected.
        FHoldForm = true;
        try {
            FDataModule.CommitAndRefresh(QStringLiteral("patient"));
            DbgPatientManager->MakeCurrent(noted);
        } catch (...) {
            // FHoldForm is cleared on both paths. An exception from the commit or the row
            // selection is rethrown after clearing it.
            FHoldForm = false;
            throw;
        }
        FHoldForm = false;
        return;
    }
    // The nine text members are shown again as FCurrentPatient holds them after SavePatient.
    FForm.ShowFields(FCurrentPatient,
                     {&TPaciente::Nome, &TPaciente::Prof, &TPaciente::Natural, &TPaciente::Pai, &TPaciente::Mae,
                      &TPaciente::Logradouro, &TPaciente::Complemento, &TPaciente::Bairro, &TPaciente::Email});
    // The list is reloaded in PAC_ID order with the "-PAC_ID" sort key.
    AtualizaListaPaciente(QStringLiteral("-PAC_ID"), false);
    QString message;
    if (FNewRecordMode) {
        // The new patient has the highest id: the last row of the list in id order.
        DbgPatientManager->MakeCurrent(std::numeric_limits<int>::max());
        message = QStringLiteral("Novo Registro Cadastrado Com Sucesso!");
        // After a new patient only cancel may stay visible; the grid is enabled again.
        ShowRecordButtons(false, false, false, spb_bdCancel->isVisible());
        DbgPatientManager->setEnabled(true);
    } else {
        DbgPatientManager->MakeCurrent(noted);
        message = QStringLiteral("Registro Atualizado Com Sucesso!");
    }
    // Silent suppresses the success message only; the list and the commit below run either way.
    if (!FAccess->Silent)
        Dialogs().Information(QStringLiteral("Polycyte"), message);
    DbgPatientManager->setFocus();
    FNewRecordMode = false;
    // The row is noted again because CommitAndRefresh reopens the list; it is then made current
    // once more.
    const int current = DbgPatientManager->CurrentRowNumber();
    FDataModule.CommitAndRefresh(QStringLiteral("patient"));
    DbgPatientManager->MakeCurrent(current);
}

void TfrmPatientManager::spb_bdEraseClick()
{
    // Uses the id of the row last copied into the form. After the reload on the same row number,
    // the form shows whatever row is current then.
    FAccess->InactivatePatient(FCurrentPatient.ID);
    AtualizaListaPaciente(QString(), true);
    DbGridToRegEdit();
}

void TfrmPatientManager::spb_bdRestoreClick()
{
    // The row number is noted first and made current again after the reload and the copy into the
    // form.
    const int noted = DbgPatientManager->CurrentRowNumber();
    FAccess->RestorePatient(FCurrentPatient.ID);
    AtualizaListaPaciente(QString(), true);
    DbGridToRegEdit();
    DbgPatientManager->MakeCurrent(noted);
}

void TfrmPatientManager::spb_bdCancelClick()
{
    ShowRecordButtons(false, false, false, false);
    EnableForm(false);
    DbgPatientManager->setEnabled(true);
    // A pending clear from spb_bdNewClick is dropped, so the form keeps what it showed.
    tmr_Clear->stop();
    FNewRecordMode = false;
    // What drawing the current row would do: show that row in the form again.
    DbgPatientManager->MakeCurrent(DbgPatientManager->CurrentRowNumber());
}

void TfrmPatientManager::SpeedButton2Click()
{
    // Without a launcher the button does nothing.
    if (!ExaminationLauncher())
        return;
    ExaminationLauncher()();
    CloseRecordWindow(this);
    // The launcher took this window's place: the main window's commands stay locked while it is up.
    FShell.DisableMainMenu();
}

// Name and record-number searches exclude each other: typing here clears the other box. Its own
// textChanged then finds the flag false and returns, so only one query runs.
void TfrmPatientManager::Edt_PAC_FNomeChange()
{
    if (!FListRefreshEnabled)
        return;
    FListRefreshEnabled = false;
    Edt_PAC_HandBook->clear();
    FListRefreshEnabled = true;
    AtualizaListaPaciente(QString(), false);
}

// The mirror of Edt_PAC_FNomeChange: the name box is cleared without a query of its own, and then
// one list query runs.
void TfrmPatientManager::Edt_PAC_HandBookChange()
{
    if (!FListRefreshEnabled)
        return;
    FListRefreshEnabled = false;
    Edt_PAC_FNome->clear();
    FListRefreshEnabled = true;
    AtualizaListaPaciente(QString(), false);
}

void TfrmPatientManager::Btn_Pac_SelectClick()
{
    // Toggles what the search box matches, CPF or record number, and shows it on the button.
    FSearchByCpf = !FSearchByCpf;
    Btn_Pac_Select->setText(FSearchByCpf ? QStringLiteral("CPF") : QStringLiteral("Prontuário"));
    // Clearing a non-empty box runs Edt_PAC_HandBookChange and so refreshes the list; an empty box
    // is left as is.
    if (!Edt_PAC_HandBook->text().isEmpty())
        Edt_PAC_HandBook->clear();
    Edt_PAC_HandBook->setFocus();
}

void TfrmPatientManager::Btn_Pac_TodosClick()
{
    // With the flag off, clearing both search boxes runs no queries; only the refresh at the end
    // does.
    FListRefreshEnabled = false;
    Edt_PAC_HandBook->clear();
    Edt_PAC_FNome->clear();
    for (QCheckBox* box : {Chk_PAC_Ativo, Chk_PAC_Inativo, Chk_PAC_Masculino, Chk_PAC_Feminino})
        box->setChecked(true);
    FListRefreshEnabled = true;
    AtualizaListaPaciente(QString(), false);
}

void TfrmPatientManager::lbl_PAC_FiltroClick() { SetFilterOn(!FFilterOn); }

void TfrmPatientManager::SetFilterOn(bool on)
{
    // FFilterOn goes into every later query as filter.on, and the panel with the filter controls
    // is shown or hidden to match.
    FFilterOn = on;
    lbl_PAC_Filtro->setText(PatientFilterCaption(on));
    GPb_PAC_Filtros->setVisible(on);
    AtualizaListaPaciente(QString(), false);
}
