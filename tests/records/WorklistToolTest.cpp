// polycyte-worklist on Orthanc's worklist and a real database: one JSON object a line for each order of the day,
// "--import" registering a new patient once and matching them the next time, and the exit codes of a worklist
// that cannot answer and of a wrong command line.
#include "ArchiveTestSupport.h"
#include "OrthancServer.h"
#include "ProcessStateGuards.h"
#include "TestDatabase.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "WorklistOrders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Outcome of one run of the tool; exitCode stays -1 when it timed out or did not exit normally, so
// it never equals an expected 0, 1 or 2.
struct TRun {
    int exitCode = -1;
    QStringList lines; // standard output, one line each
    QString err;
};

// Runs the binary whose path the build passes as POLYCYTE_WORKLIST_TOOL and waits up to 60
// seconds; on timeout it kills the process, records a failure and returns an empty TRun.
TRun RunWorklistTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(POLYCYTE_WORKLIST_TOOL), arguments);
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished(5000);
        ADD_FAILURE() << "polycyte-worklist did not finish";
        return {};
    }
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    // Standard output is split on newlines with empty parts dropped, so the final newline adds no
    // line and each element is one JSON object.
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), QString::fromUtf8(tool.readAllStandardError())};
}

// A parse error fails the test, but the object, empty in that case, is still returned so the
// checks after it can report too.
QJsonObject Object(const QString& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    return document.object();
}

// Each test gets a freshly started test worklist server and a settings file for the test database;
// the [WORKLIST] section points at the server only once a test calls UseWorklist.
class WorklistToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a running server nothing below means anything, so the test stops here and prints
        // the server's log.
        ASSERT_TRUE(FOrthanc.Started()) << FOrthanc.Log().toStdString();
        FIni = FDatabase.WriteSettingsFile();
    }
    // Points [WORKLIST] at the loopback address, the given port and the server's AE title with a
    // 10-second timeout; the tool reads this file anew on every run.
    void UseWorklist(int port)
    {
        TWorklistSettings worklist;
        worklist.host = QStringLiteral("127.0.0.1");
        worklist.port = port;
        worklist.calledAE = QLatin1String(TOrthanc::kAeTitle);
        worklist.timeout = 10;
        TBIniSettings(FIni).SetWorklist(worklist);
    }

    // Declared first, it is constructed before the other members and destroyed after them.
    TDecimalSeparatorScope FSeparator; // reading the settings sets the process's separator
    TOrthanc FOrthanc;
    TTestDatabase FDatabase;
    QString FIni;
};

TEST_F(WorklistToolTest, WorklistToolPrintsOneJsonLineAnOrderAndImportsEachPatientOnce)
{
    // An order with the type's default values, which the full object check below expects.
    TWorklistOrder jose;
    ASSERT_TRUE(AddOrder(FOrthanc, QStringLiteral("jose"), jose));
    TWorklistOrder ana;
    // A second order with a Latin-1 character set, a caret-separated family^given name, no birth
    // date and a four-digit time, to check decoding, name order, a null date and the time.
    ana.charset = QStringLiteral("ISO_IR 100");
    ana.name = QStringLiteral("Souza^Ana Luíza");
    ana.patientId = QStringLiteral("4712");
    ana.birthDate = QString();
    ana.sex = QStringLiteral("F");
    ana.accession = QStringLiteral("AC2026002");
    ana.time = QStringLiteral("1415");
    ASSERT_TRUE(AddOrder(FOrthanc, QStringLiteral("ana"), ana));
    UseWorklist(FOrthanc.DicomPort());

    // Listing only: without --import the tool must print the orders and leave the database alone.
    const TRun listed =
        RunWorklistTool({QStringLiteral("--ini"), FIni, QStringLiteral("--date"), QStringLiteral("20260310")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    ASSERT_EQ(listed.lines.size(), 2) << listed.lines.join(QLatin1Char('\n')).toStdString();
    QJsonObject first = Object(listed.lines[0]);
    QJsonObject second = Object(listed.lines[1]);
    // The worklist gives no fixed order, so the lines are swapped when needed to put record 4711
    // first.
    if (first.value(QStringLiteral("patientId")).toString() != QLatin1String("4711"))
        std::swap(first, second);
    EXPECT_EQ(first,
              (QJsonObject{
                  {QStringLiteral("patientName"), QStringLiteral("José da Conceição")},
                  {QStringLiteral("patientId"), QStringLiteral("4711")},
                  {QStringLiteral("birthDate"), QStringLiteral("1980-06-15")},
                  {QStringLiteral("sex"), QStringLiteral("M")},
                  {QStringLiteral("accessionNumber"), QStringLiteral("AC2026001")},
                  {QStringLiteral("requestedProcedureId"), QStringLiteral("RP-77")},
                  {QStringLiteral("requestedProcedureDescription"), QStringLiteral("Microscopia especular de córnea")},
                  {QStringLiteral("scheduledAt"), QStringLiteral("2026-03-10T09:30:00")},
                  {QStringLiteral("studyInstanceUid"), QStringLiteral("1.2.826.0.1.3680043.9.7001.1")}}));
    // The caret-separated name comes out given names first, with the accent decoded from Latin-1.
    EXPECT_EQ(second.value(QStringLiteral("patientName")).toString(), QStringLiteral("Ana Luíza Souza"));
    // A missing birth date is a JSON null, not an empty string.
    EXPECT_TRUE(second.value(QStringLiteral("birthDate")).isNull());
    // The four-digit time 1415 becomes 14:15:00 on the queried date.
    EXPECT_EQ(second.value(QStringLiteral("scheduledAt")).toString(), QStringLiteral("2026-03-10T14:15:00"));
    EXPECT_TRUE(SelectRows(*FDatabase.Connect(), QStringLiteral("select PAC_ID from PACIENTE")).isEmpty())
        << "listing writes nothing";

    // Record number to patient id, filled by the first import and checked against by the second.
    QMap<QString, int> patients;
    // The first run must register both patients and the second must match them to the same ids.
    for (const bool registered : {true, false}) {
        const TRun imported = RunWorklistTool({QStringLiteral("--ini"), FIni, QStringLiteral("--date"),
                                               QStringLiteral("20260310"), QStringLiteral("--import")});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        ASSERT_EQ(imported.lines.size(), 2);
        for (const QString& line : imported.lines) {
            const QJsonObject object = Object(line);
            const QString id = object.value(QStringLiteral("patientId")).toString();
            // The default given to toBool is the opposite of the expected value, so a line lacking
            // "registered" fails instead of passing by chance.
            EXPECT_EQ(object.value(QStringLiteral("registered")).toBool(!registered), registered) << line.toStdString();
            const int patient = object.value(QStringLiteral("patient")).toInt();
            EXPECT_GT(patient, 0);
            if (registered)
                patients.insert(id, patient);
            else
                EXPECT_EQ(patient, patients.value(id)) << "matched the second time";
        }
    }
    // One row per patient after two imports, the second name stored in its converted form.
    EXPECT_EQ(
        SelectRows(*FDatabase.Connect(),
                   QStringLiteral("select PAC_PRONTUARIO, PAC_NOME, PAC_SEXO from PACIENTE order by PAC_PRONTUARIO")),
        (QStringList{QStringLiteral("4711|José da Conceição|M"), QStringLiteral("4712|Ana Luíza Souza|F")}));
    // Exactly two creation audit rows: the matching second run audited nothing.
    EXPECT_EQ(SelectRows(*FDatabase.Connect(), QStringLiteral("select count(*) from AUDITORIA where AUD_ACAO = 'criar' "
                                                              "and AUD_TABELA = 'PACIENTE'")),
              QStringList{QStringLiteral("2")});
}

TEST_F(WorklistToolTest, WorklistToolFailsWithOneLineAndUsageErrorsExitTwo)
{
    // An order is present, so every failure below comes from settings or the connection, not from
    // an empty worklist.
    ASSERT_TRUE(AddOrder(FOrthanc, QStringLiteral("jose"), TWorklistOrder()));

    // The factory settings leave the worklist host empty: exit code 1 and a message naming that
    // key.
    const TRun notConfigured = RunWorklistTool({QStringLiteral("--ini"), FIni});
    EXPECT_EQ(notConfigured.exitCode, 1);
    EXPECT_TRUE(notConfigured.err.contains(QStringLiteral("[WORKLIST] host"))) << notConfigured.err.toStdString();

    // A free loopback port has nothing listening, so listing and import alike fail with exit 1,
    // print no order and write no patient.
    UseWorklist(FreeLoopbackPort());
    for (const QStringList& extra : {QStringList{}, QStringList{QStringLiteral("--import")}}) {
        const TRun down = RunWorklistTool(QStringList{QStringLiteral("--ini"), FIni} + extra);
        EXPECT_EQ(down.exitCode, 1) << extra.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(down.lines.isEmpty());
        EXPECT_TRUE(down.err.contains(QStringLiteral("Não foi possível conectar à lista de trabalho")))
            << down.err.toStdString();
    }
    EXPECT_TRUE(SelectRows(*FDatabase.Connect(), QStringLiteral("select PAC_ID from PACIENTE")).isEmpty());

    // Command-line errors exit 2, apart from the 1 of a run that fails: --date takes yyyyMMdd and
    // a real calendar date, so a dashed date and a day 31 in February are refused, as are unknown
    // options and a stray argument.
    const struct {
        QStringList arguments;
        const char* says;
    } usage[] = {
        {{QStringLiteral("--date"), QStringLiteral("2026-03-10")}, "data inválida em --date"},
        {{QStringLiteral("--date"), QStringLiteral("20260231")}, "data inválida em --date"},
        {{QStringLiteral("--desconhecida")}, "desconhecida"},
        {{QStringLiteral("sobra")}, "argumento inesperado"},
    };
    for (const auto& u : usage) {
        const TRun run = RunWorklistTool(QStringList{QStringLiteral("--ini"), FIni} + u.arguments);
        EXPECT_EQ(run.exitCode, 2) << u.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(u.says))) << run.err.toStdString();
    }
}

} // namespace
