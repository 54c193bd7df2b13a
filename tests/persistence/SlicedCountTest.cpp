// The count of a clinic's patient list made a range of ids at a time: every layout of ids gives the count one
// statement gives, a new count drops the one in progress, an engine error ends it with the engine's text, and
// a count never lands on a list another window has rebuilt meanwhile.
#include "SlicedCount.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Patients with ids first..last (record number = id) and the given status, each with one examination when
// examined is set.
QString InsertPatients(qint64 first, qint64 last, int status, bool examined = false)
{
    return QStringLiteral("execute block as declare i bigint = %1; begin while (i <= %2) do begin "
                          "insert into PACIENTE (PAC_ID, PAC_PRONTUARIO, PAC_NOME, PAC_STATUS) "
                          "values (:i, :i, 'Paciente ' || lpad(:i, 10, '0'), %3); %4 i = i + 1; end end")
        .arg(first)
        .arg(last)
        .arg(status)
        .arg(examined ? QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO) "
                                       "values (1, :i, '2021-03-04', '08:00:00', 0);")
                      : QString());
}

const QStringList kActiveInSlices{QStringLiteral("select count(*) from paciente where PAC_Status=:status"),
                                  QStringLiteral("and PAC_ID between :SliceFrom and :SliceTo")};

class SlicedCountTest : public ::testing::Test {
protected:
    void Seed(const QStringList& statements)
    {
        FModule.reset();
        FDatabase.Execute(QStringList{QStringLiteral("delete from EXAME"), QStringLiteral("delete from PACIENTE")} +
                          statements);
        FModule = FDatabase.Connect();
    }
    // Runs a count to its end; the totals it signalled, and the failure text if any.
    std::vector<int> Count(TSlicedCount& count, QString* failure = nullptr)
    {
        std::vector<int> totals;
        const QMetaObject::Connection counted =
            QObject::connect(&count, &TSlicedCount::Counted, [&](int total) { totals.push_back(total); });
        const QMetaObject::Connection failed =
            QObject::connect(&count, &TSlicedCount::Failed, [&](const QString& message) {
                if (failure)
                    *failure = message;
            });
        EXPECT_TRUE(WaitUntil([&] { return !count.Running(); }, 20000));
        QCoreApplication::processEvents();
        QObject::disconnect(counted);
        QObject::disconnect(failed);
        return totals;
    }

    TTestDatabase FDatabase;
    std::unique_ptr<TDataModule1> FModule;
};

TEST_F(SlicedCountTest, EveryLayoutOfIdsGivesTheCountOfOneStatement)
{
    struct TLayout {
        const char* name;
        QStringList patients;
    };
    const std::vector<TLayout> layouts{
        {"no patient", {}},
        {"one patient", {InsertPatients(7, 7, 1)}},
        {"dense ids over several ranges", {InsertPatients(1, 9000, 1), InsertPatients(9001, 9500, 0)}},
        {"ids on the edges of the first ranges",
         {InsertPatients(4095, 4098, 1), InsertPatients(8190, 8194, 0), InsertPatients(12287, 12289, 1)}},
        {"ids far apart", {InsertPatients(1, 3, 1), InsertPatients(2000000000, 2000000002, 1)}},
        {"the highest id there is", {InsertPatients(2147483640, 2147483647, 1)}},
    };
    for (const TLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Seed(layout.patients);
        const int expected =
            SelectRows(*FModule, QStringLiteral("select count(*) from paciente where PAC_Status=1")).value(0).toInt();
        TSlicedCount count(*FModule);
        count.Start(kActiveInSlices, {{QStringLiteral("status"), 1}});
        EXPECT_TRUE(count.Running()) << "the total comes from the event loop";
        EXPECT_EQ(Count(count), std::vector<int>{expected});
    }
}

TEST_F(SlicedCountTest, ANewCountDropsTheOneInProgressAndAFailureEndsIt)
{
    Seed({InsertPatients(1, 20000, 1), InsertPatients(20001, 20010, 0)});
    TSlicedCount count(*FModule);
    count.Start(kActiveInSlices, {{QStringLiteral("status"), 1}});
    QCoreApplication::processEvents(); // one range of the first count
    count.Start(kActiveInSlices, {{QStringLiteral("status"), 0}});
    EXPECT_EQ(Count(count), std::vector<int>{10}) << "only the second count is told";

    QString failure;
    count.Start({QStringLiteral("select count(*) from paciente where NO_SUCH_COLUMN=1"),
                 QStringLiteral("and PAC_ID between :SliceFrom and :SliceTo")},
                {});
    EXPECT_TRUE(Count(count, &failure).empty());
    EXPECT_TRUE(failure.contains(QStringLiteral("NO_SUCH_COLUMN"))) << failure.toStdString();

    count.Start(kActiveInSlices, {{QStringLiteral("status"), 1}});
    EXPECT_EQ(Count(count), std::vector<int>{20000}) << "the next count works";
}

TEST_F(SlicedCountTest, TheCountOfEveryDoctorsPatientsLandsOnlyOnItsOwnList)
{
    Seed({QStringLiteral("insert into MEDICO (MED_ID, MED_NOME, MED_CRM) values (1, 'Carlos Mendes', '1111')"),
          InsertPatients(1, 700, 1, true), InsertPatients(701, 720, 1)});
    TBDPolycyte browser(*FModule);
    browser.CountPatientsInSlices(true);
    const auto everyDoctor = [&] {
        return browser.ListPatients(QString(), 1, 0, QString(), 0, QString(), QString(), QString(), QString(), 0);
    };
    ASSERT_EQ(everyDoctor(), TBDPolycyte::kCountPending);
    EXPECT_EQ(Count(browser.PatientCount()), std::vector<int>{700});
    TQuery& list = FModule->IBQPacList;
    EXPECT_EQ(list.RecordCount(), 700);
    list.MoveTo(699);
    EXPECT_EQ(list.FieldByName(QStringLiteral("PAC_NOME")).toString(), QStringLiteral("Paciente 0000000700"))
        << "the last row is read without the rows before it";

    // Another window rebuilds the shared list while the count runs: its own count stays.
    ASSERT_EQ(everyDoctor(), TBDPolycyte::kCountPending);
    TBDPolycyte registerWindow(*FModule);
    ASSERT_EQ(
        registerWindow.ListPatients(QString(), 1, 0, QString(), -1, QString(), QString(), QString(), QString(), 0),
        720);
    EXPECT_EQ(Count(browser.PatientCount()), std::vector<int>{700});
    EXPECT_EQ(list.RecordCount(), 720);

    // Without ranges (every other caller), the count comes with the list.
    TBDPolycyte other(*FModule);
    EXPECT_EQ(other.ListPatients(QString(), 1, 0, QString(), 0, QString(), QString(), QString(), QString(), 0), 700);
}

} // namespace
