// A fresh Polycyte database in a temporary folder, created on the running server, for tests.
#pragma once

#include "DatabaseCreator.h"
#include "UBIniSettings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TDataModule1;

class TTestDatabase {
public:
    // Creates the database with the connection of the settings file beside the test programs.
    explicit TTestDatabase(DatabaseCreator::TSchemaForm form = DatabaseCreator::TSchemaForm::Current);
    ~TTestDatabase();

    const QString& Path() const { return FPath; }
    const QString& Folder() const { return FFolderPath; }
    const TDatabaseConnection& Connection() const { return FConnection; }

    // A data module connected to the database with its transaction started.
    std::unique_ptr<TDataModule1> Connect() const;
    // Runs statements in a connection of their own and commits them.
    void Execute(const QStringList& statements) const;

    // Writes a complete settings file into the folder pointing at this database and returns its path. Its numbers
    // are written with the decimal mark given: "." unless a test asks for the factory's ",", so that the figures
    // the tests expect ("80.50") read as they always have.
    QString WriteSettingsFile(const QString& name = QStringLiteral("polycyte.ini"), QChar decimalMark = u'.') const;

private:
    QTemporaryDir FFolder;
    QString FFolderPath;
    QString FPath;
    TDatabaseConnection FConnection;
};

// The statements that take the roles' procedures, trigger and exceptions out of a current database, which name the
// tables and columns a test drops to make a database of an older form.
QStringList WithoutRoleObjects();

// Runs one statement on the module's general-purpose query, in its open transaction.
void ExecuteStatement(TDataModule1& module, const QString& statement);
// The rows a statement selects in the module's transaction, each as its trimmed values joined by "|".
QStringList SelectRows(TDataModule1& module, const QString& statement);

// A test suite whose tests share one fresh database, created before the first test and dropped after the last.
class TDatabaseSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FDatabase = new TTestDatabase; }
    static void TearDownTestSuite()
    {
        delete FDatabase;
        FDatabase = nullptr;
    }

    static TTestDatabase* FDatabase;
};
