// "Usuários": the administrator's window over the accounts: the list (login, name, role, doctor, active, locked
// until) and, beside it, the form of the account chosen or of a new one, with its password typed twice. Every
// change goes through TUserAccounts, which checks it and writes it to the audit trail.
#pragma once

#include "UserAccounts.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDataModule1;

class TfrmUsers : public QWidget {
    Q_OBJECT

public:
    explicit TfrmUsers(TDataModule1& dataModule, QWidget* parent = nullptr);

    // The size the window opens at when the room allows it: the list and the form side by side.
    static constexpr int kUsefulWidth = 900;
    static constexpr int kUsefulHeight = 480;
    // Wider texts than this scroll within the list rather than widen the window further.
    static constexpr int kMaxListWidth = 1100;

    // Reads the accounts again and shows them; the form shows the first one (or a new account when none).
    void Refresh();
    // Empties the form for a new account.
    void NewAccount();
    // Saves the form: creates the new account or changes the chosen one, and sets the password typed (required
    // for a new account). Says what is wrong and keeps the form when it is refused. True when saved.
    bool Save();
    // Lifts the lock of the chosen account.
    void Unlock();

    QTableWidget* grdUsers;
    QLineEdit* edtLogin;
    QLineEdit* edtNome;
    QComboBox* cbbPerfil;
    QComboBox* cbbMedico;
    QCheckBox* chkAtivo;
    QLineEdit* edtSenha;
    QLineEdit* edtConfirmacao;
    QPushButton* btnNovo;
    QPushButton* btnSalvar;
    QPushButton* btnDesbloquear;

private:
    void ShowAccount(int row);
    void FitColumns();
    void LoadDoctors();

    TDataModule1& FModule;
    QList<TAccount> FAccounts;
    int FShown = -1; // the row of the account in the form; -1 for a new one
};
