// The patients of worklist orders on a real database: a new record number registered once through the access
// layer (audited "criar") and matched afterwards, a stored patient never changed by an order, and what cannot be
// a patient of this register refused with nothing written. Then what the worklist window lists and filters.
#include "WorklistPatients.h"
#include "AuditRows.h"
#include "RecordWindowTest.h"
#include "WorklistList.h"

#include "UDataBasePolycyte.h"

namespace {

// Every order shares the same birth date, sex, accession, procedure and study UID, so a test
// varies only the record number and, when given, the name; the default name carries accents so
// that matching a name written without them can be checked.
TWorklistItem Order(const QString& patientId, const QString& name = QStringLiteral("José da Conceição"))
{
    TWorklistItem item;
    item.PatientName = name;
    item.PatientId = patientId;
    item.BirthDate = QDate(1980, 6, 15);
    item.Sex = QStringLiteral("M");
    item.AccessionNumber = QStringLiteral("AC1");
    item.RequestedProcedureId = QStringLiteral("RP-77");
    item.StudyInstanceUid = QStringLiteral("1.2.3.4");
    return item;
}

// Fixture on TRecordWindowTest, whose Seed, FDatabase, FModule and FDialogs the tests use to fill
// the register, reach the access layer and read the dialogs shown.
class WorklistPatientsTest : public TRecordWindowTest {
protected:
    // Each patient comes back as one "record|name|sex|birth date|status" text in record order, so
    // comparing the whole list catches any row added or changed, not just the one expected.
    QStringList Patients()
    {
        return SelectRows(*FDatabase->Connect(), QStringLiteral("select PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, "
                                                                "PAC_NASCIMENTO, PAC_STATUS from PACIENTE order by "
                                                                "PAC_PRONTUARIO"));
    }
    // As used here, each call yields the audit rows added since the previous one, so a call whose
    // result is dropped sets the baseline before acting.
    TNewAuditRows FAudit;
};

TEST_F(WorklistPatientsTest, WorklistNewRecordNumberIsRegisteredOnceAndMatchedAfterwards)
{
    Seed({});
    // Dropping whatever rows the seed left behind means the check after registration sees only
    // what the registration itself wrote.
    FAudit(*FDatabase);
    TBDPolycyte access(*FModule);
    const WorklistPatients::TOutcome first = WorklistPatients::MatchOrRegister(access, Order(QStringLiteral("7001")));
    ASSERT_EQ(first.Result, WorklistPatients::TResult::Registered) << first.Message.toStdString();
    EXPECT_GT(first.PatientId, 0);
    // The new row takes the order's sex and birth date and a PAC_STATUS of 1, the value the
    // inactive patient of the next test lacks.
    EXPECT_EQ(Patients(), QStringList{QStringLiteral("7001|José da Conceição|M|1980-06-15|1")});
    const QStringList audit = FAudit(*FDatabase);
    ASSERT_EQ(audit.size(), 1);
    // Exactly one audit row, for the insert, whose two fields after the table name both carry the
    // new patient id; the rest of the row is not checked.
    EXPECT_TRUE(audit.front().startsWith(QStringLiteral("criar|PACIENTE|%1|%1|").arg(first.PatientId)))
        << audit.front().toStdString();

    // The same order again, its record number written with leading zeros by another system, and its name in
    // capitals without accents: the same patient, nothing written.
    for (const TWorklistItem& again : {Order(QStringLiteral("7001")), Order(QStringLiteral("007001")),
                                       Order(QStringLiteral("7001"), QStringLiteral("JOSE DA  CONCEICAO"))}) {
        // Record "007001" reaching the same id shows leading zeros do not make a new patient, and
        // NameDiffers staying false for the capitals-without-accents name with its doubled space
        // shows the name comparison ignores case, accents and repeated spaces.
        const WorklistPatients::TOutcome matched = WorklistPatients::MatchOrRegister(access, again);
        EXPECT_EQ(matched.Result, WorklistPatients::TResult::Matched) << again.PatientId.toStdString();
        EXPECT_EQ(matched.PatientId, first.PatientId);
        EXPECT_FALSE(matched.NameDiffers) << again.PatientName.toStdString();
    }
    // Three matches later there is no audit row, no second patient and no dialog: matching is
    // silent and writes nothing.
    EXPECT_TRUE(FAudit(*FDatabase).isEmpty());
    EXPECT_EQ(Patients().size(), 1);
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(WorklistPatientsTest, WorklistNeverChangesTheRegisterAndRefusesWhatIsNoPatientOfIt)
{
    // 7002 holds another name and the column's default status; 7003 has PAC_STATUS 0, which the
    // outcome reports as inactive.
    Seed({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (7002, 'Maria Souza')"),
          QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_STATUS) values (7003, 'José da "
                         "Conceição', 0)")});
    FAudit(*FDatabase);
    // Snapshot of the register; every case below must leave it exactly as it is.
    const QStringList before = Patients();
    TBDPolycyte access(*FModule);
    // 7002 still matches, its differing name reported with the note that the register was not
    // changed; 7003 is refused as inactive; letters, an eleven-digit number, a negative, zero and
    // an empty text are each refused as no record number.
    const struct {
        const char* patientId;
        WorklistPatients::TResult result;
        const char* says;
    } cases[] = {
        {"7002", WorklistPatients::TResult::Matched,
         "pertence a \"Maria Souza\" no cadastro, mas a lista de trabalho "
         "o dá a \"José da Conceição\". O cadastro não foi alterado."},
        {"7003", WorklistPatients::TResult::Refused, "O paciente de prontuário 7003 está inativo"},
        {"HC-7001", WorklistPatients::TResult::Refused, "(\"HC-7001\") não é um número de prontuário"},
        {"99999999999", WorklistPatients::TResult::Refused, "não é um número de prontuário"},
        {"-5", WorklistPatients::TResult::Refused, "não é um número de prontuário"},
        {"0", WorklistPatients::TResult::Refused, "não é um número de prontuário"},
        {"", WorklistPatients::TResult::Refused, "não é um número de prontuário"},
    };
    for (const auto& c : cases) {
        const WorklistPatients::TOutcome outcome =
            WorklistPatients::MatchOrRegister(access, Order(QString::fromUtf8(c.patientId)));
        EXPECT_EQ(outcome.Result, c.result) << c.patientId << ": " << outcome.Message.toStdString();
        EXPECT_TRUE(outcome.Message.contains(QString::fromUtf8(c.says)))
            << c.patientId << ": " << outcome.Message.toStdString();
    }
    // Across all seven cases the register and the audit stay as they were, the matched 7002
    // included.
    EXPECT_EQ(Patients(), before);
    EXPECT_TRUE(FAudit(*FDatabase).isEmpty());
}

TEST_F(WorklistPatientsTest, WorklistRegistrationTheAccessLayerRefusesIsShownOnceAndWritesNothing)
{
    Seed({});
    TBDPolycyte access(*FModule);

    // An empty name is let through to the access layer, which refuses it with its own dialog; Told
    // being true is what tells the caller not to show a second message.
    const WorklistPatients::TOutcome nameless =
        WorklistPatients::MatchOrRegister(access, Order(QStringLiteral("7004"), QString()));
    EXPECT_EQ(nameless.Result, WorklistPatients::TResult::Refused);
    EXPECT_TRUE(nameless.Told) << "the access layer showed the reason itself";
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("Nome de Paciente Inválido")))
        << FDialogs->LastText().toStdString();

    // Cleared so that the text read next can only come from the second refusal.
    FDialogs->Clear();
    // A session without a user has no right to register patients, and the refusal text says so.
    FModule->User = TSessionUser::Nobody();
    const WorklistPatients::TOutcome nobody = WorklistPatients::MatchOrRegister(access, Order(QStringLiteral("7005")));
    EXPECT_EQ(nobody.Result, WorklistPatients::TResult::Refused);
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("cadastrar pacientes")))
        << FDialogs->LastText().toStdString();
    // Neither refusal left a row, although 7004 and 7005 are valid record numbers.
    EXPECT_TRUE(Patients().isEmpty());
}

TEST(WorklistList, RowsAreOrderedByTimeAndFilteredByNameRecordOrAccession)
{
    TWorklistItem late = Order(QStringLiteral("11"), QStringLiteral("Ana Souza"));
    late.ScheduledAt = QDateTime(QDate(2026, 3, 10), QTime(14, 5));
    late.AccessionNumber = QStringLiteral("AC-B");
    TWorklistItem early = Order(QStringLiteral("12"));
    early.ScheduledAt = QDateTime(QDate(2026, 3, 10), QTime(8, 0));
    early.AccessionNumber = QStringLiteral("AC-A");
    early.RequestedProcedureDescription = QStringLiteral("Microscopia especular");
    TWorklistItem undated = Order(QStringLiteral("13"), QStringLiteral("Bruno Dias"));
    undated.BirthDate = QDate();
    undated.Sex.clear();
    // Handed over undated first and late before early, so the order checked next comes from
    // sorting, not from the input.
    TWorklistList list({undated, late, early});

    ASSERT_EQ(list.RowCount(), 3);
    // Ascending scheduled time: 08:00 (record 12) before 14:05 (record 11), and the order with no
    // time after both.
    EXPECT_EQ(list.Row(0).PatientId, QStringLiteral("12"));
    EXPECT_EQ(list.Row(1).PatientId, QStringLiteral("11"));
    EXPECT_EQ(list.Row(2).PatientId, QStringLiteral("13")) << "without a time: last";
    // The seven cells: name, record number, birth date as dd/MM/yyyy, sex, accession, procedure
    // description followed by its id in parentheses, and the scheduled time as HH:mm.
    EXPECT_EQ(TWorklistList::RowTexts(list.Row(0)),
              (QStringList{QStringLiteral("José da Conceição"), QStringLiteral("12"), QStringLiteral("15/06/1980"),
                           QStringLiteral("M"), QStringLiteral("AC-A"), QStringLiteral("Microscopia especular (RP-77)"),
                           QStringLiteral("08:00")}));
    // An invalid QDate gives an empty cell rather than a formatted date.
    EXPECT_EQ(TWorklistList::RowTexts(list.Row(2))[2], QString()) << "no birth date";
    EXPECT_EQ(TWorklistList::Headers().size(), TWorklistList::RowTexts(list.Row(0)).size());

    // The empty search keeps all rows in sorted order; the others show matching ignores case,
    // accents and outer spaces and looks at name, record number, accession and procedure
    // description, while "ninguém" matches nothing.
    const struct {
        const char* search;
        QStringList ids;
    } searches[] = {
        {"", {QStringLiteral("12"), QStringLiteral("11"), QStringLiteral("13")}},
        {"conceicao", {QStringLiteral("12")}},
        {"  SOUZA ", {QStringLiteral("11")}},
        {"13", {QStringLiteral("13")}},
        {"ac-b", {QStringLiteral("11")}},
        {"especular", {QStringLiteral("12")}},
        {"ninguém", {}},
    };
    // Each search starts again from all rows, not from those left by the last one: after
    // "conceicao" leaves only 12, "  SOUZA " still finds 11.
    for (const auto& s : searches) {
        list.Filter(QString::fromUtf8(s.search));
        QStringList ids;
        for (int row = 0; row < list.RowCount(); ++row)
            ids << list.Row(row).PatientId;
        EXPECT_EQ(ids, s.ids) << s.search;
    }
}

TEST(WorklistList, TheOrderAnExaminationCarriesMustFitItsColumns)
{
    // OrderOf copies accession, procedure id and study UID onto a TExame, leaving ID at -1 and
    // PacienteID at 0.
    const TExame order = TWorklistList::OrderOf(Order(QStringLiteral("1")));
    EXPECT_EQ(order.Acesso, QStringLiteral("AC1"));
    EXPECT_EQ(order.ProcedimentoID, QStringLiteral("RP-77"));
    EXPECT_EQ(order.EstudoUID, QStringLiteral("1.2.3.4"));
    EXPECT_EQ(order.ID, -1);
    EXPECT_EQ(order.PacienteID, 0);

    // Each case spoils one field of a valid order: 16 accession characters still fit, while 17
    // accession or procedure characters and a 65-character study UID are refused with a message
    // naming the field.
    const struct {
        const char* what;
        void (*spoil)(TWorklistItem&);
        const char* says;
    } cases[] = {
        {"fits", [](TWorklistItem& i) { i.AccessionNumber = QString(16, QLatin1Char('A')); }, ""},
        {"accession", [](TWorklistItem& i) { i.AccessionNumber = QString(17, QLatin1Char('A')); }, "número de acesso"},
        {"procedure", [](TWorklistItem& i) { i.RequestedProcedureId = QString(17, QLatin1Char('P')); },
         "código do procedimento"},
        {"study", [](TWorklistItem& i) { i.StudyInstanceUid = QString(65, QLatin1Char('1')); }, "UID do estudo"},
    };
    for (const auto& c : cases) {
        TWorklistItem item = Order(QStringLiteral("1"));
        c.spoil(item);
        const QString problem = TWorklistList::OrderProblem(item);
        // An empty says marks the case that must fit; contains with an empty text is always true,
        // so the next check only bites on refusals.
        EXPECT_EQ(problem.isEmpty(), *c.says == '\0') << c.what;
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << c.what << ": " << problem.toStdString();
    }
}

} // namespace
