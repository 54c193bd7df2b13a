/*
 * Tests of the TBDPolycyte access layer in four parts. First come the static rules (CPF, date,
 * names, validation, error translation), which run without a database. Next, the save, list and
 * status calls run over one database through the data module's queries, with messages captured by
 * a scripted dialog scope instead of shown. Then the schema upgrade is driven by the version stamp
 * in DB_INFO, which may only move forward. Last, a 3000-row patient list checks that rows read at
 * far positions match rows read in sequence.
 */
#include "PolycyteError.h"
#include "QtPrinters.h"
#include "SchemaUpgrade.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// The filter of a patient list; a field left out sets no condition, and the status defaults to the active.
// Every field has an initialiser, so a designated list may leave any of them out.
struct TPatientFilter {
    // Statuses used below: 0 is inactive, 1 is active, 2 lists every patient, and 3 matches none.
    QString name{};
    int status = 1;
    int prontuario = 0;
    QString cpf{};
    // -1 sets no doctor condition. 0 keeps only patients with an examination that names a doctor.
    int doctorID = -1;
    QString sex{};
    QString dateInitial{};
    QString dateFinal{};
    QString orderBy{};
    // The row the list should stand on after opening; a value past the end stands on the last row.
    int recNo = 0;
};

// Passes the filter's fields in the order ListPatients takes them and returns its row count.
int ListPatients(TBDPolycyte& access, const TPatientFilter& f)
{
    return access.ListPatients(f.name, f.status, f.prontuario, f.cpf, f.doctorID, f.sex, f.dateInitial, f.dateFinal,
                               f.orderBy, f.recNo);
}

TEST(AccessRulesTest, IsValidCPF)
{
    struct TCase {
        const char* text;
        bool valid;
    };
    // Only eleven bare digits whose check digits match pass. Repeated digits, a changed last
    // digit, punctuation, ten digits, surrounding spaces, letters and the empty string are all
    // refused.
    const TCase cases[] = {
        {"52998224725", true},  {"00000000000", false},   {"11111111111", false}, {"99999999999", false},
        {"11111111112", false}, {"52998224724", false},   {"529.982.247-25", false},
        {"5299822472", false},  {" 52998224725 ", false}, {"", false},
        {"abcdefghijk", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TBDPolycyte::IsValidCPF(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(AccessRulesTest, IsValidDate)
{
    struct TCase {
        const char* text;
        bool valid;
    };
    // Only dd/MM/yyyy with two-digit day and month is accepted, and the calendar must hold the
    // date. 29/02 passes in 2020 but not in 2019, and day 00, month 13, year 0000 and the empty
    // mask all fail.
    const TCase cases[] = {
        {"29/02/2020", true},  {"31/12/1999", true},  {"31/02/2020", false}, {"29/02/2019", false},
        {"1/1/2020", false},   {"  /  /    ", false}, {"00/01/2020", false}, {"01/13/2020", false},
        {"01/01/0000", false}, {"41/01/2020", false}, {"01-01-2020", false}, {"", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TBDPolycyte::IsValidDate(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(AccessRulesTest, CapitalizeName)
{
    struct TCase {
        const char* in;
        const char* out;
    };
    // Each word becomes capitalised and the particles da, de and dos are lowered. Accented
    // capitals lower correctly, and a double space is kept as it is.
    const TCase cases[] = {
        {"ANA DE SOUZA", "Ana de Souza"},
        {"MARIA DA SILVA", "Maria da Silva"},
        {"JOSE DOS SANTOS", "Jose dos Santos"},
        {"JOÃO ÁVILA", "João Ávila"},
        {"DAVI DOSSA", "Davi dossa"}, // a longer word that begins like a particle is lowered too
        {"DA COSTA", "Da Costa"},     // the first word keeps its capital
        {"ana  maria", "Ana  Maria"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TBDPolycyte::CapitalizeName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Validation returns the messages without a box or a statement: every wrong patient field in field order,
// the first wrong doctor field only.
TEST(AccessRulesTest, ValidationReturnsTheMessagesOfARecord)
{
    TScriptedDialogsScope dialogs;
    TPaciente patient;
    // A record number of spaces alone counts as empty, and so does the name left unset; both are
    // reported.
    patient.Prontuario = QStringLiteral("  ");
    patient.CPF = QStringLiteral("12345678900");
    patient.Email = QStringLiteral(" a b@c.d ");
    const QStringList errors = TBDPolycyte::ValidatePatient(patient);
    EXPECT_EQ(errors,
              (QStringList{QStringLiteral(" - Número de Prontuário Inválido!"),
                           QStringLiteral(" - Nome de Paciente Inválido!"),
                           QStringLiteral(" - Número de CPF Inválido!"), QStringLiteral(" - Email Inválido!")}));
    EXPECT_EQ(patient.Email, QStringLiteral("a b@c.d")); // trimmed as checked
    // The formatted text numbers the messages from 01 and drops each one's leading " - ".
    EXPECT_EQ(TBDPolycyte::InvalidPatientText(errors.mid(0, 2)),
              QStringLiteral("ERRO! DADO(S) INVÁLIDO(S)!\n\n01 - Número de Prontuário Inválido!\n"
                             "02 - Nome de Paciente Inválido!\n"));
    patient.Prontuario = QStringLiteral("12");
    patient.Nome = QStringLiteral("Ana");
    patient.CPF.clear();
    patient.Email.clear();
    EXPECT_TRUE(TBDPolycyte::ValidatePatient(patient).isEmpty());
    // A birth date after today is refused; today is a birth date like any other.
    patient.Nascimento = QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(TBDPolycyte::ValidatePatient(patient), QStringList{QStringLiteral(" - Data de Nascimento inválida!")});
    patient.Nascimento = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_TRUE(TBDPolycyte::ValidatePatient(patient).isEmpty());

    TMedico doctor;
    // A name with neither a title nor a sex cannot be titled, so it is refused before the CRM is
    // checked.
    doctor.Nome = QStringLiteral(" ana ");
    EXPECT_EQ(TBDPolycyte::ValidateDoctor(doctor),
              QStringList{QStringLiteral("Nome de Médico Inválido\nDigite o título ou selecione o sexo!")});
    // A sex of "f " is enough to give the name the "Dra." title. The next failure is then the
    // missing CRM.
    doctor.Sexo = QStringLiteral("f ");
    EXPECT_EQ(TBDPolycyte::ValidateDoctor(doctor), QStringList{QStringLiteral("CRM Inválido!")});
    // The title is written into the record during validation, even though validation failed on the
    // CRM.
    EXPECT_EQ(doctor.Nome, QStringLiteral("Dra. ana"));
    doctor.CRM = QStringLiteral("123");
    EXPECT_TRUE(TBDPolycyte::ValidateDoctor(doctor).isEmpty());
    // A birth date in the future is refused for doctors as well.
    doctor.Nascimento = QStringLiteral("01/01/2999");
    EXPECT_EQ(TBDPolycyte::ValidateDoctor(doctor), QStringList{QStringLiteral("Data de Nascimento inválida!")});
    doctor.Nascimento.clear();
    EXPECT_EQ(doctor.Nome, QStringLiteral("Dra. ana")); // titled once
    EXPECT_TRUE(dialogs->Shown().isEmpty());
}

TEST(AccessRulesTest, ShowDatabaseErrorTranslatesTheEnginesKeyViolations)
{
    TScriptedDialogsScope dialogs;
    const QString prefix = QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"INTEG_");
    struct TCase {
        TRecordKind kind;
        QString message;
        QString shown;
    };
    // INTEG_3 and INTEG_6 on PACIENTE become duplicate record-number and CPF messages, and INTEG_8
    // on MEDICO becomes the CRM one. An unmatched constraint is shown raw after "ERRO
    // Inesperado!". A date-conversion message becomes the birth-date message, and a 200-character
    // text is cut to 150.
    const TCase cases[] = {
        {TRecordKind::Patient, prefix + QStringLiteral("3\" on table \"PACIENTE\""),
         QStringLiteral("ERRO! PRONTUÁRIO DUPLICADO!\n\nNão é Possível Cadastrar Prontuário Duplicado!")},
        {TRecordKind::Patient, prefix + QStringLiteral("6\" on table \"PACIENTE\""),
         QStringLiteral("ERRO! CPF DUPLICADO!\n\nNão é Possível Cadastrar CPF Duplicado!")},
        {TRecordKind::Doctor, prefix + QStringLiteral("8\" on table \"MEDICO\""),
         QStringLiteral("ERRO! CRM DUPLICADO!\n\nNão é Possível Cadastrar !")},
        {TRecordKind::Patient, prefix + QStringLiteral("9\""),
         QStringLiteral("ERRO Inesperado!\n") + prefix + QStringLiteral("9\"")},
        {TRecordKind::Patient, QStringLiteral("'31/02/2020' não é uma data válida"),
         QStringLiteral("Data de Nascimento inválida!")},
        {TRecordKind::Patient, QString(200, QLatin1Char('x')), QString(150, QLatin1Char('x'))},
    };
    for (const TCase& c : cases) {
        dialogs->Clear();
        TBDPolycyte::ShowDatabaseError(c.kind, c.message);
        ASSERT_EQ(dialogs->Shown().size(), 1);
        EXPECT_EQ(dialogs->Shown()[0].caption, QStringLiteral("ERRO"));
        EXPECT_EQ(dialogs->LastText(), c.shown) << c.message.toStdString();
    }
}

// The access layer over one fresh database; each test works on its own rows.
class AccessLayerTest : public TDatabaseSuite {
protected:
    void SetUp() override
    {
        FModule = FDatabase->Connect();
        FAccess = std::make_unique<TBDPolycyte>(*FModule);
    }
    void TearDown() override
    {
        FAccess.reset();
        // Committing before the connection is released keeps the test's rows instead of leaving an
        // open transaction.
        FModule->Commit();
        FModule.reset();
    }

    static TPaciente Patient(const char* prontuario, const char* name, const char* cpf = "")
    {
        TPaciente p;
        p.Prontuario = QString::fromUtf8(prontuario);
        p.Nome = QString::fromUtf8(name);
        p.CPF = QString::fromUtf8(cpf);
        return p;
    }
    // Saves and expects success; returns the new id.
    int Save(TPaciente p)
    {
        EXPECT_TRUE(FAccess->SavePatient(p)) << FDialogs->LastText().toStdString();
        return p.ID;
    }
    QString Field(TQuery& query, const char* column) { return query.FieldByName(QLatin1String(column)).toString(); }
    // The values of one column over every row of a list.
    QStringList Column(TQuery& query, const char* column)
    {
        QStringList values;
        for (query.First(); !query.Eof(); query.Next())
            values << Field(query, column);
        return values;
    }
    void Execute(const QString& statement) { ExecuteStatement(*FModule, statement); }
    int List(const TPatientFilter& filter) { return ListPatients(*FAccess, filter); }

    TScriptedDialogsScope FDialogs;
    std::unique_ptr<TDataModule1> FModule;
    std::unique_ptr<TBDPolycyte> FAccess;
};

TEST_F(AccessLayerTest, InvalidPatientFieldsAreListedInOrderAndNothingIsWritten)
{
    TPaciente p = Patient("  ", " ", "12345678900");
    p.Orgao = QStringLiteral("SSP-SP-X");
    p.Email = QStringLiteral("ana@exemplo");
    EXPECT_FALSE(FAccess->SavePatient(p));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("ERRO! DADO(S) INVÁLIDO(S)!\n\n"
                                                   "01 - Número de Prontuário Inválido!\n"
                                                   "02 - Nome de Paciente Inválido!\n"
                                                   "03 - Número de CPF Inválido!\n"
                                                   "04 - Orgão Expeditor deve ter no máximo 6 caracteres!\n"
                                                   "05 - Email Inválido!\n"));
    // A refused record keeps the -1 id it was created with.
    EXPECT_EQ(p.ID, -1);
    EXPECT_EQ(FDialogs->Shown()[0].caption, QStringLiteral("ERRO"));

    struct TCase {
        const char* email;
        bool accepted;
    };
    // An empty email is accepted, and an accepted one is stored trimmed and lowercased. A space
    // inside, or no "@", is refused.
    const TCase emails[] = {
        {"", true}, {"  Ana.Lima@Exemplo.COM ", true}, {"ana lima@x.com", false}, {"ana.x.com", false}};
    int record = 1100;
    for (const TCase& c : emails) {
        // Record numbers 1101 to 1104, one per case, so no save fails on a duplicate.
        TPaciente q = Patient(QByteArray::number(++record).constData(), "ana");
        q.Email = QString::fromUtf8(c.email);
        EXPECT_EQ(FAccess->SavePatient(q), c.accepted) << c.email;
        if (c.accepted) {
            EXPECT_EQ(q.Email, QString::fromUtf8(c.email).trimmed().toLower());
        }
    }
}

TEST_F(AccessLayerTest, SavingAPatientNormalisesAndReturnsItsOwnId)
{
    TPaciente p = Patient(" 2001 ", "  JOÃO DA SILVA ");
    p.Cidade = QStringLiteral("SÃO PAULO");
    // The empty input mask is stored as a NULL birth date, as checked below.
    p.Nascimento = QStringLiteral("  /  /    "); // the empty mask: no birth date
    p.Observacoes = QStringLiteral("Alérgico a colírio; \"córnea\" 100%");
    ASSERT_TRUE(FAccess->SavePatient(p)) << FDialogs->LastText().toStdString();
    EXPECT_EQ(p.Nome, QStringLiteral("João da Silva"));
    EXPECT_EQ(p.Cidade, QStringLiteral("São Paulo"));
    EXPECT_EQ(p.Prontuario, QStringLiteral("2001"));

    // Two more without a CPF: each gets its own id, not the first one's.
    const int second = Save(Patient("2002", "Ana"));
    const int third = Save(Patient("2003", "Bia"));
    EXPECT_NE(second, p.ID);
    EXPECT_NE(third, second);

    // qryOperation is shared, so it is cleared before a new statement goes in.
    TQuery& query = FModule->qryOperation;
    query.Clear();
    query.SQL << QStringLiteral("select * from PACIENTE where PAC_ID = :id");
    query.ParamByName(QStringLiteral("id"), p.ID);
    FModule->Open(query);
    EXPECT_EQ(Field(query, "PAC_NOME"), QStringLiteral("João da Silva"));
    EXPECT_EQ(Field(query, "PAC_PRONTUARIO"), QStringLiteral("2001"));
    EXPECT_TRUE(query.FieldByName(QStringLiteral("PAC_NASCIMENTO")).isNull());
    // Read as bytes and decoded as UTF-8, the observations still hold their accents, quotes and
    // percent sign.
    EXPECT_EQ(QString::fromUtf8(query.FieldByName(QStringLiteral("PAC_OBSERVACOES")).toByteArray()), p.Observacoes);

    // An update changes the row in place.
    p.Nome = QStringLiteral("joão da silva filho");
    // The id is already set, so this save updates the row: the name is recapitalised to "Filho"
    // and the date becomes 1950-03-15.
    p.Nascimento = QStringLiteral("15/03/1950");
    ASSERT_TRUE(FAccess->SavePatient(p));
    // Reopening the same query reuses the id parameter set above.
    FModule->Open(query);
    EXPECT_EQ(Field(query, "PAC_NOME"), QStringLiteral("João da Silva Filho"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("PAC_NASCIMENTO")).toDate(), QDate(1950, 3, 15));
}

TEST_F(AccessLayerTest, SaveErrorsReachTheOperatorInPortuguese)
{
    Save(Patient("3001", "Caio"));
    TPaciente duplicate = Patient("3001", "Duda");
    EXPECT_FALSE(FAccess->SavePatient(duplicate));
    EXPECT_EQ(FDialogs->LastText(),
              QStringLiteral("ERRO! PRONTUÁRIO DUPLICADO!\n\nNão é Possível Cadastrar Prontuário Duplicado!"));

    TPaciente badDate = Patient("3002", "Eva");
    // 31/02 passes the format but not the calendar.
    badDate.Nascimento = QStringLiteral("31/02/2020");
    EXPECT_FALSE(FAccess->SavePatient(badDate));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Data de Nascimento inválida!"));

    // The record number must be a whole number: the client library would store "30x3" as 0.
    TPaciente badNumber = Patient("30x3", "Fábio");
    EXPECT_FALSE(FAccess->SavePatient(badNumber));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("'30x3' não é um número inteiro válido"));

    TMedico doctor;
    doctor.Nome = QStringLiteral("Paulo");
    doctor.Sexo = QStringLiteral("m");
    doctor.CRM = QStringLiteral("CRM-1");
    ASSERT_TRUE(FAccess->SaveDoctor(doctor));
    // The copy keeps the CRM but has id -1, so it is inserted as a new doctor and hits the CRM
    // key.
    TMedico twin = doctor;
    twin.ID = -1;
    EXPECT_FALSE(FAccess->SaveDoctor(twin));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("ERRO! CRM DUPLICADO!\n\nNão é Possível Cadastrar !"));
}

TEST_F(AccessLayerTest, DoctorsGetTheirTitleAndKeepABirthDateNotRetyped)
{
    struct TCase {
        const char* name;
        const char* sex;
        const char* stored; // empty: refused with the title message
    };
    // A man gets "Dr." and a woman gets "Dra.", with the name trimmed. A typed title is
    // normalised, and a name with no title and no sex is refused.
    const TCase cases[] = {
        {"joão silva", "M", "Dr. João Silva"},
        {"DRA. ANA", "", "Dra. Ana"},
        {"  beatriz  ", "f", "Dra. Beatriz"},
        {"ana", "", ""},
    };
    int crm = 500;
    for (const TCase& c : cases) {
        TMedico d;
        d.Nome = QString::fromUtf8(c.name);
        d.Sexo = QString::fromUtf8(c.sex);
        d.CRM = QString::number(++crm);
        const bool saved = FAccess->SaveDoctor(d);
        EXPECT_EQ(saved, *c.stored != '\0') << c.name;
        if (saved) {
            EXPECT_EQ(d.Nome, QString::fromUtf8(c.stored));
        } else {
            EXPECT_EQ(FDialogs->LastText(),
                      QStringLiteral("Nome de Médico Inválido\nDigite o título ou selecione o sexo!"));
        }
    }

    TMedico d;
    d.Nome = QStringLiteral("Rui");
    d.Sexo = QStringLiteral("M");
    d.CRM = QStringLiteral("900");
    d.Nascimento = QStringLiteral("10/10/1970");
    ASSERT_TRUE(FAccess->SaveDoctor(d));
    // Saving again with the empty mask keeps the stored 1970-10-10, and the speciality is
    // capitalised to "Córnea".
    d.Nascimento = QStringLiteral("  /  /    ");
    d.Especialidade = QStringLiteral("CÓRNEA");
    ASSERT_TRUE(FAccess->SaveDoctor(d));
    TQuery& query = FModule->qryOperation;
    query.Clear();
    query.SQL << QStringLiteral("select * from MEDICO where MED_ID = :id");
    query.ParamByName(QStringLiteral("id"), d.ID);
    FModule->Open(query);
    EXPECT_EQ(query.FieldByName(QStringLiteral("MED_NASCIMENTO")).toDate(), QDate(1970, 10, 10));
    EXPECT_EQ(Field(query, "MED_ESPECIALIDADE"), QStringLiteral("Córnea"));

    struct TFirstFailure {
        const char* cpf;
        const char* name;
        const char* crm;
        const char* message;
    };
    // Only the first failure is shown, checked in the order CPF, then name, then CRM.
    const TFirstFailure failures[] = {
        {"123", "", "", "Número de CPF Inválido!"},
        {"", " ", "", "Nome de Medico Inválido!"},
        {"", "Dr. Léo", " ", "CRM Inválido!"},
    };
    for (const TFirstFailure& f : failures) {
        TMedico bad;
        bad.CPF = QString::fromUtf8(f.cpf);
        bad.Nome = QString::fromUtf8(f.name);
        bad.CRM = QString::fromUtf8(f.crm);
        EXPECT_FALSE(FAccess->SaveDoctor(bad));
        EXPECT_EQ(FDialogs->LastText(), QString::fromUtf8(f.message));
    }
}

TEST_F(AccessLayerTest, StatusChangesAndUnknownIds)
{
    const int id = Save(Patient("4001", "Gil"));
    EXPECT_TRUE(FAccess->InactivatePatient(id));
    EXPECT_TRUE(FAccess->InactivatePatient(id)); // already inactive: nothing to do, still true
    EXPECT_EQ(List({.name = "Gil", .status = 0}), 1);
    EXPECT_TRUE(FAccess->RestorePatient(id));
    EXPECT_EQ(List({.name = "Gil", .status = 1}), 1);
    // A status outside 0 and 1 still leaves the patient in the every-patient list.
    FAccess->SetPatientStatus(id, 5);
    EXPECT_EQ(List({.name = "Gil", .status = 2}), 1);

    // Unknown ids are refused with a message for patients and for doctors.
    EXPECT_FALSE(FAccess->InactivatePatient(987654));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("ID não Encontrado!"));
    EXPECT_FALSE(FAccess->InactivateDoctor(987654));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("ID do Médico não Encontrado!"));
}

TEST_F(AccessLayerTest, ListPatientsFiltersByStatusDoctorNameAndSortsBothWays)
{
    const int ana = Save(Patient("5001", "Ana Maria Reis", "52998224725"));
    const int mariana = Save(Patient("5002", "Mariana Costa"));
    const int bruno = Save(Patient("5003", "Bruno Maria Ana"));
    Save(Patient("5004", "Carla Mendes"));
    // Bruno becomes inactive, which sets up the status filters below.
    FAccess->InactivatePatient(bruno);
    TMedico doctor;
    doctor.Nome = QStringLiteral("Dr. Lima");
    doctor.CRM = QStringLiteral("L-1");
    ASSERT_TRUE(FAccess->SaveDoctor(doctor));
    Execute(QStringLiteral("insert into EXAME (EXM_PACIENTE, EXM_MEDICO, EXM_DATA) values (%1, %2, '2025-01-10')")
                .arg(ana)
                .arg(doctor.ID));
    Execute(QStringLiteral("insert into EXAME (EXM_PACIENTE, EXM_MEDICO, EXM_DATA) values (%1, %2, '2025-02-10')")
                .arg(ana)
                .arg(doctor.ID));
    Execute(QStringLiteral("insert into EXAME (EXM_PACIENTE, EXM_DATA) values (%1, '2025-03-10')").arg(mariana));

    // Runs the list and returns its record numbers in the order listed.
    const auto list = [&](const QString& name, int status, int doctorID, const QString& order = QString()) {
        List({.name = name, .status = status, .doctorID = doctorID, .orderBy = order});
        return Column(FModule->IBQPacList, "PAC_PRONTUARIO");
    };
    // Two spaces make an empty middle word: both words, in any case and order.
    EXPECT_EQ(list(QStringLiteral("ana  MARIA"), 2, -1), QStringList({"5001", "5003", "5002"}));
    // Status 1 drops inactive Bruno, and status 0 below keeps only him.
    EXPECT_EQ(list(QStringLiteral("ana  MARIA"), 1, -1), QStringList({"5001", "5002"}));
    EXPECT_EQ(list(QStringLiteral("ana  MARIA"), 0, -1), QStringList({"5003"}));
    EXPECT_EQ(list(QStringLiteral("ana"), 3, -1), QStringList());
    EXPECT_EQ(list(QString(), 1, doctor.ID), QStringList({"5001"}));
    FModule->IBQPacList.First();
    // Ana has two examinations with Dr. Lima.
    EXPECT_EQ(FModule->IBQPacList.FieldByName(QStringLiteral("PAC_TOTALEXAME")).toInt(), 2);
    // Doctor 0: only patients with an examination that names a doctor (Mariana's names none).
    EXPECT_EQ(list(QStringLiteral("ana"), 1, 0), QStringList({"5001"}));

    // The same column twice without a sign alternates the direction; a sign fixes it.
    EXPECT_EQ(list(QStringLiteral("maria"), 1, -1, QStringLiteral("PAC_PRONTUARIO")), QStringList({"5002", "5001"}));
    EXPECT_EQ(list(QStringLiteral("maria"), 1, -1, QStringLiteral("PAC_PRONTUARIO")), QStringList({"5001", "5002"}));
    // A "+" gives descending and a "-" ascending. The column is written into the statement as
    // typed, with PAC_NOME ascending as the tie-break.
    EXPECT_EQ(list(QStringLiteral("maria"), 1, -1, QStringLiteral("+PAC_PRONTUARIO")), QStringList({"5002", "5001"}));
    EXPECT_EQ(FAccess->SortDirection, QStringLiteral("DESC"));
    EXPECT_EQ(list(QStringLiteral("maria"), 1, -1, QStringLiteral("-pac_prontuario")), QStringList({"5001", "5002"}));
    EXPECT_TRUE(FAccess->LastPatientSQL.endsWith(QStringLiteral("order by pac_prontuario ASC ,PAC_NOME ASC")));

    // CPF fragment, record number, and the row to stand on.
    EXPECT_EQ(List({.cpf = "98224"}), 1);
    // With record number 5002, the one row listed is Mariana's, and the CPF fragment does not
    // narrow her out.
    EXPECT_EQ(List({.prontuario = 5002, .cpf = "98224"}), 1);
    EXPECT_EQ(Field(FModule->IBQPacList, "PAC_NOME"), QStringLiteral("Mariana Costa"));
    // A row number past the end leaves the list on its last row.
    const int count = List({.status = 2, .recNo = 1000000});
    EXPECT_EQ(FModule->IBQPacList.CurrentRow(), count - 1);
}

TEST_F(AccessLayerTest, ListPatientsByExaminationDateListsEachDate)
{
    const int id = Save(Patient("6001", "Helena Prado"));
    for (const char* date : {"2024-05-01", "2024-05-01", "2024-06-01", "2023-01-01"})
        Execute(QStringLiteral("insert into EXAME (EXM_PACIENTE, EXM_DATA) values (%1, '%2')")
                    .arg(id)
                    .arg(QLatin1String(date)));
    // The 2023 examination is outside the range. The three 2024 examinations fall on two dates, so
    // the list has one row per date, with counts of 1 and 2.
    EXPECT_EQ(
        List({.name = "Helena", .dateInitial = "01/01/2024", .dateFinal = "31/12/2024", .orderBy = "PAC_EXMDATA"}), 2);
    EXPECT_EQ(Column(FModule->IBQPacList, "PAC_TOTALEXAME"), QStringList({"1", "2"}));
}

TEST_F(AccessLayerTest, UserTextNeverChangesAStatement)
{
    Save(Patient("7001", "D'Ávila 100% Santos_Jr"));
    Save(Patient("7002", "Outro Nome"));
    TMedico doctor;
    doctor.Nome = QStringLiteral("Dr. Léo D'Ávila 100% Santos_Jr");
    doctor.CRM = QStringLiteral("7001");
    ASSERT_TRUE(FAccess->SaveDoctor(doctor)) << FDialogs->LastText().toStdString();

    // Quotes and the wildcards "%" and "_" are plain characters: each text finds only the names that hold it.
    struct TCase {
        const char* text;
        QStringList patients; // record numbers listed
        int doctors;
    };
    // The first text would end the statement if it were pasted in. The wildcard cases check that
    // "%" and "_" match only the name that contains them literally. "a_" and "0%s" appear in no
    // name.
    const TCase cases[] = {
        {"'; delete from PACIENTE; --", {}, 0},
        {"D'Ávila", {"7001"}, 1},
        {"100%", {"7001"}, 1},
        {"%", {"7001"}, 1},
        {"_", {"7001"}, 1},
        {"a_", {}, 0},
        {"0%s", {}, 0},
        {"\\", {}, 0},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(List({.name = text}), c.patients.size()) << c.text;
        EXPECT_EQ(Column(FModule->IBQPacList, "PAC_PRONTUARIO"), c.patients) << c.text;
        EXPECT_EQ(FAccess->ListDoctors(text, 1, QString()), c.doctors) << c.text;
        // The same text as a CPF fragment and a sex: no patient has such a CPF or sex.
        EXPECT_EQ(List({.name = text, .cpf = text, .sex = text}), 0) << c.text;
    }
    EXPECT_GE(List({.status = 2}), 2); // the table is still there

    // A sort column goes into the statement text, so only the list's own columns are accepted.
    for (const char* order : {"PAC_NOME; drop table PACIENTE", "1", "+", "MED_NOME"})
        EXPECT_THROW(List({.orderBy = QString::fromUtf8(order)}), EPolycyteError) << order;
    // A direction written after the column is not accepted for doctors either.
    EXPECT_THROW(FAccess->ListDoctors(QString(), 1, QStringLiteral("MED_NOME desc")), EPolycyteError);
    EXPECT_THROW(FAccess->ListExaminations(1, 0, QString(), QString(), QStringLiteral("EXM_ID,(select 1)")),
                 EPolycyteError);
}

TEST_F(AccessLayerTest, ListDoctorsAndExaminations)
{
    int crm = 0;
    QList<int> ids;
    for (const char* name : {"Dra. Zélia Prado", "Dr. Álvaro Prado", "Dr. Bento Souza"}) {
        TMedico d;
        d.Nome = QString::fromUtf8(name);
        d.CRM = QStringLiteral("P-%1").arg(++crm);
        ASSERT_TRUE(FAccess->SaveDoctor(d)) << FDialogs->LastText().toStdString();
        ids << d.ID;
    }
    // Only two of the three names contain "prado", matched regardless of case.
    EXPECT_EQ(FAccess->ListDoctors(QStringLiteral("prado"), 1, QString()), 2);
    EXPECT_EQ(Column(FModule->IBQMedList, "MED_NOME"), QStringList({"Dr. Álvaro Prado", "Dra. Zélia Prado"}));
    // Sorting by CRM changes the order only, not the count.
    EXPECT_EQ(FAccess->ListDoctors(QString(), 1, QStringLiteral("MED_CRM")),
              FAccess->ListDoctors(QString(), 1, QString()));
    // Every doctor here is active, so status 0 lists none.
    EXPECT_EQ(FAccess->ListDoctors(QStringLiteral("prado"), 0, QString()), 0);

    const int patient = Save(Patient("8001", "Íris Lopes"));
    struct TExamination {
        int doctor;
        const char* date;
        const char* time;
        int eye;
    };
    const TExamination examinations[] = {{ids[0], "2025-01-10", "10:00:00", 0},
                                         {ids[1], "2025-01-10", "11:00:00", 1},
                                         {ids[0], "2024-01-10", "09:00:00", 0}};
    for (const TExamination& e : examinations)
        Execute(QStringLiteral("insert into EXAME (EXM_PACIENTE, EXM_MEDICO, EXM_DATA, EXM_HORA, EXM_OLHO) "
                               "values (%1, %2, '%3', '%4', %5)")
                    .arg(patient)
                    .arg(e.doctor)
                    .arg(QLatin1String(e.date), QLatin1String(e.time))
                    .arg(e.eye));
    EXPECT_EQ(FAccess->ListExaminations(patient, 0, QString(), QString(), QString()), 3);
    EXPECT_EQ(Column(FModule->IBQExmList, "EXM_HORA"),
              QStringList({"11:00:00.000", "10:00:00.000", "09:00:00.000"})); // newest first
    // Two of the three examinations are by the first doctor, and two fall in 2025.
    EXPECT_EQ(FAccess->ListExaminations(patient, ids[0], QString(), QString(), QString()), 2);
    EXPECT_EQ(
        FAccess->ListExaminations(patient, 0, QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"), QString()),
        2);
    EXPECT_EQ(FAccess->ListExaminations(patient, 0, QString(), QString(), QStringLiteral("EXM_OLHO")), 3);
    EXPECT_EQ(Field(FModule->IBQExmList, "EXM_OLHO"), QStringLiteral("OS")); // toggled from ASC to DESC
}

TEST_F(AccessLayerTest, TheVersionStampIsRead) { EXPECT_EQ(FAccess->GetDatabaseVersion(), QStringLiteral("1.9.0.0")); }

} // namespace

namespace {

TEST(UpgradeDatabaseTest, AFirstFormDatabaseAcceptsASharedCpfAfterTheUpgrade)
{
    TScriptedDialogsScope dialogs;
    // A first-form database, stamped 1.0.0.0.
    TTestDatabase legacy(DatabaseCreator::TSchemaForm::Legacy);
    const auto module = legacy.Connect();
    TBDPolycyte access(*module);
    EXPECT_EQ(access.GetDatabaseVersion(), QStringLiteral("1.0.0.0"));

    TPaciente first;
    first.Prontuario = QStringLiteral("1");
    first.Nome = QStringLiteral("Ana");
    first.CPF = QStringLiteral("52998224725");
    // Before the upgrade there is no audit trail to record a new patient in: the register refuses it whole (the
    // register's window upgrades the database when it opens). The first patient is one stored earlier.
    EXPECT_FALSE(access.SavePatient(first));
    EXPECT_TRUE(dialogs->LastText().startsWith(
        QStringLiteral("Nada foi gravado: não foi possível registrar o cadastro do paciente na trilha de auditoria.")))
        << dialogs->LastText().toStdString();
    EXPECT_EQ(first.ID, -1);
    EXPECT_TRUE(SelectRows(*module, QStringLiteral("select PAC_ID from PACIENTE")).isEmpty());
    // Written straight through SQL, bypassing the access layer and its audit trail.
    module->Execute(QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_CPF) values (1, 'Ana', "
                                   "'52998224725')"));
    module->Commit();
    first.ID = SelectRows(*module, QStringLiteral("select PAC_ID from PACIENTE")).value(0).toInt();
    TPaciente second = first;
    second.ID = -1;
    second.Prontuario = QStringLiteral("2");
    // The engine's own duplicate-key text, as it arrives, names INTEG_6.
    EXPECT_FALSE(access.SavePatient(second));
    EXPECT_EQ(dialogs->LastText(), QStringLiteral("ERRO! CPF DUPLICADO!\n\nNão é Possível Cadastrar CPF Duplicado!"));

    dialogs->Clear();
    // Upgrading twice shows a second run finds nothing to do and shows no message.
    access.UpgradeDatabase();
    access.UpgradeDatabase();
    EXPECT_TRUE(dialogs->Shown().isEmpty());
    // After the upgrade, a second patient may share the first one's CPF, and a patient with no CPF
    // is also accepted.
    EXPECT_TRUE(access.SavePatient(second)) << dialogs->LastText().toStdString();
    EXPECT_NE(second.ID, first.ID);
    TPaciente noCpf;
    noCpf.Prontuario = QStringLiteral("3");
    noCpf.Nome = QStringLiteral("Bia");
    EXPECT_TRUE(access.SavePatient(noCpf));
    // The stamp moves to the current form, so the next opening of the register finds nothing to do.
    EXPECT_EQ(access.GetDatabaseVersion(), QStringLiteral("1.9.0.0"));
}

// A database stamped 1.5.0.0 has the trigger that keeps a signed examination unchanged, but neither the order's
// columns nor the traced figures' that the current trigger names: the upgrade adds both and only then replaces the
// trigger, which from then on keeps the traced figures of a signed examination too.
TEST(UpgradeDatabaseTest, AFiveDatabaseGetsItsColumnsBeforeTheTriggerThatNamesThem)
{
    TScriptedDialogsScope dialogs;
    TTestDatabase database;
    database.Execute(WithoutRoleObjects() +
                     QStringList{QStringLiteral("drop role POLYCYTE_OPERADOR"), QStringLiteral("drop role POLYCYTE_MEDICO"),
                                 QStringLiteral("drop role POLYCYTE_ADMINISTRADOR"), QStringLiteral("drop table EXAME_UID"),
                                 QStringLiteral("alter table DB_INFO drop DB_UIDRAIZ"),
                                 QStringLiteral("alter table USUARIO drop USU_TROCARSENHA"),
                                 QStringLiteral("drop trigger EXAME_ASSINADO_ALTERACAO"),
                                 QStringLiteral("alter table EXAME drop EXM_ACESSO, drop EXM_PROCEDIMENTO, drop EXM_ESTUDOUID, "
                                                "drop EXM_BORDAS_CELULAS, drop EXM_BORDAS_DENSIDADE, drop EXM_BORDAS_AREAMED, "
                                                "drop EXM_BORDAS_COEFVAR, drop EXM_BORDAS_HEXAGONAIS"),
                                 QStringLiteral("create trigger EXAME_ASSINADO_ALTERACAO for EXAME before update as begin "
                                                "if (old.EXM_ASSINADOEM is not null and new.EXM_DENSIDADE is distinct "
                                                "from old.EXM_DENSIDADE) then exception EXAME_ASSINADO; end"),
                                 QStringLiteral("insert into EXAME (EXM_DENSIDADE, EXM_ASSINADOEM) values (2410, "
                                                "current_timestamp)"),
                                 QStringLiteral("update DB_INFO set DB_VERSION = '1.5.0.0'")});
    const auto module = database.Connect();
    TBDPolycyte access(*module);
    ASSERT_TRUE(access.UpgradeDatabase()) << dialogs->LastText().toStdString();
    EXPECT_EQ(access.GetDatabaseVersion(), QLatin1String(SchemaUpgrade::kCurrentVersion));
    // After the upgrade, changing a traced figure of the signed examination raises the exception.
    EXPECT_THROW(ExecuteStatement(*module, QStringLiteral("update EXAME set EXM_BORDAS_DENSIDADE = 3500")),
                 EPolycyteError);
}

// The upgrade only moves a stamp forward: a database of a newer program, or with a stamp that is no version,
// is left as it is and the operator is told why, naming both versions.
TEST(UpgradeDatabaseTest, HardeningTwoTheStampOnlyMovesForwardAndARefusalIsSaid)
{
    TScriptedDialogsScope dialogs;
    TTestDatabase database;
    const auto module = database.Connect();
    TBDPolycyte access(*module);
    const struct {
        const char* stamp;
        bool upgraded;
        const char* named;
    } cases[] = {{"9.0.0.0", false, "9.0.0.0"}, {"1.9.0.1", false, "1.9.0.1"}, {"versão?", false, "versão?"},
                 {"1.1.0.0", true, nullptr},    {"1.2.0.0", true, nullptr},    {"1.3.0.0", true, nullptr},
                 {"1.4.0.0", true, nullptr},    {"1.5.0.0", true, nullptr},    {"1.6.0.0", true, nullptr},
                 {"1.7.0.0", true, nullptr},    {"1.8.0.0", true, nullptr}};
    for (const auto& c : cases) {
        module->Execute(QStringLiteral("update DB_INFO set DB_VERSION = '%1'").arg(QString::fromUtf8(c.stamp)));
        module->Commit();
        dialogs->Clear();
        EXPECT_EQ(access.UpgradeDatabase(), c.upgraded) << c.stamp;
        if (c.upgraded) {
            EXPECT_EQ(access.GetDatabaseVersion(), QStringLiteral("1.9.0.0")) << c.stamp;
            EXPECT_TRUE(dialogs->Shown().isEmpty()) << dialogs->LastText().toStdString();
        } else {
            EXPECT_EQ(access.GetDatabaseVersion(), QString::fromUtf8(c.stamp)) << "never written back";
            EXPECT_TRUE(dialogs->LastText().contains(QString::fromUtf8(c.named)) &&
                        dialogs->LastText().contains(QStringLiteral("1.9.0.0")))
                << dialogs->LastText().toStdString();
        }
    }

    const struct {
        const char* a;
        const char* b;
        std::optional<int> order;
    } versions[] = {{"1.2.0.0", "1.2.0.0", 0}, {"1.10.0.0", "1.2.0.0", 1}, {"1.0.0.0", "1.2.0.0", -1},
                    {"9.0.0.0", "1.2.0.0", 1}, {"1.2", "1.2.0.0", std::nullopt}, {"", "1.2.0.0", std::nullopt}};
    for (const auto& v : versions)
        EXPECT_EQ(SchemaUpgrade::CompareVersions(QString::fromLatin1(v.a), QString::fromLatin1(v.b)), v.order)
            << v.a << " " << v.b;
}

} // namespace

namespace {

// A clinic-sized list is not fetched row by row to reach a far row: the row read on its own page must be the
// one reading every row in order finds.
TEST(PagedListTest, AFarRowReadOnItsOwnPageIsTheRowInSequence)
{
    TTestDatabase database;
    // 3000 patients whose names are not in the order of their ids.
    database.Execute({QStringLiteral(
        "insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) "
        "with recursive n(i) as (select 0 from rdb$database union all select i + 1 from n where i < 999), "
        "k(j) as (select 0 from rdb$database union all select 1 from rdb$database union all select 2 from "
        "rdb$database) "
        "select j * 1000 + i + 1, 'Paciente ' || lpad(mod((j * 1000 + i) * 7919, 3000), 4, '0') from n, k")});
    const auto module = database.Connect();
    TBDPolycyte access(*module);

    for (const char* order : {"", "-PAC_ID", "+PAC_PRONTUARIO", "PAC_NOME"}) {
        // Status 2 (every patient) puts no parameter in the statement, so it can be run again as it stands.
        const int count = ListPatients(access, {.status = 2, .orderBy = QString::fromLatin1(order)});
        ASSERT_EQ(count, 3000) << order;
        TQuery& list = module->IBQPacList;
        // The count was obtained without fetching every row.
        EXPECT_FALSE(list.Model()->canFetchMore()); // the count is known: no fetching to learn it
        QStringList far;
        // Far rows are reached in a jumping order: last, middle, next to last, then an early row.
        for (int row : {2999, 1500, 2998, 700})
            far << (list.MoveTo(row), list.FieldByName(QStringLiteral("PAC_NOME")).toString());

        // The same list read from the start, row after row.
        TQuery& sequential = module->qryOperation;
        sequential.Clear();
        // The same statement, read from the first row to the last, serves as the reference.
        sequential.SQL = list.SQL;
        module->Open(sequential);
        QStringList all;
        for (sequential.First(); !sequential.Eof(); sequential.Next())
            all << sequential.FieldByName(QStringLiteral("PAC_NOME")).toString();
        ASSERT_EQ(all.size(), 3000);
        EXPECT_EQ(far, QStringList({all[2999], all[1500], all[2998], all[700]})) << order;
    }

    // A filtered list counts all its rows, not those of the first fetch, and reaches the last of them. Of
    // "Paciente 0000" to "Paciente 2999", 2 x 9 x 9 x 9 = 1458 have no digit 1.
    const struct {
        TPatientFilter filter;
        int count;
    } filtered[] = {
        {{.name = "paciente", .status = 2}, 3000},
        {{.name = "PACIENTE 1", .status = 2}, 3000 - 1458},
        {{.name = "1", .status = 2, .orderBy = "+PAC_PRONTUARIO"}, 3000 - 1458},
    };
    // Both words must be present: "paciente" matches every name, and "1" leaves 3000 − 1458 = 1542
    // rows. The last row, reached directly, is still a patient name.
    for (const auto& f : filtered) {
        EXPECT_EQ(ListPatients(access, f.filter), f.count) << f.filter.name.toStdString();
        TQuery& list = module->IBQPacList;
        EXPECT_EQ(list.Model()->rowCount(), f.count);
        list.MoveTo(f.count - 1);
        EXPECT_TRUE(list.FieldByName(QStringLiteral("PAC_NOME")).toString().startsWith(QStringLiteral("Paciente ")))
            << f.filter.name.toStdString();
    }
}

} // namespace
