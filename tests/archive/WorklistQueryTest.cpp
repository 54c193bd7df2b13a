// The worklist's C-FIND against Orthanc's worklist plugin: the orders of the station, modality and day read back
// with their names decoded from the character set each one names, and a worklist that is not configured, down,
// refusing, silent or speaking something else than DICOM told in plain words.
#include "WorklistQuery.h"

#include "ArchiveTestSupport.h"
#include "OrthancServer.h"
#include "WorklistOrders.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The same day as TWorklistOrder's default date, so orders that keep the default are listed for
// it.
const QDate kDay(2026, 3, 10);
// The default order's person name as DisplayName shows it: given names first, then the family
// name.
const QString kJose = QStringLiteral("José da Conceição");

// callingAE equals the orders' default station. As the second test shows, when stationAE is unset
// the query asks for this station's orders. The timeout is in seconds.
TWorklistSettings Settings(int port, int timeout = 10)
{
    TWorklistSettings worklist;
    worklist.host = QStringLiteral("127.0.0.1");
    worklist.port = port;
    worklist.calledAE = QLatin1String(TOrthanc::kAeTitle);
    worklist.callingAE = QStringLiteral("POLYCYTE");
    worklist.timeout = timeout;
    return worklist;
}

// Returns the first item with that patient ID, or null. The pointer points into outcome.Items and
// is only valid while outcome lives.
const TWorklistItem* ItemOf(const WorklistQuery::TOutcome& outcome, const QString& patientId)
{
    for (const TWorklistItem& item : outcome.Items)
        if (item.PatientId == patientId)
            return &item;
    return nullptr;
}

TEST(WorklistQuery, AccentedNamesReadTheSameInEveryLatinCharacterSet)
{
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    const struct {
        const char* patientId;
        const char* charset;
    } orders[] = {
        {"1001", "ISO_IR 192"},      // UTF-8
        {"1002", "ISO_IR 100"},      // Latin-1
        {"1003", ""},                // none named: read as Latin-1
        {"1004", "ISO 2022 IR 100"}, // Latin-1 with code extensions
    };
    // Each order is written under its own patient ID, with an accession number built from it, so
    // every item read back can be matched to the order it came from.
    for (const auto& o : orders) {
        TWorklistOrder order;
        order.patientId = QLatin1String(o.patientId);
        order.charset = QLatin1String(o.charset);
        order.accession = QStringLiteral("AC") + order.patientId;
        ASSERT_TRUE(AddOrder(orthanc, QLatin1String(o.patientId), order));
    }

    const WorklistQuery::TOutcome outcome = WorklistQuery::Query(Settings(orthanc.DicomPort()), kDay);
    ASSERT_TRUE(outcome.Listed()) << outcome.Message.toStdString();
    // Empty means no answer failed to decode in any of the character sets.
    EXPECT_TRUE(outcome.Unread.isEmpty()) << outcome.Unread.join(QLatin1Char(' ')).toStdString();
    // All four must be present before the per-item checks; a missing one would only produce null
    // lookups.
    ASSERT_EQ(outcome.Items.size(), 4) << outcome.Message.toStdString();
    for (const auto& o : orders) {
        const TWorklistItem* item = ItemOf(outcome, QLatin1String(o.patientId));
        ASSERT_NE(item, nullptr) << o.charset;
        EXPECT_EQ(item->PatientName, kJose) << o.charset;
        EXPECT_EQ(item->RequestedProcedureDescription, QStringLiteral("Microscopia especular de córnea")) << o.charset;
        EXPECT_EQ(item->AccessionNumber, QStringLiteral("AC%1").arg(QLatin1String(o.patientId)));
    }
    // The loop above has already asserted that 1001 is present.
    const TWorklistItem& first = *ItemOf(outcome, QStringLiteral("1001"));
    EXPECT_EQ(first.BirthDate, QDate(1980, 6, 15));
    EXPECT_EQ(first.Sex, QStringLiteral("M"));
    EXPECT_EQ(first.RequestedProcedureId, QStringLiteral("RP-77"));
    EXPECT_EQ(first.StudyInstanceUid, QStringLiteral("1.2.826.0.1.3680043.9.7001.1"));
    // The step's date and its time "093000" combine into 09:30 on the queried day.
    EXPECT_EQ(first.ScheduledAt, QDateTime(kDay, QTime(9, 30)));
    EXPECT_FALSE(outcome.Message.contains(kJose)) << "the patient is never named in the outcome";
}

TEST(WorklistQuery, OnlyTheStationsModalitysOrdersOfTheDayAreListed)
{
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    const struct {
        const char* patientId;
        const char* station;
        const char* modality;
        const char* date;
        bool listed;
    } orders[] = {
        {"1", "POLYCYTE", "OP", "20260310", true},  {"2", "POLYCYTE", "OP", "20260311", false}, // tomorrow
        {"3", "POLYCYTE", "CT", "20260310", false},                                             // another modality
        {"4", "SALA_3", "OP", "20260310", false},                                               // another station
        {"5", "POLYCYTE", "OP", "20260310", true},
    };
    for (const auto& o : orders) {
        TWorklistOrder order;
        order.patientId = QLatin1String(o.patientId);
        order.station = QLatin1String(o.station);
        order.modality = QLatin1String(o.modality);
        order.date = QLatin1String(o.date);
        ASSERT_TRUE(AddOrder(orthanc, QLatin1String(o.patientId), order));
    }
    const WorklistQuery::TOutcome outcome = WorklistQuery::Query(Settings(orthanc.DicomPort()), kDay);
    ASSERT_TRUE(outcome.Listed()) << outcome.Message.toStdString();
    // Each order is checked by presence alone: listed exactly when its flag is true.
    for (const auto& o : orders)
        EXPECT_EQ(ItemOf(outcome, QLatin1String(o.patientId)) != nullptr, o.listed) << o.patientId;

    // A station of its own asks for that station's orders, whatever this workstation calls itself.
    TWorklistSettings room = Settings(orthanc.DicomPort());
    // stationAE overrides the calling AE as the station asked for, so only order 4 matches.
    room.stationAE = QStringLiteral("SALA_3");
    const WorklistQuery::TOutcome roomOutcome = WorklistQuery::Query(room, kDay);
    ASSERT_TRUE(roomOutcome.Listed()) << roomOutcome.Message.toStdString();
    ASSERT_EQ(roomOutcome.Items.size(), 1);
    EXPECT_EQ(roomOutcome.Items.front().PatientId, QStringLiteral("4"));

    // A day without orders is no failure.
    const WorklistQuery::TOutcome empty = WorklistQuery::Query(Settings(orthanc.DicomPort()), kDay.addDays(7));
    EXPECT_TRUE(empty.Listed()) << empty.Message.toStdString();
    EXPECT_TRUE(empty.Items.isEmpty());
    EXPECT_TRUE(empty.Message.contains(QStringLiteral("Nenhum exame agendado para 17/03/2026")))
        << empty.Message.toStdString();
}

// A TCP server on a free loopback port that accepts one connection and, if told, answers it with text that is no
// DICOM; otherwise it never says a word.
class TMuteServer {
public:
    explicit TMuteServer(QByteArray reply = {})
    {
        // The constructor blocks on the future until the thread is listening, so Port() is valid
        // before any query connects.
        std::promise<int> listening;
        std::future<int> port = listening.get_future();
        // The server lives on its own thread: the query under test blocks this one.
        FThread = std::thread([reply, &listening] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            listening.set_value(server.serverPort());
            // With no connection within 20 s, the thread ends so the destructor's join can return.
            if (!server.waitForNewConnection(20000))
                return;
            QTcpSocket* socket = server.nextPendingConnection();
            // An empty reply keeps the server silent, so the query times out instead of reading
            // bytes.
            if (!reply.isEmpty()) {
                socket->write(reply);
                socket->waitForBytesWritten(5000);
            }
            // The connection is held open until the client leaves or 20 s pass, so the client sees
            // silence, not a closed socket.
            socket->waitForDisconnected(20000);
        });
        FPort = port.get();
    }
    // The join waits for the thread to finish, so each server in its own block is gone before the
    // next case starts.
    ~TMuteServer() { FThread.join(); }
    int Port() const { return FPort; }

private:
    std::thread FThread;
    int FPort = 0;
};

TEST(WorklistQuery, AWorklistThatCannotAnswerIsToldInPlainWords)
{
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    ASSERT_TRUE(AddOrder(orthanc, QStringLiteral("pedido"), TWorklistOrder()));

    TWorklistSettings none = Settings(orthanc.DicomPort());
    // A host of blanks only is taken as not configured.
    none.host = QStringLiteral("  ");
    const WorklistQuery::TOutcome notConfigured = WorklistQuery::Query(none, kDay);
    EXPECT_EQ(notConfigured.Result, WorklistQuery::TResult::NotConfigured);
    EXPECT_TRUE(notConfigured.Message.contains(QStringLiteral("[WORKLIST] host")))
        << notConfigured.Message.toStdString();

    // Nothing listens on that port, so the connection itself fails.
    const WorklistQuery::TOutcome down = WorklistQuery::Query(Settings(FreeLoopbackPort()), kDay);
    EXPECT_EQ(down.Result, WorklistQuery::TResult::Unreachable) << down.Message.toStdString();
    EXPECT_TRUE(down.Message.contains(QStringLiteral("Não foi possível conectar à lista de trabalho")))
        << down.Message.toStdString();

    TWorklistSettings wrongTitle = Settings(orthanc.DicomPort());
    // Orthanc rejects the association because the called AE title is not its own.
    wrongTitle.calledAE = QStringLiteral("AGENDA");
    const WorklistQuery::TOutcome refused = WorklistQuery::Query(wrongTitle, kDay);
    EXPECT_EQ(refused.Result, WorklistQuery::TResult::Refused) << refused.Message.toStdString();
    EXPECT_TRUE(refused.Message.contains(QStringLiteral("recusou a conexão. Confira os títulos AE (este posto: "
                                                        "POLYCYTE)")))
        << refused.Message.toStdString();

    {
        TMuteServer silent;
        // A 1 s timeout keeps the test short; the message repeats that number.
        const WorklistQuery::TOutcome slow = WorklistQuery::Query(Settings(silent.Port(), 1), kDay);
        EXPECT_EQ(slow.Result, WorklistQuery::TResult::TimedOut) << slow.Message.toStdString();
        EXPECT_TRUE(slow.Message.contains(QStringLiteral("não respondeu em 1 s"))) << slow.Message.toStdString();
    }
    {
        // An HTTP answer on the DICOM port: bytes arrive, but they are not DICOM.
        TMuteServer web("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        const WorklistQuery::TOutcome garbage = WorklistQuery::Query(Settings(web.Port(), 2), kDay);
        EXPECT_EQ(garbage.Result, WorklistQuery::TResult::Garbage) << garbage.Message.toStdString();
        EXPECT_TRUE(garbage.Message.contains(QStringLiteral("não é DICOM"))) << garbage.Message.toStdString();
        EXPECT_TRUE(garbage.Items.isEmpty());
    }

    // The worklist answers again as soon as it is asked right: nothing was spoilt by the failures.
    const WorklistQuery::TOutcome again = WorklistQuery::Query(Settings(orthanc.DicomPort()), kDay);
    EXPECT_TRUE(again.Listed()) << again.Message.toStdString();
    EXPECT_EQ(again.Items.size(), 1);
}

TEST(WorklistQuery, PersonNamesReadAsABrazilianClinicWritesThem)
{
    const struct {
        const char* personName;
        const char* name;
    } cases[] = {
        {"Conceição^José da", "José da Conceição"},
        {"CONCEICAO^JOSE^DA", "JOSE DA CONCEICAO"},
        {"Silva^João^^Dr.^Filho", "João Silva Filho"}, // the prefix dropped, the suffix kept last
        {"Souza^Ana  Maria ", "Ana Maria Souza"},
        {"Souza^Ana=ソウザ^アナ=", "Ana Souza"}, // only the alphabetic form
        {"Maria das Dores", "Maria das Dores"},  // no components: as it is
        {"^Pedro", "Pedro"},
        {"Santos^", "Santos"},
        {"", ""},
        {"^^^", ""},
    };
    // The table shows the rules: family^given^middle^prefix^suffix reads as given, middle, family,
    // suffix. The prefix is dropped, empty components and extra blanks vanish, only the group
    // before the first '=' is used, and a name with no caret stays as it is.
    for (const auto& c : cases)
        EXPECT_EQ(WorklistQuery::DisplayName(QString::fromUtf8(c.personName)), QString::fromUtf8(c.name))
            << c.personName;
}

} // namespace
