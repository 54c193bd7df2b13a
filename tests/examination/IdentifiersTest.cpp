// The DICOM identifiers of a clinic without a root of its own: each database draws a number of its own, so two
// clinics never send the same study for their first examinations; an examination stored before the database had its
// number keeps the identifiers it may already have gone out with; the first object of an examination fixes its root
// and study for every later one; a clinic's own root is used when it is set.
#include "DicomObject.h"
#include "QtPrinters.h"
#include "ReportArchive.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <gtest/gtest.h>

namespace {

using DicomObject::TObject;

const QString kClinicRoot = QStringLiteral("1.2.826.0.1.3680043.10.1234");

// A doctor, a patient and one examination, in any form of the database.
void StoreExamination(const TTestDatabase& database, int number)
{
    database.Execute(
        {QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '%1')").arg(5000 + number),
         QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_NASCIMENTO, PAC_CPF) "
                        "values (%1, 'Maria da Silva', 'F', '1980-06-15', '%1')")
             .arg(4000 + number),
         QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_FIX_SIDE, "
                        "EXM_FIX_POS, EXM_TOTALCELULAS, EXM_DENSIDADE, EXM_TOTALIMG, EXM_MORPHOINFO, EXM_MEGATINFO) "
                        "values (%1, %1, '2020-06-14', '09:30:05', 1, 'N', 8, 10, 2439, 2, '0;3;7;0;0', "
                        "'0;0;1;2;3;4;0')")
             .arg(number)});
}

TStoredReport Load(TDataModule1& module, int id)
{
    module.Commit(); // what other connections kept since
    return ReportArchive::Load(module, id, QDateTime::currentDateTime());
}

QStringList AllUids(const TStoredReport& report, const QString& clinicRoot)
{
    QStringList uids;
    for (TObject object : {TObject::Report, TObject::WholeFrame, TObject::AnalysedRegion}) {
        const DicomObject::TIdentity ids = ReportArchive::ObjectUids(report, clinicRoot, object);
        uids << ids.StudyUid << ids.SeriesUid << ids.InstanceUid;
    }
    return uids;
}

} // namespace

TEST(Identifiers, IdentifiersTwoNewDatabasesGiveTheirFirstExaminationsDifferentStudies)
{
    TTestDatabase first, second;
    StoreExamination(first, 1);
    StoreExamination(second, 1);
    const auto one = first.Connect(), other = second.Connect();
    TStoredReport a = Load(*one, 1), b = Load(*other, 1);
    ASSERT_EQ(a.UidProblem, QString());
    const DicomObject::TIdentity ida = ReportArchive::ObjectUids(a, QString(), TObject::Report),
                                 idb = ReportArchive::ObjectUids(b, QString(), TObject::Report);
    EXPECT_NE(ida.StudyUid, idb.StudyUid);
    EXPECT_NE(ida.SeriesUid, idb.SeriesUid);
    EXPECT_NE(ida.InstanceUid, idb.InstanceUid);
    for (const QString& uid : AllUids(a, QString()) + AllUids(b, QString())) {
        EXPECT_TRUE(DicomObject::IsUid(uid)) << uid.toStdString();
        EXPECT_TRUE(uid.startsWith(DicomObject::LibraryRoot() + QLatin1Char('.'))) << uid.toStdString();
    }

    // Sent once (and kept), the objects of the same content come back with the same UIDs, whatever the clinic's
    // root is afterwards.
    const QStringList sent = AllUids(a, QString());
    ReportArchive::KeepUids(*one, a, QString());
    EXPECT_EQ(AllUids(a, QString()), sent);
    const TStoredReport again = Load(*one, 1);
    EXPECT_EQ(AllUids(again, QString()), sent);
    EXPECT_EQ(AllUids(again, kClinicRoot), sent);
    EXPECT_EQ(SelectRows(*one, QStringLiteral("select EXU_ESTUDOUID from EXAME_UID where EXU_EXAME = 1")),
              QStringList{ida.StudyUid});

    // The longest database number with the largest examination id still fits in 64 characters.
    const QString longest = DicomObject::DatabaseRoot(QStringLiteral("9999999999999"));
    for (TObject object : {TObject::Report, TObject::WholeFrame, TObject::AnalysedRegion}) {
        const DicomObject::TIdentity ids = DicomObject::Uids(
            longest, 2147483647, QString(),
            object == TObject::Report ? DicomObject::TSeries::Report : DicomObject::TSeries::Images, object, "x");
        for (const QString& uid : {ids.StudyUid, ids.SeriesUid, ids.InstanceUid})
            EXPECT_TRUE(DicomObject::IsUid(uid)) << uid.toStdString();
    }
}

// A database of an older form with an examination that may have gone out already: after the upgrade that
// examination is numbered as before (under the library's root alone, or the clinic's root of the moment), and once
// it goes out again its identifiers stay; an examination stored after the upgrade gets the database's own number.
TEST(Identifiers, IdentifiersAnExaminationSentBeforeTheUpgradeKeepsItsUids)
{
    TScriptedDialogsScope dialogs;
    TTestDatabase database(DatabaseCreator::TSchemaForm::Legacy);
    StoreExamination(database, 1);
    const auto module = database.Connect();
    ASSERT_TRUE(TBDPolycyte(*module).UpgradeDatabase()) << dialogs->LastText().toStdString();
    StoreExamination(database, 2);

    TStoredReport before = Load(*module, 1);
    ASSERT_EQ(before.UidProblem, QString());
    const auto old = [&](const QString& root, TObject object) {
        return DicomObject::Uids(root, 1, QString(),
                                 object == TObject::Report ? DicomObject::TSeries::Report : DicomObject::TSeries::Images,
                                 object, before.Revision);
    };
    for (TObject object : {TObject::Report, TObject::WholeFrame}) {
        EXPECT_EQ(ReportArchive::ObjectUids(before, QString(), object).InstanceUid,
                  old(DicomObject::LibraryRoot(), object).InstanceUid);
        EXPECT_EQ(ReportArchive::ObjectUids(before, kClinicRoot, object).InstanceUid, old(kClinicRoot, object).InstanceUid);
    }
    EXPECT_EQ(ReportArchive::ObjectUids(before, QString(), TObject::Report).StudyUid,
              DicomObject::LibraryRoot() + QStringLiteral(".1.1"));

    // Sent again without a clinic root: so it stays, even once the clinic has a root.
    const QStringList sent = AllUids(before, QString());
    ReportArchive::KeepUids(*module, before, QString());
    EXPECT_EQ(AllUids(Load(*module, 1), kClinicRoot), sent);

    // The examination stored after the upgrade is numbered under the database's own number.
    const QString number = SelectRows(*module, QStringLiteral("select DB_UIDRAIZ from DB_INFO")).value(0);
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(ReportArchive::ObjectUids(Load(*module, 2), QString(), TObject::Report).StudyUid,
              DicomObject::LibraryRoot() + QLatin1Char('.') + number + QStringLiteral(".1.2"));
}

TEST(Identifiers, IdentifiersAClinicRootIsStillUsedWhenSet)
{
    TTestDatabase database;
    StoreExamination(database, 1);
    const auto module = database.Connect();
    TStoredReport report = Load(*module, 1);
    for (const QString& uid : AllUids(report, kClinicRoot))
        EXPECT_TRUE(uid.startsWith(kClinicRoot + QLatin1Char('.'))) << uid.toStdString();
    EXPECT_EQ(ReportArchive::ObjectUids(report, kClinicRoot, TObject::Report).StudyUid, kClinicRoot + QStringLiteral(".1.1"));

    // Sent under the clinic's root, the examination stays under it even if the root is later taken away.
    const QStringList sent = AllUids(report, kClinicRoot);
    ReportArchive::KeepUids(*module, report, kClinicRoot);
    EXPECT_EQ(AllUids(Load(*module, 1), QString()), sent);
    EXPECT_EQ(SelectRows(*module, QStringLiteral("select EXU_RAIZ from EXAME_UID where EXU_EXAME = 1")),
              QStringList{kClinicRoot});
}
