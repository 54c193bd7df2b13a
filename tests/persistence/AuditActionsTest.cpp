// The audit trail's rows of the program's actions on a patient's data: every write of the access layer and every
// save of an examination is one committed row with its user, table, record, patient and changes, kept with its write
// or not at all; commands that write nothing else are recorded apart, leaving the program's transaction and its
// lists as they are; the session's role decides who may register, save and report.
#include "AuditRows.h"
#include "ActionAudit.h"
#include "ExaminationStore.h"
#include "QtPrinters.h"
#include "SaveFaultFixture.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A trigger that makes the trail refuse every new row, as a database that cannot take it would.
const QStringList kTrailRefuses{
    QStringLiteral("create exception AUDIT_TEST_REFUSED 'a trilha recusou o registro'"),
    QStringLiteral("create trigger AUDIT_TEST_REFUSE for AUDITORIA before insert as begin exception "
                   "AUDIT_TEST_REFUSED; end")};

// Each test has a database of its own: some make the trail refuse rows.
class AuditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDatabase.Execute({QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Dra. Ana Souza', '54321')"),
                           QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (4321, 'Maria da "
                                          "Silva')")});
        FModule = FDatabase.Connect();
        FAccess = std::make_unique<TBDPolycyte>(*FModule);
    }

    QStringList NewRows() { return FNewRows(FDatabase); }

    // A value as committed, seen from another workstation.
    QStringList Committed(const QString& statement) { return SelectRows(*FDatabase.Connect(), statement); }

    TScriptedDialogsScope FDialogs;
    TTestDatabase FDatabase;
    std::unique_ptr<TDataModule1> FModule;
    std::unique_ptr<TBDPolycyte> FAccess;
    TNewAuditRows FNewRows;
};

class AuditAccessLayer : public AuditTest {};

TPaciente Patient(const char* record, const char* name)
{
    TPaciente patient;
    patient.Prontuario = QString::fromUtf8(record);
    patient.Nome = QString::fromUtf8(name);
    return patient;
}

TEST_F(AuditAccessLayer, EachWriteIsOneCommittedRowWithItsUserAndChanges)
{
    FModule->User = AuditAccount(TRole::Operator, "ana.op");
    TPaciente ana = Patient("301", "ANA SOUZA");
    TMedico doctor;
    doctor.Nome = QStringLiteral("Dr. Lima");
    doctor.CRM = QStringLiteral("L-1");
    const auto id = [](int value) { return QString::number(value); };
    struct TStep {
        const char* what;
        std::function<bool()> run;
        std::function<QStringList()> rows; // read once run
    };
    const TStep steps[] = {
        // A new row: the values it was created with.
        {"new patient", [&] { return FAccess->SavePatient(ana); },
         [&] {
             return QStringList{QStringLiteral("criar|PACIENTE|%1|%1|ana.op|{\"PAC_NOME\":[null,\"Ana Souza\"],"
                                               "\"PAC_PRONTUARIO\":[null,301]}")
                                    .arg(ana.ID)};
         }},
        {"changed patient",
         [&] {
             ana.Nome = QStringLiteral("ana souza lima");
             ana.Nascimento = QStringLiteral("15/06/1980");
             return FAccess->SavePatient(ana);
         },
         [&] {
             // Only what changed, old and new; blank and padded columns left as they were are no change.
             return QStringList{
                 QStringLiteral("alterar|PACIENTE|%1|%1|ana.op|{\"PAC_NASCIMENTO\":[null,\"1980-06-15\"],"
                                "\"PAC_NOME\":[\"Ana Souza\",\"Ana Souza Lima\"]}")
                     .arg(ana.ID)};
         }},
        // Saved again as it is: nothing changed, nothing to record.
        {"patient saved unchanged", [&] { return FAccess->SavePatient(ana); }, [] { return QStringList(); }},
        {"patient inactivated", [&] { return FAccess->InactivatePatient(ana.ID); },
         [&] {
             return QStringList{QStringLiteral("inativar|PACIENTE|%1|%1|ana.op|{\"PAC_STATUS\":[1,0]}").arg(ana.ID)};
         }},
        {"inactive patient inactivated again", [&] { return FAccess->InactivatePatient(ana.ID); },
         [] { return QStringList(); }},
        {"patient restored", [&] { return FAccess->RestorePatient(ana.ID); },
         [&] {
             return QStringList{QStringLiteral("reativar|PACIENTE|%1|%1|ana.op|{\"PAC_STATUS\":[0,1]}").arg(ana.ID)};
         }},
        {"any status",
         [&] {
             FAccess->SetPatientStatus(ana.ID, 5);
             return true;
         },
         [&] {
             return QStringList{QStringLiteral("status|PACIENTE|%1|%1|ana.op|{\"PAC_STATUS\":[1,5]}").arg(ana.ID)};
         }},
        {"new doctor", [&] { return FAccess->SaveDoctor(doctor); },
         [&] {
             return QStringList{QStringLiteral("criar|MEDICO|%1||ana.op|{\"MED_CRM\":[null,\"L-1\"],\"MED_NOME\":[null,"
                                               "\"Dr. Lima\"]}")
                                    .arg(doctor.ID)};
         }},
        {"changed doctor",
         [&] {
             doctor.CRM = QStringLiteral("L-2");
             return FAccess->SaveDoctor(doctor);
         },
         [&] {
             return QStringList{
                 QStringLiteral("alterar|MEDICO|%1||ana.op|{\"MED_CRM\":[\"L-1\",\"L-2\"]}").arg(doctor.ID)};
         }},
        {"doctor inactivated", [&] { return FAccess->InactivateDoctor(doctor.ID); },
         [&] {
             return QStringList{QStringLiteral("inativar|MEDICO|%1||ana.op|{\"MED_STATUS\":[1,0]}").arg(doctor.ID)};
         }},
        {"doctors restored", [&] { return FAccess->RestoreDoctors(); },
         [&] {
             return QStringList{QStringLiteral("reativar|MEDICO|%1||ana.op|{\"MED_STATUS\":[0,1]}").arg(doctor.ID)};
         }},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.run()) << FDialogs->LastText().toStdString();
        EXPECT_EQ(NewRows(), step.rows());
    }
    EXPECT_EQ(Committed(QStringLiteral("select distinct AUD_ESTACAO from AUDITORIA")),
              QStringList{QSysInfo::machineHostName()});
    // The written rows themselves were committed with their rows of the trail.
    EXPECT_EQ(Committed(QStringLiteral("select PAC_NOME, PAC_STATUS from PACIENTE where PAC_ID = %1").arg(id(ana.ID))),
              QStringList{"Ana Souza Lima|5"});
    const TAuditVerification verified = TAuditTrail(*FModule).Verify();
    EXPECT_TRUE(verified.Ok()) << verified.Reason().toStdString();
    EXPECT_EQ(verified.Rows, 9);
}

TEST_F(AuditAccessLayer, AWriteTheTrailCannotRecordIsNotKept)
{
    FDatabase.Execute(
        {QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM, MED_STATUS) values ('Dr. Reis', '777', 0)")});
    FDatabase.Execute(kTrailRefuses);
    FModule = FDatabase.Connect();
    FAccess = std::make_unique<TBDPolycyte>(*FModule);
    const QString stored = QStringLiteral("select PAC_ID, PAC_NOME, PAC_STATUS from PACIENTE union all select MED_ID, "
                                          "MED_NOME || MED_CRM, MED_STATUS from MEDICO");
    const QStringList before = Committed(stored);
    TPaciente maria = Patient("4321", "Maria da Silva Reis");
    maria.ID = 1;
    TPaciente newcomer = Patient("5", "Bia");
    TMedico doctor;
    doctor.ID = 1;
    doctor.Nome = QStringLiteral("Dra. Ana Souza");
    doctor.CRM = QStringLiteral("99999");
    const struct {
        const char* what;
        std::function<bool()> run;
        const char* named;
    } cases[] = {
        {"new patient", [&] { return FAccess->SavePatient(newcomer); }, "o cadastro do paciente"},
        {"changed patient", [&] { return FAccess->SavePatient(maria); }, "o cadastro do paciente"},
        {"patient inactivated", [&] { return FAccess->InactivatePatient(1); }, "a inativação do paciente"},
        {"any status",
         [&] {
             try {
                 FAccess->SetPatientStatus(1, 3);
             } catch (const EAuditNotRecorded& error) {
                 FDialogs->Error(QStringLiteral("ERRO"), error.Message());
                 return false;
             }
             return true;
         },
         "a mudança de situação do paciente"},
        {"changed doctor", [&] { return FAccess->SaveDoctor(doctor); }, "o cadastro do médico"},
        {"doctor inactivated", [&] { return FAccess->InactivateDoctor(1); }, "a inativação do médico"},
        {"doctors restored", [&] { return FAccess->RestoreDoctors(); }, "a reativação dos médicos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FDialogs->Clear();
        EXPECT_FALSE(c.run());
        EXPECT_TRUE(FDialogs->LastText().startsWith(
            QStringLiteral("Nada foi gravado: não foi possível registrar %1 na trilha de auditoria.")
                .arg(QString::fromUtf8(c.named))))
            << FDialogs->LastText().toStdString();
        EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("a trilha recusou o registro")));
    }
    EXPECT_EQ(newcomer.ID, -1) << "a new patient whose insert was undone has no id";
    // Nothing of the refused writes waits in the program's transaction for a later commit either.
    FModule->Commit();
    EXPECT_EQ(Committed(stored), before);
    EXPECT_TRUE(NewRows().isEmpty());
}

TEST_F(AuditAccessLayer, TheSessionsRoleDecidesWhoRegisters)
{
    const struct {
        const char* who;
        TSessionUser user;
        bool allowed;
    } cases[] = {
        {"without logins", TSessionUser::WithoutLogin(), true},
        {"operator", AuditAccount(TRole::Operator, "op"), true},
        {"doctor", AuditAccount(TRole::Doctor, "dra"), true},
        {"nobody logged in", TSessionUser::Nobody(), false},
    };
    int record = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        FModule->User = c.user;
        FDialogs->Clear();
        TPaciente patient = Patient(QByteArray::number(++record).constData(), "Caio");
        EXPECT_EQ(FAccess->SavePatient(patient), c.allowed);
        EXPECT_EQ(FAccess->InactivatePatient(1), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(NewRows().size(), 2);
            FAccess->SetPatientStatus(1, 1);
            EXPECT_EQ(NewRows().size(), 1);
            continue;
        }
        const QString refusal = EAccessDenied(TRight::Register, TRole::Operator).Message();
        EXPECT_EQ(FDialogs->LastText(), refusal);
        EXPECT_EQ(FDialogs->Shown().size(), 2);
        EXPECT_THROW(FAccess->SetPatientStatus(1, 0), EAccessDenied);
        EXPECT_TRUE(NewRows().isEmpty());
        FModule->Commit();
        EXPECT_EQ(Committed(QStringLiteral("select count(*) from PACIENTE where PAC_NOME = 'Caio'")),
                  QStringList{QString::number(record - 11)});
    }
}

// The examination's save appends its row inside the save, so the row goes with the save's transaction.
class AuditExaminationSave : public AuditTest {
protected:
    // The pictures go below the program folder's own "Database" folder.
    void SetUp() override
    {
        AuditTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(FProgram.path() + QStringLiteral("/Database/DBimages")));
    }

    bool Save(TExame& exam)
    {
        TBFrameBuffer buffer;
        EXPECT_TRUE(SaveFault::FillBuffer(buffer, 1));
        TExaminationStore store(*FModule, FProgram.path());
        const bool saved = store.SaveExamination(exam, PicturesOf(buffer));
        FLastError = store.LastError();
        return saved;
    }
    QStringList Examinations() { return Committed(QStringLiteral("select EXM_ID from EXAME order by EXM_ID")); }

    QTemporaryDir FProgram;
    QString FLastError;
};

TEST_F(AuditExaminationSave, TheSaveIsRecordedWithItsIdPatientAndChangesAndGoesWithItsTransaction)
{
    FModule->User = AuditAccount(TRole::Operator, "ana.op");
    TExame exam = SaveFault::Exam(2439);
    ASSERT_TRUE(Save(exam)) << FLastError.toStdString();
    FModule->Commit();
    EXPECT_EQ(NewRows(), QStringList{QStringLiteral("salvar|EXAME|%1|1|ana.op|").arg(exam.ID)});

    // Saved again with a diagnosis: the row names the change, and the figures written again unchanged (decimal
    // columns read back from the engine) are no change.
    exam.Figures.AreaSD = 80.5;
    exam.Figures.AreaCV = 0.196;
    ASSERT_TRUE(Save(exam));
    FModule->Commit();
    NewRows();
    // The diagnosis is the doctor's to write.
    FModule->User = AuditAccount(TRole::Doctor, "dra.ana");
    exam.Diagnostico = QStringLiteral("Córnea clara\n");
    ASSERT_TRUE(Save(exam)) << FLastError.toStdString();
    FModule->Commit();
    const QStringList rows = NewRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("salvar|EXAME|%1|1|dra.ana|{").arg(exam.ID)))
        << rows[0].toStdString();
    const QJsonObject changes = QJsonDocument::fromJson(rows[0].section(QLatin1Char('|'), 5).toUtf8()).object();
    EXPECT_EQ(changes.value(QStringLiteral("EXM_DIAGNOSTICO")).toArray(),
              (QJsonArray{QJsonValue::Null, QStringLiteral("Córnea clara\n")}));
    for (const QString& column : changes.keys())
        EXPECT_TRUE(QStringList({"EXM_DIAGNOSTICO", "EXM_DATA", "EXM_HORA"}).contains(column)) << column.toStdString();

    // A save whose transaction is rolled back (its commit refused) leaves neither the examination nor its row.
    TExame undone = SaveFault::Exam(7);
    ASSERT_TRUE(Save(undone));
    FModule->Rollback();
    EXPECT_EQ(Examinations(), QStringList{QString::number(exam.ID)});
    EXPECT_TRUE(NewRows().isEmpty());
}

TEST_F(AuditExaminationSave, ASaveTheTrailCannotRecordOrTheRoleRefusesStoresNothing)
{
    const struct {
        const char* what;
        TSessionUser user;
        bool trailRefuses;
        QString message;
    } cases[] = {
        {"nobody logged in", TSessionUser::Nobody(), false, EAccessDenied(TRight::Save, TRole::Operator).Message()},
        {"trail refuses", AuditAccount(TRole::Operator, "op"), true,
         QStringLiteral("Nada foi gravado: não foi possível registrar o exame na trilha de auditoria.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.trailRefuses) {
            FDatabase.Execute(kTrailRefuses);
            FModule = FDatabase.Connect();
        }
        FModule->User = c.user;
        FDialogs->Clear();
        TExame exam = SaveFault::Exam(3);
        EXPECT_FALSE(Save(exam));
        EXPECT_EQ(exam.ID, -1);
        EXPECT_TRUE(FDialogs->LastText().startsWith(c.message)) << FDialogs->LastText().toStdString();
        FModule->Commit();
        EXPECT_TRUE(Examinations().isEmpty());
        EXPECT_TRUE(NewRows().isEmpty());
        // No picture folder is left for an examination that is not stored.
        EXPECT_TRUE(QDir(FProgram.path() + QStringLiteral("/Database/DBimages"))
                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                        .isEmpty());
    }
}

// Commands that write nothing else: recorded apart from the program's transaction, before they run.
class AuditCommands : public AuditTest {
protected:
    bool Print(std::optional<TRight> right = TRight::Report)
    {
        return ActionAudit::Permit(*FModule, right,
                                   AuditEntry(QStringLiteral("imprimir"), QStringLiteral("EXAME"), 12, 1),
                                   QStringLiteral("Imprimir"));
    }
};

TEST_F(AuditCommands, TheRoleDecidesWhoReportsAndAdministers)
{
    const struct {
        const char* who;
        TSessionUser user;
        bool reports;
        bool administers;
    } cases[] = {
        {"operator", AuditAccount(TRole::Operator, "op"), false, false},
        {"doctor", AuditAccount(TRole::Doctor, "dra"), true, false},
        {"administrator", AuditAccount(TRole::Administrator, "adm"), true, true},
        {"without logins", TSessionUser::WithoutLogin(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        FModule->User = c.user;
        FDialogs->Clear();
        EXPECT_EQ(Print(), c.reports);
        if (c.reports) {
            EXPECT_TRUE(FDialogs->Shown().isEmpty());
            EXPECT_EQ(NewRows(), QStringList{QStringLiteral("imprimir|EXAME|12|1|%1|").arg(c.user.Login)});
        } else {
            EXPECT_EQ(FDialogs->LastText(), EAccessDenied(TRight::Report, c.user.Role).Message());
            EXPECT_TRUE(NewRows().isEmpty());
        }
        FDialogs->Clear();
        EXPECT_EQ(ActionAudit::Allowed(*FModule, TRight::Administer), c.administers);
        EXPECT_EQ(FDialogs->Shown().isEmpty(), c.administers);
    }
}

// The program's transaction holds the lists the windows show and work of its own: a command's row is committed
// without committing or closing either.
TEST_F(AuditCommands, ARecordLeavesTheProgramsTransactionAndItsListsAsTheyAre)
{
    FDatabase.Execute({QStringLiteral("execute block as declare i int = 0; begin while (i < 700) do begin "
                                      "insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (:i + 10, 'P' || :i); "
                                      "i = i + 1; end end")});
    FModule = FDatabase.Connect();
    TQuery& list = FModule->IBQPacList;
    list.SQL = {QStringLiteral("select PAC_ID, PAC_NOME from PACIENTE order by PAC_ID")};
    FModule->Open(list);
    ASSERT_TRUE(list.Model()->canFetchMore()) << "a list longer than its first rows";
    list.MoveTo(600);
    const quint64 opening = list.Openings();
    FModule->Execute(QStringLiteral("update PACIENTE set PAC_NOME = 'Não confirmado' where PAC_ID = 1"));

    ASSERT_TRUE(Print());
    EXPECT_EQ(NewRows().size(), 1);
    EXPECT_TRUE(list.Active());
    EXPECT_EQ(list.Openings(), opening);
    EXPECT_EQ(list.CurrentRow(), 600);
    EXPECT_EQ(list.FieldByName(QStringLiteral("PAC_NOME")).toString(), QStringLiteral("P599"));
    EXPECT_EQ(list.RecordCount(), 701);
    EXPECT_EQ(Committed(QStringLiteral("select PAC_NOME from PACIENTE where PAC_ID = 1")),
              QStringList{"Maria da Silva"});
    // Undoing the program's own work leaves the row recorded.
    FModule->Rollback();
    EXPECT_EQ(Committed(QStringLiteral("select count(*) from AUDITORIA")), QStringList{"1"});
}

TEST_F(AuditCommands, ACommandThatCannotBeRecordedIsRefused)
{
    // A second connection cut since its last use (a server restarted overnight) is opened again: no refusal.
    ASSERT_TRUE(Print());
    const QString main = SelectRows(*FModule, QStringLiteral("select current_connection from rdb$database")).value(0);
    const auto administrator = FDatabase.Connect();
    administrator->Execute(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection "
                                          "and MON$ATTACHMENT_ID <> %1 and MON$SYSTEM_FLAG = 0")
                               .arg(main));
    administrator->Commit();
    EXPECT_TRUE(Print()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(NewRows().size(), 2);

    const struct {
        const char* what;
        std::function<void()> fault;
    } cases[] = {
        {"the trail refuses the row", [&] { FDatabase.Execute(kTrailRefuses); }},
        {"no connection", [&] { FModule->Disconnect(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.fault();
        FDialogs->Clear();
        EXPECT_FALSE(Print());
        ASSERT_EQ(FDialogs->Shown().size(), 1);
        EXPECT_TRUE(FDialogs->LastText().startsWith(QStringLiteral(
            "O comando \"Imprimir\" não foi executado: não foi possível registrá-lo na trilha de auditoria")))
            << FDialogs->LastText().toStdString();
        EXPECT_TRUE(NewRows().isEmpty());
    }
}

// A commit the database refuses (here a commit trigger; a server that cannot write does the same) leaves the
// transaction whole, so the rollback that follows ends it: no transaction stays open on the server holding the
// trail's next number, which every workstation's next append would wait for.
TEST_F(AuditCommands, ARefusedCommitIsUndoneWithItsRowAndHoldsNothing)
{
    FDatabase.Execute({QStringLiteral("create exception AUDIT_TEST_COMMIT 'commit recusado'"),
                       QStringLiteral("create trigger AUDIT_TEST_COMMIT on transaction commit as begin if (exists("
                                      "select 1 from PACIENTE where PAC_NOME = 'recusar')) then exception "
                                      "AUDIT_TEST_COMMIT; end")});
    FModule = FDatabase.Connect();
    const QString attachment =
        SelectRows(*FModule, QStringLiteral("select current_connection from rdb$database")).value(0);
    FModule->Execute(QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (9, 'recusar')"));
    TAuditTrail(*FModule).Append(AuditEntry(QStringLiteral("criar"), QStringLiteral("PACIENTE"), 2, 2));
    EXPECT_THROW(FModule->Commit(), EDatabaseError);
    FModule->Rollback();
    // Only the transaction the rollback started is left to the module's connection.
    ASSERT_EQ(
        Committed(QStringLiteral("select count(*) from MON$TRANSACTIONS where MON$ATTACHMENT_ID = %1").arg(attachment)),
        QStringList{"1"});
    EXPECT_TRUE(Committed(QStringLiteral("select PAC_ID from PACIENTE where PAC_NOME = 'recusar'")).isEmpty());
    // Another workstation appends the trail's first row without waiting.
    const auto other = FDatabase.Connect();
    EXPECT_EQ(TAuditTrail(*other).Append(AuditEntry(QStringLiteral("imprimir"), {}, {}, {})).Id, 1);
    other->Commit();
}

} // namespace
