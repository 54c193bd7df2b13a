/*
 * Maintains the program's user accounts in a window that pairs a list of every account with an
 * editing form. The list is filled from TUserAccounts through the data module, and the doctor
 * picker from the MEDICO table. Doctors load first because the list turns each account's doctor id
 * into a name through the picker. Picking a row copies its account into the form and records the
 * row in FShown; an FShown of -1 means the form describes a new account. Saving or unlocking goes
 * through TUserAccounts with the session's user, then the list is reloaded and a row is selected
 * again.
 */
#include "UfrmUsers.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "PolycyteError.h"
#include "UfrmDataModule.h"
#include "WindowLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The window title and the caption of every message box the window shows.
const QString kCaption = QStringLiteral("Usuários");

// Sets the object name and hands the widget back, so each widget is created, named and stored in
// one statement.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

} // namespace

TfrmUsers::TfrmUsers(TDataModule1& dataModule, QWidget* parent) : QWidget(parent), FModule(dataModule)
{
    setObjectName(QStringLiteral("frmUsers"));
    setWindowTitle(kCaption);
    ApplyWindowLook(this);

    // Six columns, matching the six cells Refresh builds for each account; rows are read-only and
    // are chosen whole, one at a time.
    grdUsers = Named(new QTableWidget(0, 6, this), "grdUsers");
    grdUsers->setHorizontalHeaderLabels({QStringLiteral("Usuário"), QStringLiteral("Nome"), QStringLiteral("Perfil"),
                                         QStringLiteral("Médico"), QStringLiteral("Ativo"),
                                         QStringLiteral("Bloqueado até")});
    grdUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUsers->horizontalHeader()->setStretchLastSection(true);

    edtLogin = Named(new QLineEdit(this), "edtLogin");
    edtLogin->setMaxLength(30);
    edtNome = Named(new QLineEdit(this), "edtNome");
    edtNome->setMaxLength(60);
    cbbPerfil = Named(new QComboBox(this), "cbbPerfil");
    // Each item keeps its role's integer value as data, which Save casts back to TRole and
    // ShowAccount searches for.
    for (TRole role : {TRole::Operator, TRole::Doctor, TRole::Administrator})
        cbbPerfil->addItem(RoleName(role), static_cast<int>(role));
    cbbMedico = Named(new QComboBox(this), "cbbMedico");
    chkAtivo = Named(new QCheckBox(QStringLiteral("Conta ativa"), this), "chkAtivo");
    edtSenha = Named(new QLineEdit(this), "edtSenha");
    edtSenha->setEchoMode(QLineEdit::Password);
    edtConfirmacao = Named(new QLineEdit(this), "edtConfirmacao");
    edtConfirmacao->setEchoMode(QLineEdit::Password);
    btnNovo = Named(new QPushButton(QStringLiteral("Novo"), this), "btnNovo");
    btnSalvar = Named(new QPushButton(QStringLiteral("Salvar"), this), "btnSalvar");
    btnDesbloquear = Named(new QPushButton(QStringLiteral("Desbloquear"), this), "btnDesbloquear");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Usuário:"), edtLogin);
    form->addRow(QStringLiteral("Nome:"), edtNome);
    form->addRow(QStringLiteral("Perfil:"), cbbPerfil);
    form->addRow(QStringLiteral("Médico do cadastro:"), cbbMedico);
    form->addRow(QString(), chkAtivo);
    form->addRow(QStringLiteral("Nova senha:"), edtSenha);
    form->addRow(QStringLiteral("Confirme a senha:"), edtConfirmacao);
    auto* hint = new QLabel(QStringLiteral("Deixe a senha em branco para manter a atual. A senha deve ter pelo menos "
                                           "%1 caracteres.")
                                .arg(TUserAccounts::kMinPasswordLength),
                            this);
    hint->setWordWrap(true);
    form->addRow(hint);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNovo);
    buttons->addWidget(btnDesbloquear);
    buttons->addStretch();
    buttons->addWidget(btnSalvar);
    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addLayout(buttons);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grdUsers, 3);
    layout->addLayout(side, 2);

    // Moving to another row loads that account into the form, dropping whatever was typed there
    // and not saved.
    connect(grdUsers, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { ShowAccount(row); });
    // The doctor picker applies only to the doctor profile; Save ignores it for the other
    // profiles.
    connect(cbbPerfil, &QComboBox::currentIndexChanged, this,
            [this] { cbbMedico->setEnabled(cbbPerfil->currentData().toInt() == static_cast<int>(TRole::Doctor)); });
    connect(btnNovo, &QPushButton::clicked, this, Guarded([this] { NewAccount(); }));
    connect(btnSalvar, &QPushButton::clicked, this, Guarded([this] { Save(); }));
    connect(btnDesbloquear, &QPushButton::clicked, this, Guarded([this] { Unlock(); }));
    // Doctors must be listed before Refresh runs, because it looks up each account's doctor in
    // this picker.
    LoadDoctors();
    Refresh();
}

void TfrmUsers::LoadDoctors()
{
    cbbMedico->clear();
    // Index 0 is a blank entry with no data: it stands for "no doctor", and Save stores no doctor
    // when it is chosen.
    cbbMedico->addItem(QString(), QVariant());
    // The doctors as this connection's transaction sees them; the register commits its changes at once.
    TQuery& doctors = FModule.Lookup(QStringLiteral("select MED_ID, MED_NOME, MED_CRM from MEDICO where "
                                                    "coalesce(MED_STATUS, 1) = 1 order by MED_NOME"),
                                     {});
    // Each entry shows "name - CRM number" and carries MED_ID as data; only doctors whose status
    // is 1 or unset are listed.
    for (; !doctors.Eof(); doctors.Next())
        cbbMedico->addItem(QStringLiteral("%1 - CRM %2")
                               .arg(doctors.FieldByName(QStringLiteral("MED_NOME")).toString().trimmed(),
                                    doctors.FieldByName(QStringLiteral("MED_CRM")).toString().trimmed()),
                           doctors.FieldByName(QStringLiteral("MED_ID")));
    doctors.Close();
}

void TfrmUsers::Refresh()
{
    FAccounts = TUserAccounts(FModule).List();
    // Blocks currentCellChanged while the rows are rebuilt, so ShowAccount is not called on
    // half-filled rows. The block lasts to the end of the method, which is why ShowAccount is
    // called explicitly below.
    const QSignalBlocker blocker(grdUsers);
    grdUsers->setRowCount(static_cast<int>(FAccounts.size()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int row = 0; row < FAccounts.size(); ++row) {
        const TAccount& account = FAccounts[row];
        // findData gives -1 for a doctor who is no longer listed, and 0 would be the blank entry,
        // so only an index above 0 yields a name.
        const int doctor = account.Doctor ? cbbMedico->findData(*account.Doctor) : -1;
        // A lock date appears only while it lies in the future; it is compared in UTC and shown in
        // local time.
        const QStringList cells{account.Login,
                                account.Name,
                                RoleName(account.Role),
                                doctor > 0 ? cbbMedico->itemText(doctor) : QString(),
                                account.Active ? QStringLiteral("Sim") : QStringLiteral("Não"),
                                account.LockedUntil.isValid() && account.LockedUntil > now
                                    ? account.LockedUntil.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                    : QString()};
        for (int column = 0; column < cells.size(); ++column)
            grdUsers->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    FitColumns();
    // With no accounts, the form switches to creating one and no row is selected.
    if (FAccounts.isEmpty()) {
        NewAccount();
        return;
    }
    // Keeps the previously shown row where possible: an FShown of -1 (a new account) selects row
    // 0, and an FShown of 5 with three accounts selects row 2.
    grdUsers->setCurrentCell(std::clamp(FShown, 0, static_cast<int>(FAccounts.size()) - 1), 0);
    ShowAccount(grdUsers->currentRow());
}

void TfrmUsers::FitColumns()
{
    // Every column as wide as its title and texts; the list asks for the width they take, so no column opens
    // cut (the last one still takes what is left).
    grdUsers->resizeColumnsToContents();
    const int columns = grdUsers->horizontalHeader()->length();
    // The width the list needs beyond its columns: the row header, the frame on both sides and a
    // vertical scroll bar. The total is capped at kMaxListWidth so the form keeps its room.
    const int frame = grdUsers->verticalHeader()->width() + 2 * grdUsers->frameWidth() +
                      grdUsers->verticalScrollBar()->sizeHint().width();
    grdUsers->setMinimumWidth(std::min(columns + frame, kMaxListWidth));
}

void TfrmUsers::ShowAccount(int row)
{
    // Row -1 arrives when there is no current cell; the form then keeps what it already shows.
    if (row < 0 || row >= FAccounts.size())
        return;
    FShown = row;
    const TAccount& account = FAccounts[row];
    edtLogin->setText(account.Login);
    // An existing account's login cannot be changed here; only NewAccount makes the field
    // editable.
    edtLogin->setReadOnly(true);
    edtNome->setText(account.Name);
    cbbPerfil->setCurrentIndex(cbbPerfil->findData(static_cast<int>(account.Role)));
    // A doctor missing from the picker falls back to the blank entry rather than leaving the
    // previous choice in place.
    cbbMedico->setCurrentIndex(std::max(0, account.Doctor ? cbbMedico->findData(*account.Doctor) : 0));
    chkAtivo->setChecked(account.Active);
    edtSenha->clear();
    edtConfirmacao->clear();
    // Unlocking is offered only while the account's lock has not yet expired.
    btnDesbloquear->setEnabled(account.LockedUntil.isValid() && account.LockedUntil > QDateTime::currentDateTimeUtc());
}

void TfrmUsers::NewAccount()
{
    // The value -1 marks the form as a new account for Save and Unlock.
    FShown = -1;
    grdUsers->clearSelection();
    edtLogin->clear();
    edtLogin->setReadOnly(false);
    edtNome->clear();
    cbbPerfil->setCurrentIndex(0);
    cbbMedico->setCurrentIndex(0);
    chkAtivo->setChecked(true);
    edtSenha->clear();
    edtConfirmacao->clear();
    btnDesbloquear->setEnabled(false);
    edtLogin->setFocus();
}

bool TfrmUsers::Save()
{
    // Starting from the stored account keeps the fields the form does not show, such as the id and
    // the lock time.
    TAccount account = FShown >= 0 ? FAccounts[FShown] : TAccount();
    account.Login = edtLogin->text();
    account.Name = edtNome->text();
    account.Role = static_cast<TRole>(cbbPerfil->currentData().toInt());
    // A doctor is kept only for the doctor profile and only when a non-blank entry is chosen.
    account.Doctor = account.Role == TRole::Doctor && cbbMedico->currentData().isValid()
                         ? std::optional<int>(cbbMedico->currentData().toInt())
                         : std::nullopt;
    account.Active = chkAtivo->isChecked();
    const QString password = edtSenha->text();
    try {
        // A new account's password is always checked, even when it is empty; an existing account's
        // password is checked only when one was typed.
        if (FShown < 0 || !password.isEmpty()) {
            if (const QString problem = TUserAccounts::PasswordProblem(password, edtConfirmacao->text());
                !problem.isEmpty())
                throw EPolycyteError(problem);
        }
        TUserAccounts accounts(FModule);
        if (FShown < 0) {
            // After creating the account, the list is reloaded and searched for the new id, so
            // Refresh selects the new account's row.
            const int id = accounts.Create(account, password, FModule.User);
            FAccounts = accounts.List();
            for (int row = 0; row < FAccounts.size(); ++row)
                if (FAccounts[row].Id == id)
                    FShown = row;
        } else {
            accounts.Update(account, FModule.User);
            // A blank password field leaves the current password untouched.
            if (!password.isEmpty())
                accounts.SetPassword(account.Id, password, FModule.User);
        }
    } catch (const EPolycyteError& error) {
        // Input that breaks the rules is reported as a warning and the form keeps what was typed;
        // other exceptions are not caught here.
        Dialogs().Warning(kCaption, error.Message());
        return false;
    }
    Refresh();
    // The confirmation names the login trimmed and in lower case.
    Dialogs().Information(kCaption, QStringLiteral("Conta \"%1\" salva.").arg(account.Login.trimmed().toLower()));
    return true;
}

void TfrmUsers::Unlock()
{
    // There is nothing to unlock while the form describes a new account.
    if (FShown < 0)
        return;
    TUserAccounts(FModule).Unlock(FAccounts[FShown].Id, FModule.User);
    Refresh();
}
