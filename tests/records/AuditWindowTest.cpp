// The audit window on a real database under the offscreen platform: the trail newest first with local times and
// the patients' names, the filters by period, user, action and patient, the limit of a long trail, the integrity
// check naming the first broken row, and the administrators-only opening.
#include "AuditRows.h"
#include "RecordWindowTest.h"

#include "AuditListing.h"
#include "AuditTrail.h"
#include "ExaminationWindows.h"
#include "UfrmAuditoria.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// A moment at midday UTC: the same calendar day in the local time of any Brazilian workstation.
QDateTime Midday(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC); }

// Builds on the record-window fixture, which supplies the database, the module, the shell, the
// scripted dialogs, Seed and Find; each test calls Open or Seed itself.
class AuditWindow : public TRecordWindowTest {
protected:
    // Ana (101) and Bruno (102) in the register, and four rows of the trail, the last of a patient the register no
    // longer has.
    void Open()
    {
        // Record numbers 101 and 102 are what the patient column shows beside each name.
        Seed({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (101, 'Ana Souza')"),
              QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (102, 'Bruno Dias')")});
        TAuditTrail trail(*FModule);
        // Fills every field of the entry; Row and Patient may be left empty.
        const auto append = [&](QDateTime moment, const char* user, const char* station, const char* action,
                                const char* table, std::optional<int> row, std::optional<int> patient,
                                const char* detail) {
            TAuditEntry entry;
            entry.Moment = moment;
            entry.User = QString::fromUtf8(user);
            entry.Station = QString::fromUtf8(station);
            entry.Action = QString::fromUtf8(action);
            entry.Table = QString::fromUtf8(table);
            entry.Row = row;
            entry.Patient = patient;
            entry.Detail = QString::fromUtf8(detail);
            trail.Append(entry);
        };
        // The tests expect these rows to get ids 1 to 4 in this order; patient 1 is shown with
        // record number 101, so the entry holds the register's key, not the record number.
        append(Midday(2026, 1, 10), "ana.op", "CONSULTORIO-1", "criar", "PACIENTE", 1, 1, "");
        append(Midday(2026, 2, 15), "dr.lima", "CONSULTORIO-2", "imprimir", "EXAME", 5, 2, "");
        // An export has neither row nor patient, so those cells stay empty.
        append(Midday(2026, 3, 1), "ana.op", "CONSULTORIO-1", "exportar", "EXAME", {}, {},
               "CSV, 2 exame(s): /tmp/l.csv");
        // Patient 99 is not in the register.
        append(Midday(2026, 3, 2), "adm", "SERVIDOR", "revisar", "EXAME", 6, 99, "");
        // Commits first, so the window's reads see the four rows.
        FModule->Commit();
        // Open returns null when it refuses, and the dialog's text then says why.
        FWindow.reset(TfrmAuditoria::Open(FShell, *FModule));
        ASSERT_NE(FWindow, nullptr) << FDialogs->LastText().toStdString();
        FWindow->resize(1400, 900);
        FWindow->show();
    }
    // Destroys the window before the fixture's module and database go.
    void TearDown() override { FWindow.reset(); }

    // Ids of the listing the window shows, in the order shown.
    QList<int> Ids() const
    {
        QList<int> ids;
        for (const TAuditListRow& row : FWindow->Listing().Rows)
            ids << row.Id;
        return ids;
    }
    // Display text of one grid cell.
    QString Cell(int row, int column) const
    {
        const QAbstractItemModel* model = FWindow->findChild<QTableView*>(QStringLiteral("dbgAuditoria"))->model();
        return model->index(row, column).data().toString();
    }
    // Clicks the filter button, which reads the filter boxes and lists again.
    void Filter() { QTest::mouseClick(Find<QPushButton>(FWindow.get(), "btnFiltrar"), Qt::LeftButton); }

    std::unique_ptr<TfrmAuditoria> FWindow;
};

TEST_F(AuditWindow, ListsTheTrailNewestFirstWithLocalTimesAndThePatientsNames)
{
    Open();
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Auditoria"));
    // Newest first, so the highest id leads.
    EXPECT_EQ(Ids(), QList<int>({4, 3, 2, 1}));
    auto* grid = Find<QTableView>(FWindow.get(), "dbgAuditoria");
    ASSERT_EQ(grid->model()->rowCount(), 4);
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles,
              QStringList({"Data e hora", "Usuário", "Estação", "Ação", "Tabela", "Registro", "Paciente", "Detalhe"}));
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 8; ++c)
            cells << Cell(r, c);
        return cells.join(QLatin1Char('|'));
    };
    const auto local = [](QDateTime moment) {
        return moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    };
    // A patient missing from the register is shown by its number as "código 99", a known one as
    // record number and name, and an empty row or patient gives an empty cell.
    EXPECT_EQ(row(0), local(Midday(2026, 3, 2)) + QStringLiteral("|adm|SERVIDOR|revisar|EXAME|6|código 99|"));
    EXPECT_EQ(row(1), local(Midday(2026, 3, 1)) +
                          QStringLiteral("|ana.op|CONSULTORIO-1|exportar|EXAME|||CSV, 2 exame(s): /tmp/l.csv"));
    EXPECT_EQ(row(2),
              local(Midday(2026, 2, 15)) + QStringLiteral("|dr.lima|CONSULTORIO-2|imprimir|EXAME|5|102 - Bruno Dias|"));
    EXPECT_EQ(row(3),
              local(Midday(2026, 1, 10)) + QStringLiteral("|ana.op|CONSULTORIO-1|criar|PACIENTE|1|101 - Ana Souza|"));
    // The total counts the rows shown.
    EXPECT_EQ(Find<QLabel>(FWindow.get(), "lblTotal")->text(), QStringLiteral("4 registros"));
}

TEST_F(AuditWindow, TheFiltersNarrowTheListAndTypedTextIsNeverPartOfTheStatement)
{
    Open();
    auto* period = Find<QCheckBox>(FWindow.get(), "chkPeriodo");
    auto* from = Find<QDateEdit>(FWindow.get(), "dtpDe");
    auto* to = Find<QDateEdit>(FWindow.get(), "dtpAte");
    auto* user = Find<QLineEdit>(FWindow.get(), "edtUsuario");
    auto* action = Find<QComboBox>(FWindow.get(), "cbbAcao");
    auto* patient = Find<QLineEdit>(FWindow.get(), "edtPaciente");
    // The dates stay disabled until the period box is checked.
    EXPECT_FALSE(from->isEnabled()) << "the period applies only when chosen";
    // The empty first action means any action.
    EXPECT_EQ(action->itemText(0), QString());
    EXPECT_NE(action->findText(QStringLiteral("imprimir")), -1);
    // User text matches any part of a login without regard to case. Patient text matches a record
    // number exactly or any part of a name. A period includes both end days. Text with a quote, or
    // characters the database cannot store, lists nothing and raises no dialog.
    const struct {
        const char* what;
        QDate from, to; // invalid: no period
        const char* user;
        const char* action;
        const char* patient;
        QList<int> ids;
    } cases[] = {
        {"everything", {}, {}, "", "", "", {4, 3, 2, 1}},
        {"part of a user, any case", {}, {}, "ANA", "", "", {3, 1}},
        {"an action", {}, {}, "", "imprimir", "", {2}},
        {"user and action", {}, {}, "ana", "criar", "", {1}},
        {"a patient's record number", {}, {}, "", "", "102", {2}},
        {"part of a patient's name", {}, {}, "", "", "souza", {1}},
        {"a period, both days whole", QDate(2026, 2, 15), QDate(2026, 3, 1), "", "", "", {3, 2}},
        {"a single day", QDate(2026, 3, 2), QDate(2026, 3, 2), "", "", "", {4}},
        {"a quote and SQL", {}, {}, "x' or '1'='1", "", "", {}},
        {"a name the database cannot hold", {}, {}, "", "", "Ωμέγα", {}},
        {"a record number nobody has", {}, {}, "", "", "7", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FDialogs->Clear();
        // A case with invalid dates unchecks the period, and the dates are set only when it
        // applies.
        period->setChecked(c.from.isValid());
        if (c.from.isValid()) {
            from->setDate(c.from);
            to->setDate(c.to);
        }
        user->setText(QString::fromUtf8(c.user));
        action->setEditText(QString::fromUtf8(c.action));
        patient->setText(QString::fromUtf8(c.patient));
        Filter();
        // No case may raise a dialog, the quote and the unstorable name included.
        EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
        EXPECT_EQ(Ids(), c.ids);
        // The grid shows exactly the rows of the listing.
        EXPECT_EQ(Find<QTableView>(FWindow.get(), "dbgAuditoria")->model()->rowCount(), c.ids.size());
    }
    // Enter in a filter box filters too.
    patient->clear();
    user->setText(QStringLiteral("dr."));
    // Enter in the user box filters: only the "dr." login matches, which is id 2.
    QTest::keyClick(user, Qt::Key_Return);
    EXPECT_EQ(Ids(), QList<int>({2}));
}

// A long trail: only the newest rows of the filter are read, and the window says there are more.
TEST_F(AuditWindow, ALongTrailShowsItsNewestRowsAndSaysThereAreMore)
{
    Open();
    // An empty filter with a limit of 3 reads the three newest rows, ids 4 down to 2, and More
    // says a fourth exists; with a limit of 4 all rows fit and More is false.
    const TAuditListing listing = AuditListing::List(*FModule, {}, 3);
    ASSERT_EQ(listing.Rows.size(), 3);
    EXPECT_EQ(listing.Rows.front().Id, 4);
    EXPECT_EQ(listing.Rows.back().Id, 2);
    EXPECT_TRUE(listing.More);
    EXPECT_EQ(AuditListing::CountText(listing, 3),
              QStringLiteral("Mostrando os 3 registros mais recentes que atendem ao filtro; há mais. Restrinja o "
                             "período ou os filtros para ver os anteriores."));
    EXPECT_FALSE(AuditListing::List(*FModule, {}, 4).More);
}

// The check reads the trail as committed now, rows written since the window opened included, and names the first
// row changed behind the program's back.
TEST_F(AuditWindow, VerificarIntegridadeSaysTheTrailIsWholeOrNamesTheFirstBrokenRow)
{
    Open();
    auto* verify = Find<QPushButton>(FWindow.get(), "btnVerificar");
    EXPECT_EQ(verify->text(), QStringLiteral("Verificar integridade"));
    // On the untouched trail the check informs and counts all four rows.
    QTest::mouseClick(verify, Qt::LeftButton);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().front().kind, TScriptedDialogs::TKind::Information);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("A trilha de auditoria está íntegra (4 registros)."));

    // The trigger that forbids changes is off only for this update, so row 2 no longer matches the
    // hash stored with it.
    FDatabase->Execute({QStringLiteral("alter trigger AUDITORIA_SEM_ALTERACAO inactive"),
                        QStringLiteral("update AUDITORIA set AUD_ACAO = 'rever' where AUD_ID = 2"),
                        QStringLiteral("alter trigger AUDITORIA_SEM_ALTERACAO active")});
    FDialogs->Clear();
    // The second check rereads the committed trail and names row 2 as the first broken row.
    QTest::mouseClick(verify, Qt::LeftButton);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().front().kind, TScriptedDialogs::TKind::Error);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("A trilha de auditoria foi alterada a partir do registro 2: seus "
                                                   "dados não conferem com o hash gravado nele (o registro foi "
                                                   "alterado)."));
    // The list shows the row as it is now.
    Filter();
    // In newest-first order, index 2 is id 2, and column 3 is its action, now the changed text.
    EXPECT_EQ(Cell(2, 3), QStringLiteral("rever"));
}

TEST_F(AuditWindow, OnlyAnAdministratorOpensIt)
{
    // No patients are needed; only the session user changes between cases.
    Seed({});
    const struct {
        const char* who;
        TSessionUser user;
        bool opens;
    } cases[] = {
        {"operator", AuditAccount(TRole::Operator, "op"), false},
        {"doctor", AuditAccount(TRole::Doctor, "dra"), false},
        {"administrator", AuditAccount(TRole::Administrator, "adm"), true},
        {"without logins", TSessionUser::WithoutLogin(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        // Open checks the session user set on the module.
        FModule->User = c.user;
        FDialogs->Clear();
        std::unique_ptr<TfrmAuditoria> window(TfrmAuditoria::Open(FShell, *FModule));
        // A session without logins opens it as an administrator would.
        EXPECT_EQ(window != nullptr, c.opens);
        if (c.opens) {
            EXPECT_TRUE(FDialogs->Shown().isEmpty());
            continue;
        }
        ASSERT_EQ(FDialogs->Shown().size(), 1);
        // The refusal shows exactly the message of EAccessDenied for the Administer right and the
        // user's role.
        EXPECT_EQ(FDialogs->LastText(), EAccessDenied(TRight::Administer, c.user.Role).Message());
    }
}

} // namespace

namespace {

// An examination starts only for a session allowed to capture; a review needs no right of its own.
TEST_F(AuditWindow, ANewExaminationNeedsTheRightToCapture)
{
    Seed({});
    // A session for nobody is refused capture, and the message names the operator role.
    FModule->User = TSessionUser::Nobody();
    EXPECT_EQ(ExaminationWindows::Open(FShell, *FModule, 1, QStringLiteral("Dr. Lima"), QStringLiteral("1"), 1, false,
                                       false, false, 0, TExame()),
              nullptr);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->LastText(), EAccessDenied(TRight::Capture, TRole::Operator).Message());
    // No child window was added to the shell.
    EXPECT_TRUE(FShell.FChildren.isEmpty());
}

} // namespace
