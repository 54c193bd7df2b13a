// Name and CPF searches as a receptionist types them: without accents or capitals, with the CPF's dots and
// dash, and with characters that are wildcards to the database or that it cannot hold.
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a new TTestDatabase, since FDatabase is a member, holding four active patients
// and one doctor, and searches through TBDPolycyte as the window would.
class NameSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Patients 3 and 4 differ only where patient 3 has '%' and '_': if those still acted as
        // wildcards, searches for them would also find patient 4.
        FDatabase.Execute({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_CPF, PAC_STATUS) "
                                          "values (1, 'João das Graças', 'M', '39053344705', 1)"),
                           QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_STATUS) "
                                          "values (2, 'JOSÉ CONCEIÇÃO', 'M', 1)"),
                           QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_STATUS) "
                                          "values (3, 'Ana 100% Santos_Jr', 'F', 1)"),
                           QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_STATUS) "
                                          "values (4, 'Ana 1000 SantosXJr', 'F', 1)"),
                           QStringLiteral("insert into MEDICO (MED_NOME, MED_SEXO, MED_CRM, MED_STATUS) "
                                          "values ('Dra. Inês Simões', 'F', '1', 1)")});
        FModule = FDatabase.Connect();
        // The access object is built on *FModule, which is why TearDown releases it before the
        // module.
        FAccess = std::make_unique<TBDPolycyte>(*FModule);
    }
    void TearDown() override
    {
        FAccess.reset();
        FModule.reset();
    }

    // The names of the active patients whose name or CPF matches.
    QStringList Patients(const QString& name, const QString& cpf = QString())
    {
        // The matching rows are left in FModule->IBQPacList, which Names then reads.
        FAccess->ListPatients(name, 1, 0, cpf, -1, QString(), QString(), QString(), QString(), 0);
        return Names(FModule->IBQPacList, "PAC_NOME");
    }
    QStringList Doctors(const QString& name)
    {
        FAccess->ListDoctors(name, 1, QString());
        return Names(FModule->IBQMedList, "MED_NOME");
    }
    static QStringList Names(TQuery& query, const char* column)
    {
        QStringList names;
        // Walks the query from its first row until Eof and collects one column as text.
        for (query.First(); !query.Eof(); query.Next())
            names << query.FieldByName(QLatin1String(column)).toString();
        return names;
    }

    TScriptedDialogsScope FDialogs;
    TTestDatabase FDatabase;
    std::unique_ptr<TDataModule1> FModule;
    std::unique_ptr<TBDPolycyte> FAccess;
};

// Each typed text is searched and the names found are compared after sorting, so the order the
// query returns them in does not matter.
TEST_F(NameSearchTest, NamesAreFoundWithoutTheirAccentsOrCapitals)
{
    struct TCase {
        const char* typed;
        QStringList found;
    };
    const TCase cases[] = {
        {"joao", {QStringLiteral("João das Graças")}},
        {"gracas", {QStringLiteral("João das Graças")}},
        {"GRAÇAS joão", {QStringLiteral("João das Graças")}},
        {"conceicao", {QStringLiteral("JOSÉ CONCEIÇÃO")}},
        {"jose conceição", {QStringLiteral("JOSÉ CONCEIÇÃO")}},
        {"jo", {QStringLiteral("JOSÉ CONCEIÇÃO"), QStringLiteral("João das Graças")}}, // sorted by code point
        // Wildcards of the database match themselves only.
        {"100%", {QStringLiteral("Ana 100% Santos_Jr")}},
        {"santos_jr", {QStringLiteral("Ana 100% Santos_Jr")}},
        {"%", {QStringLiteral("Ana 100% Santos_Jr")}},
        // A character the database cannot hold matches no one, and is no error.
        {"jo\u0103o", {}},
        {"\U0001F600", {}},
    };
    for (const TCase& c : cases) {
        QStringList found = Patients(QString::fromUtf8(c.typed));
        found.sort();
        EXPECT_EQ(found, c.found) << c.typed;
    }
    EXPECT_EQ(Doctors(QStringLiteral("ines simoes")), QStringList{QStringLiteral("Dra. Inês Simões")});
    EXPECT_EQ(Doctors(QStringLiteral("INÊS")), QStringList{QStringLiteral("Dra. Inês Simões")});
    // None of the searches, not even those with characters the database cannot hold, showed a
    // dialog.
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

// The CPF is stored as eleven digits; typed dots and dashes are ignored, and a part from the
// middle or the end ("447-05") also matches.
TEST_F(NameSearchTest, ACpfIsFoundWithOrWithoutItsPunctuation)
{
    for (const char* typed : {"390533", "390.533", "390.533.447-05", "447-05"})
        EXPECT_EQ(Patients(QString(), QString::fromUtf8(typed)), QStringList{QStringLiteral("João das Graças")})
            << typed;
    // Digits that do not occur in any CPF find nobody.
    EXPECT_TRUE(Patients(QString(), QStringLiteral("390.534")).isEmpty());
}

} // namespace
