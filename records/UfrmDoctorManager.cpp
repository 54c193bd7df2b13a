/*
 * Builds the doctor registration window: a header of record buttons, a form whose controls FForm
 * binds to TMedico members and MED_ columns, and a grid bound to the data module's doctor query.
 * FAccess (TBDPolycyte) is created on the first show, so every handler that uses it needs FormShow
 * to have run first. FCurrentDoctor.ID carries the state: 0 before any doctor is shown, -1 while a
 * new one is entered, otherwise the id of the row last shown. Clicking a row shows it in the form;
 * "Novo" clears the form and locks the grid until a successful save or "Cancelar"; save,
 * inactivate and restore go through FAccess and reload the list.
 */
#include "UfrmDoctorManager.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "ExaminationLists.h"
#include "FormControls.h"
#include "ListGrid.h"
#include "MaskEdit.h"
#include "PatientFilter.h"
#include "RecordWindowParts.h"
#include "Shell.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "WindowLook.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

using namespace RecordWindowParts;

TfrmDoctorManager::TfrmDoctorManager(TDataModule1& dataModule, TShell& shell, QWidget* parent)
    : QWidget(parent), FDataModule(dataModule), FShell(shell)
{
    setObjectName(QStringLiteral("frmDoctorManager"));
    setWindowTitle(QStringLiteral("Médico"));
    ApplyWindowLook(this);
    // 0 means no doctor is shown yet; FormShow sets it again.
    FCurrentDoctor.ID = 0;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHeader());
    auto* body = new QHBoxLayout;
    body->addWidget(BuildForm(), 5);
    body->addWidget(BuildList(), 5);
    layout->addLayout(body, 1);
    ConnectEvents();
}

TfrmDoctorManager::~TfrmDoctorManager() = default;

QWidget* TfrmDoctorManager::BuildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto* layout = new QHBoxLayout(header);
    Spb_BDNew = HeaderButton("Spb_BDNew", QStringLiteral("Iniciar novo cadastro"), QStringLiteral("Novo Médico"));
    Spb_BDSave = HeaderButton("Spb_BDSave", QStringLiteral("Salvar/Atualizar cadastro"),
                              QStringLiteral("Salvar Dados do Médico"));
    Spb_BDErase = HeaderButton("Spb_BDErase", QStringLiteral("Inativar cadastro"),
                               QStringLiteral("Tornar o Médico Selecionado Inativo"));
    Spb_BDCancel = HeaderButton("Spb_BDCancel", QStringLiteral("Cancelar inserção"));
    Spb_BDRestore = HeaderButton("Spb_BDRestore", QStringLiteral("Recuperar todos cadastros inativos"),
                                 QStringLiteral("Tornar Todos os Médicos Cadastrados Ativos"));
    SpeedButton1 = HeaderButton("SpeedButton1", QStringLiteral("Menu Principal"), QStringLiteral("Sair do Formulário"));
    // The header shows the buttons in this order, followed by the help text stretched over the
    // rest.
    for (QToolButton* button : {Spb_BDNew, Spb_BDSave, Spb_BDErase, Spb_BDCancel, Spb_BDRestore, SpeedButton1})
        layout->addWidget(button);
    layout->addWidget(HelpText(QStringLiteral("Cadastro de médicos"),
                               QStringLiteral("Selecione um médico da lista para visualizar ou atualizar\r\nseu "
                                              "cadastro ou clique em \"Iniciar novo cadastro\" e\r\npreencha os "
                                              "dados para cadastrar um novo médico.")),
                      1);
    return header;
}

QWidget* TfrmDoctorManager::BuildForm()
{
    Edt_Doc_Name = Edit("Edt_Doc_Name");
    auto* sex = ComboBox("Cbb_Doc_Sex", {QStringLiteral("M"), QStringLiteral("F")}, false);
    auto* crm = Edit("Edt_Doc_CRM");
    auto* especialidade = Edit("Edt_Doc_Especialidade");
    auto* cpf = new TMaskEdit(QStringLiteral("Mke_Doc_CPF"), kCpfMask);
    auto* rg = Edit("Edt_Doc_RG");
    auto* orgao = Edit("Edt_Doc_Orgao");
    auto* nascimento = new TMaskEdit(QStringLiteral("Mke_Doc_Nasc"), QStringLiteral("##/##/####;1;_"));
    auto* natural = Edit("Edt_Doc_Natural");
    auto* natUF = ComboBox("Cbb_Doc_NatUF", StateCodes(), false, 20);
    auto* pai = Edit("Edt_Doc_Pai");
    auto* mae = Edit("Edt_Doc_Mae");
    const TContactControls contact = ContactControls(QStringLiteral("Doc"), false);
    Mem_Doc_Observacoes = new QPlainTextEdit;
    Mem_Doc_Observacoes->setObjectName(QStringLiteral("Mem_Doc_Observacoes"));
    btn_doc_MemoClear = new QPushButton(QStringLiteral("Limpar"));
    btn_doc_MemoClear->setObjectName(QStringLiteral("btn_doc_MemoClear"));

    // Each binding ties a control to a TMedico member and a list column; ShowRow (grid row to
    // form), CopyTo (form to record), Clear and ShowFields all go through these bindings.
    FForm.Bind(Edt_Doc_Name, &TMedico::Nome, QStringLiteral("MED_NOME"));
    FForm.Bind(sex, &TMedico::Sexo, QStringLiteral("MED_SEXO"));
    FForm.Bind(crm, &TMedico::CRM, QStringLiteral("MED_CRM"));
    FForm.Bind(especialidade, &TMedico::Especialidade, QStringLiteral("MED_ESPECIALIDADE"));
    FForm.Bind(cpf, &TMedico::CPF, QStringLiteral("MED_CPF"));
    FForm.Bind(rg, &TMedico::RG, QStringLiteral("MED_RG"));
    FForm.Bind(orgao, &TMedico::Orgao, QStringLiteral("MED_ORGAO"));
    FForm.Bind(nascimento, &TMedico::Nascimento, QStringLiteral("MED_NASCIMENTO"));
    FForm.Bind(natural, &TMedico::Natural, QStringLiteral("MED_NATURAL"));
    FForm.Bind(natUF, &TMedico::NatUF, QStringLiteral("MED_NATURAL_UF"));
    FForm.Bind(pai, &TMedico::Pai, QStringLiteral("MED_PAI"));
    FForm.Bind(mae, &TMedico::Mae, QStringLiteral("MED_MAE"));
    FForm.BindContact(contact, QStringLiteral("MED"));
    FForm.Bind(Mem_Doc_Observacoes, &TMedico::Observacoes, QStringLiteral("MED_OBSERVACOES"));

    GPb_Doc_Registro =
        FormGroup("GPb_Doc_Registro", QStringLiteral("Registro"),
                  {{{QStringLiteral("Nome"), Edt_Doc_Name, 4}, {QStringLiteral("Sexo"), sex, 1}},
                   {{QStringLiteral("CRM"), crm, 1}, {QStringLiteral("Especialidade"), especialidade, 2}},
                   {{QStringLiteral("CPF"), cpf, 2},
                    {QStringLiteral("RG"), rg, 2},
                    {QStringLiteral("Orgão Expeditor"), orgao, 1}},
                   {{QStringLiteral("Nasc."), nascimento, 2},
                    {QStringLiteral("Naturalidade"), natural, 3},
                    {QStringLiteral("UF"), natUF, 1}},
                   {{QStringLiteral("Pai"), pai}},
                   {{QStringLiteral("Mãe"), mae}}});
    GPb_Doc_Contato = ContactGroup("GPb_Doc_Contato", contact);
    return StackedForm(
        {GPb_Doc_Registro, GPb_Doc_Contato, NotesGroup("GPb_Doc_Observacoes", Mem_Doc_Observacoes, btn_doc_MemoClear)});
}

QWidget* TfrmDoctorManager::BuildList()
{
    lbl_Doc_Info_List = new QLabel;
    lbl_Doc_Info_List->setObjectName(QStringLiteral("lbl_Doc_Info_List"));
    lbl_Doc_Info_List->setAlignment(Qt::AlignCenter);
    lbl_Doc_Info_List->setStyleSheet(
        QStringLiteral("QLabel { background-color: #119FFF; color: #D9E8EC; font-weight: bold; padding: 3px; }"));
    Dbg_Doc_Manager = new TListGrid(QStringLiteral("Dbg_Doc_Manager"));
    Dbg_Doc_Manager->Bind(FDataModule.DSDOCLIST, FDataModule.IBQMedList,
                          {{QStringLiteral("MED_ID"), QStringLiteral("ID"), 50},
                           {QStringLiteral("MED_NOME"), QStringLiteral("Nome"), 260},
                           {QStringLiteral("MED_CRM"), QStringLiteral("CRM"), 90},
                           {QStringLiteral("MED_ESPECIALIDADE"), QStringLiteral("Especialidade"), 160}});
    // The status column is keyed by MED_ID; neither column needs to be among the visible columns
    // above.
    Dbg_Doc_Manager->SetStatusColumns(QStringLiteral("MED_STATUS"), QStringLiteral("MED_ID"));
    // The titles do not sort here; the order comes from the sortKey passed to ListDoctors.
    Dbg_Doc_Manager->horizontalHeader()->setSectionsClickable(false);
    Dbg_Doc_Manager->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lbl_Doc_Info_List);
    layout->addWidget(Dbg_Doc_Manager, 1);
    return list;
}

void TfrmDoctorManager::ConnectEvents()
{
    connect(Spb_BDNew, &QToolButton::clicked, this, Guarded([this] { Spb_BDNewClick(); }));
    connect(Spb_BDSave, &QToolButton::clicked, this, Guarded([this] { Spb_BDSaveClick(); }));
    connect(Spb_BDErase, &QToolButton::clicked, this, Guarded([this] { Spb_BDEraseClick(); }));
    connect(Spb_BDRestore, &QToolButton::clicked, this, Guarded([this] { Spb_BDRestoreClick(); }));
    connect(Spb_BDCancel, &QToolButton::clicked, this, Guarded([this] { Spb_BDCancelClick(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { CloseRecordWindow(this); }));
    connect(btn_doc_MemoClear, &QPushButton::clicked, this, Guarded([this] { Mem_Doc_Observacoes->clear(); }));
    connect(Dbg_Doc_Manager, &TListGrid::clicked, this, Guarded([this] { Dbg_Doc_ManagerCellClick(); }));
    connect(Dbg_Doc_Manager, &TListGrid::KeyReleased, this, Guarded([this](int key) { Dbg_Doc_ManagerKeyUp(key); }));
}

void TfrmDoctorManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        Guarded([this] { FormShow(); })();
    }
}

void TfrmDoctorManager::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!FClosed) {
        FClosed = true;
        FShell.EnableMainMenu();
    }
}

void TfrmDoctorManager::FormShow()
{
    // The data access is created here rather than in the constructor, so it exists from the first
    // show onward.
    FAccess = std::make_unique<TBDPolycyte>(FDataModule);
    FCurrentDoctor.ID = 0;
    // At start every record button is hidden and the form disabled, until a row is clicked or
    // "Novo" is pressed.
    ShowRecordButtons(false, false, false, false);
    EnableForm(false);
    AtualizarListadeMedicos(QString());
}

void TfrmDoctorManager::ShowRecordButtons(bool save, bool erase, bool restore, bool cancel)
{
    Spb_BDSave->setVisible(save);
    Spb_BDErase->setVisible(erase);
    Spb_BDRestore->setVisible(restore);
    Spb_BDCancel->setVisible(cancel);
}

void TfrmDoctorManager::EnableForm(bool enabled)
{
    GPb_Doc_Registro->setEnabled(enabled);
    GPb_Doc_Contato->setEnabled(enabled);
    Mem_Doc_Observacoes->setEnabled(enabled);
    btn_doc_MemoClear->setEnabled(enabled);
}

void TfrmDoctorManager::AtualizarListadeMedicos(const QString& sortKey)
{
    // The count returned by ListDoctors feeds the heading, and FollowQuery makes the grid show the
    // reloaded query.
    const int count = FAccess->ListDoctors(QString(), 1, sortKey);
    Dbg_Doc_Manager->FollowQuery();
    lbl_Doc_Info_List->setText(DoctorCountText(count));
}

void TfrmDoctorManager::DbGridToRegEdit()
{
    const int row = Dbg_Doc_Manager->CurrentRowNumber();
    // The id and the form both come from the grid's current row, so they always describe the same
    // doctor.
    FCurrentDoctor.ID = Dbg_Doc_Manager->Value(row, QStringLiteral("MED_ID")).toInt();
    FForm.ShowRow(*Dbg_Doc_Manager, row);
}

void TfrmDoctorManager::Dbg_Doc_ManagerCellClick()
{
    // Clicking a row shows save, inactivate and restore; "Cancelar" keeps whatever visibility it
    // had.
    ShowRecordButtons(true, true, true, Spb_BDCancel->isVisible());
    EnableForm(true);
    DbGridToRegEdit();
}

void TfrmDoctorManager::Dbg_Doc_ManagerKeyUp(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves to the name only once the form is enabled, that is after a row click or
        // "Novo".
        if (GPb_Doc_Registro->isEnabled())
            Edt_Doc_Name->setFocus();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The arrow keys act on key release, after the grid has moved, so the form shows the new
        // current row; unlike a click they neither enable the form nor change the buttons.
        DbGridToRegEdit();
        break;
    case Qt::Key_Delete:
        // Delete works exactly like the inactivate button, including its early return when nothing
        // changed.
        Spb_BDEraseClick();
        break;
    default:
        break;
    }
}

void TfrmDoctorManager::Spb_BDNewClick()
{
    ShowRecordButtons(true, false, false, true);
    // The grid is disabled during a new entry so that a row click cannot overwrite the form;
    // Cancel or a successful save of the new doctor enables it again.
    Dbg_Doc_Manager->setEnabled(false);
    EnableForm(true);
    // -1 marks a new record; Spb_BDSaveClick reads it to choose between the new-record and update
    // paths.
    FCurrentDoctor.ID = -1;
    FForm.Clear();
    Edt_Doc_Name->setFocus();
}

void TfrmDoctorManager::Spb_BDSaveClick()
{
    FForm.CopyTo(FCurrentDoctor);
    const int noted = Dbg_Doc_Manager->CurrentRowNumber();
    // isNew is taken from the -1 set by Spb_BDNewClick, before SaveDoctor is called.
    const bool isNew = FCurrentDoctor.ID == -1;
    // When the save fails, only the data is committed and refreshed; the form, the buttons and a
    // disabled grid stay as they are, so a new entry keeps what was typed.
    if (!FAccess->SaveDoctor(FCurrentDoctor)) {
        FDataModule.CommitAndRefresh(QStringLiteral("doctor"));
        Dbg_Doc_Manager->FollowQuery();
        return;
    }
    // These fields are shown again from FCurrentDoctor as it stands after SaveDoctor.
    FForm.ShowFields(FCurrentDoctor,
                     {&TMedico::Nome, &TMedico::Especialidade, &TMedico::Natural, &TMedico::Pai, &TMedico::Mae,
                      &TMedico::Logradouro, &TMedico::Complemento, &TMedico::Bairro, &TMedico::Email});
    // The list is reloaded in id order, which the new-record case below relies on.
    AtualizarListadeMedicos(QStringLiteral("MED_ID"));
    QString message;
    if (isNew) {
        // The new doctor has the highest id: the last row of the list in id order.
        Dbg_Doc_Manager->MakeCurrent(std::numeric_limits<int>::max());
        message = QStringLiteral("Novo Registro Cadastrado Com Sucesso!");
        Spb_BDSave->hide();
        Dbg_Doc_Manager->setEnabled(true);
    } else {
        Dbg_Doc_Manager->MakeCurrent(noted);
        message = QStringLiteral("Registro Atualizado Com Sucesso!");
    }
    // With Silent set, the success message is skipped but the rest of the save still runs.
    if (!FAccess->Silent)
        Dialogs().Information(QStringLiteral("Polycyte"), message);
    Dbg_Doc_Manager->setFocus();
    // The current row number is noted before CommitAndRefresh and restored after it, so the same
    // row stays current after the refresh.
    const int current = Dbg_Doc_Manager->CurrentRowNumber();
    FDataModule.CommitAndRefresh(QStringLiteral("doctor"));
    Dbg_Doc_Manager->MakeCurrent(current);
}

void TfrmDoctorManager::Spb_BDEraseClick()
{
    const int noted = Dbg_Doc_Manager->CurrentRowNumber();
    // An id that is not found (no doctor shown yet, or a new one being entered) has been reported and
    // nothing changed: the list and the form stay as they are, so a new entry keeps what was typed.
    if (!FAccess->InactivateDoctor(FCurrentDoctor.ID))
        return;
    AtualizarListadeMedicos(QString());
    // The row before the inactivated one becomes current, but never below the first: noted row 5
    // gives row 4, noted row 0 stays 0; the form then shows that doctor.
    Dbg_Doc_Manager->MakeCurrent(std::max(noted - 1, 0));
    DbGridToRegEdit();
}

void TfrmDoctorManager::Spb_BDRestoreClick()
{
    // The list is reloaded only when RestoreDoctors reports success.
    if (FAccess->RestoreDoctors())
        AtualizarListadeMedicos(QString());
}

void TfrmDoctorManager::Spb_BDCancelClick()
{
    // Cancel leaves the form's contents and FCurrentDoctor.ID as they are; it only re-enables the
    // grid, hides every record button and disables the form.
    Dbg_Doc_Manager->setEnabled(true);
    ShowRecordButtons(false, false, false, false);
    EnableForm(false);
}
