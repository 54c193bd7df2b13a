/*
 * Checks the schema of the database the tests build and what it does on its own: each table's
 * columns, types and nullability, the unique and primary keys, the character set and schema
 * version, the keys and status filled in on insert, numeric rounding, and two derived row sets
 * (the EXAME_RESUMO view and the module's patient list). The suite shares one database and each
 * test opens its own connection in SetUp. Tests that insert rows read them back through a filter
 * on their own values, such as a record number, a CRM or a year, so rows that other tests may have
 * added do not change the expected lists.
 */
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// One fresh database for the suite; each test reads what it needs of it.
class SchemaTest : public TDatabaseSuite {
protected:
    // Only the connection is new for each test; the database and whatever earlier tests wrote to
    // it stay for the whole suite.
    void SetUp() override { FModule = FDatabase->Connect(); }

    // Each row comes back as one string with its columns joined by '|', so the expected lists
    // below are written in that form, e.g. "101|1|João Ávila".
    QStringList Rows(const QString& statement) { return SelectRows(*FModule, statement); }
    // Runs a statement that returns no rows on this test's connection.
    void Execute(const QString& statement) { ExecuteStatement(*FModule, statement); }

    // "NAME TYPE(LENGTH) NULL|NOT NULL" for every column of a table or view, in order.
    QStringList Columns(const char* relation)
    {
        // The case turns each type code into a name. A code that stores a scale prints as
        // NUMERIC(precision,scale) when its scale is negative, so scale -3 with precision 18 gives
        // "NUMERIC(18,3)". A code the case does not list prints as its bare number. NOT NULL is
        // added only when the column's own flag, or failing that the domain's flag, is 1. The
        // relation name is compared exactly as passed, so it must match the stored name; an
        // unknown name gives an empty list.
        return Rows(
            QStringLiteral("select trim(rf.RDB$FIELD_NAME) || ' ' || "
                           "  case f.RDB$FIELD_TYPE when 8 then iif(f.RDB$FIELD_SCALE < 0, 'NUMERIC', 'INTEGER') "
                           "    when 16 then iif(f.RDB$FIELD_SCALE < 0, 'NUMERIC(' || f.RDB$FIELD_PRECISION || ',' "
                           "      || (0 - f.RDB$FIELD_SCALE) || ')', 'BIGINT') "
                           "    when 14 then 'CHAR(' || f.RDB$CHARACTER_LENGTH || ')' "
                           "    when 37 then 'VARCHAR(' || f.RDB$CHARACTER_LENGTH || ')' when 12 then 'DATE' "
                           "    when 13 then 'TIME' when 35 then 'TIMESTAMP' when 261 then 'BLOB TEXT' "
                           "    else f.RDB$FIELD_TYPE end || "
                           "  iif(coalesce(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) = 1, ' NOT NULL', '') "
                           "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                           "where rf.RDB$RELATION_NAME = '%1' order by rf.RDB$FIELD_POSITION")
                .arg(QLatin1String(relation)));
    }

    // Replaced in every SetUp.
    std::unique_ptr<TDataModule1> FModule;
};

// The expected lists pin every column by position, so adding, moving, renaming, retyping or
// changing the nullability of any column in these tables must be matched here.
TEST_F(SchemaTest, TablesHaveTheirColumnsTypesAndNullability)
{
    EXPECT_EQ(Columns("PACIENTE"), QStringList({"PAC_ID INTEGER NOT NULL",
                                                "PAC_STATUS INTEGER",
                                                "PAC_PRONTUARIO INTEGER NOT NULL",
                                                "PAC_NOME VARCHAR(50) NOT NULL",
                                                "PAC_SEXO CHAR(1)",
                                                "PAC_PROF VARCHAR(40)",
                                                "PAC_CIVIL VARCHAR(40)",
                                                "PAC_SANGUE VARCHAR(3)",
                                                "PAC_CPF VARCHAR(20)",
                                                "PAC_RG VARCHAR(20)",
                                                "PAC_ORGAO CHAR(6)",
                                                "PAC_NASCIMENTO DATE",
                                                "PAC_NATURAL VARCHAR(40)",
                                                "PAC_NAT_UF CHAR(2)",
                                                "PAC_PAI VARCHAR(50)",
                                                "PAC_MAE VARCHAR(50)",
                                                "PAC_LOGRADOURO VARCHAR(50)",
                                                "PAC_COMPLEMENTO VARCHAR(50)",
                                                "PAC_BAIRRO VARCHAR(50)",
                                                "PAC_CIDADE VARCHAR(50)",
                                                "PAC_UF CHAR(2)",
                                                "PAC_CEP CHAR(9)",
                                                "PAC_FONE1 VARCHAR(30)",
                                                "PAC_FONE2 VARCHAR(30)",
                                                "PAC_FONE3 VARCHAR(30)",
                                                "PAC_EMAIL VARCHAR(100)",
                                                "PAC_OBSERVACOES BLOB TEXT"}));
    EXPECT_EQ(Columns("MEDICO"), QStringList({"MED_ID INTEGER NOT NULL",
                                              "MED_STATUS INTEGER",
                                              "MED_NOME VARCHAR(50)",
                                              "MED_SEXO CHAR(1)",
                                              "MED_CPF VARCHAR(14)",
                                              "MED_RG VARCHAR(15)",
                                              "MED_ORGAO VARCHAR(6)",
                                              "MED_NASCIMENTO DATE",
                                              "MED_NATURAL VARCHAR(40)",
                                              "MED_NATURAL_UF CHAR(2)",
                                              "MED_PAI VARCHAR(50)",
                                              "MED_MAE VARCHAR(50)",
                                              "MED_CRM VARCHAR(10) NOT NULL",
                                              "MED_ESPECIALIDADE VARCHAR(50)",
                                              "MED_LOGRADOURO VARCHAR(40)",
                                              "MED_COMPLEMENTO VARCHAR(20)",
                                              "MED_BAIRRO VARCHAR(30)",
                                              "MED_CIDADE VARCHAR(30)",
                                              "MED_UF VARCHAR(2)",
                                              "MED_CEP CHAR(9)",
                                              "MED_FONE1 VARCHAR(25)",
                                              "MED_FONE2 VARCHAR(25)",
                                              "MED_FONE3 VARCHAR(25)",
                                              "MED_EMAIL VARCHAR(100)",
                                              "MED_OBSERVACOES BLOB TEXT"}));
    // Most measured values are NUMERIC(18,3), the three decimals that
    // NumericColumnsKeepThreeDecimals checks on stored values; EXM_BORDAS_HEXAGONAIS is the only
    // NUMERIC(18,1).
    EXPECT_EQ(Columns("EXAME"), QStringList({"EXM_ID INTEGER NOT NULL",
                                             "EXM_STATUS INTEGER",
                                             "EXM_MEDICO INTEGER",
                                             "EXM_PACIENTE INTEGER",
                                             "EXM_DATA DATE",
                                             "EXM_HORA TIME",
                                             "EXM_OLHO INTEGER",
                                             "EXM_FIX_SIDE CHAR(1)",
                                             "EXM_FIX_POS INTEGER",
                                             "EXM_FIRMWARE VARCHAR(50)",
                                             "EXM_SOFTWARE VARCHAR(50)",
                                             "EXM_TOTALCELULAS INTEGER",
                                             "EXM_AREAANALISADA NUMERIC(18,3)",
                                             "EXM_DENSIDADE INTEGER",
                                             "EXM_DP NUMERIC(18,3)",
                                             "EXM_AREAMIN NUMERIC(18,3)",
                                             "EXM_AREAMED NUMERIC(18,3)",
                                             "EXM_AREAMAX NUMERIC(18,3)",
                                             "EXM_HEXAGONAIS INTEGER",
                                             "EXM_COEFVAR NUMERIC(18,3)",
                                             "EXM_TOTALIMG INTEGER",
                                             "EXM_PAQUIMETRIA INTEGER",
                                             "EXM_CELULASCONTADAS INTEGER",
                                             "EXM_PRECISAODENS NUMERIC(18,3)",
                                             "EXM_MORPHOINFO VARCHAR(100)",
                                             "EXM_MEGATINFO VARCHAR(100)",
                                             "EXM_IMG_CROP_ORIG VARCHAR(100)",
                                             "EXM_IMG_CROP_PROC VARCHAR(100)",
                                             "EXM_DIAGNOSTICO VARCHAR(255)",
                                             "EXM_OBSERVACAO VARCHAR(255)",
                                             "EXM_ASSINADOPOR INTEGER",
                                             "EXM_ASSINADOEM TIMESTAMP",
                                             "EXM_ASSINATURA CHAR(64)",
                                             "EXM_PDFASSINADO VARCHAR(100)",
                                             "EXM_ACESSO VARCHAR(16)",
                                             "EXM_PROCEDIMENTO VARCHAR(16)",
                                             "EXM_ESTUDOUID VARCHAR(64)",
                                             "EXM_BORDAS_CELULAS INTEGER",
                                             "EXM_BORDAS_DENSIDADE INTEGER",
                                             "EXM_BORDAS_AREAMED NUMERIC(18,3)",
                                             "EXM_BORDAS_COEFVAR NUMERIC(18,3)",
                                             "EXM_BORDAS_HEXAGONAIS NUMERIC(18,1)"}));
    EXPECT_EQ(Columns("DADOS_EXAME"),
              QStringList({"DE_ID INTEGER NOT NULL",   "DE_STATUS INTEGER",         "DE_EXM INTEGER",
                           "DE_FIX_SIDE CHAR(1)",      "DE_FIX_POS INTEGER",        "DE_IMG_ORIG VARCHAR(100)",
                           "DE_IMG_CROP VARCHAR(100)", "DE_IMG_PROC VARCHAR(100)",  "DE_RELIABILITY INTEGER",
                           "DE_TOTALCELLS INTEGER",    "DE_ROY VARCHAR(100)",       "DE_MORPHOINFO VARCHAR(100)",
                           "DE_DENSITY INTEGER",       "DE_MEGATINFO VARCHAR(100)", "DE_MAXSIZE NUMERIC(18,3)",
                           "DE_MINSIZE NUMERIC(18,3)", "DE_AGVSIZE NUMERIC(18,3)",  "DE_TOTALAREA NUMERIC(18,3)",
                           "DE_SD NUMERIC(18,3)",      "DE_CV NUMERIC(18,3)",       "DE_PROCSENSIBILITY NUMERIC(18,3)",
                           "DE_HEXAGONAIS INTEGER",    "DE_THICKNESS NUMERIC(18,3)"}));
    // All three columns are NOT NULL; this table has no key column of its own among them.
    EXPECT_EQ(Columns("EVOLUCAO_REFERENCIA"), QStringList({"EVR_PACIENTE INTEGER NOT NULL", "EVR_OLHO INTEGER NOT NULL",
                                                           "EVR_EXAME INTEGER NOT NULL"}));
    // Only the key, the moment, the action and the hash are NOT NULL; the other audit fields may
    // stay empty.
    EXPECT_EQ(Columns("AUDITORIA"),
              QStringList({"AUD_ID INTEGER NOT NULL", "AUD_MOMENTO TIMESTAMP NOT NULL", "AUD_USUARIO VARCHAR(60)",
                           "AUD_ESTACAO VARCHAR(100)", "AUD_ACAO VARCHAR(40) NOT NULL", "AUD_TABELA VARCHAR(31)",
                           "AUD_REGISTRO INTEGER", "AUD_PACIENTE INTEGER", "AUD_DETALHE BLOB TEXT",
                           "AUD_ANTERIOR CHAR(64)", "AUD_HASH CHAR(64) NOT NULL"}));
    EXPECT_EQ(Columns("DB_INFO"),
              QStringList({"DB_VERSION VARCHAR(10)", "DB_DATE VARCHAR(10)", "DB_AUTHOR VARCHAR(40)",
                           "DB_UIDRAIZ VARCHAR(20)"}));
    EXPECT_EQ(Columns("EXAME_UID"), QStringList({"EXU_EXAME INTEGER NOT NULL", "EXU_RAIZ VARCHAR(64)",
                                                 "EXU_ESTUDOUID VARCHAR(64)", "EXU_MOMENTO TIMESTAMP"}));
    // A single-byte character set, which the octet_length check in
    // TheDatabaseAssignsAscendingKeysAndActiveStatus relies on.
    EXPECT_EQ(Rows(QStringLiteral("select RDB$CHARACTER_SET_NAME from RDB$DATABASE")), QStringList{"WIN1252"});
    // Compared as an exact string, so any change to the stored schema version must be matched
    // here.
    EXPECT_EQ(Rows(QStringLiteral("select DB_VERSION from DB_INFO")), QStringList{"1.9.0.0"});
}

// The query covers the unique and primary keys of every table outside the system prefixes RDB$,
// MON$ and SEC$, sorted by name. A key added to any table, including ADENDO and USUARIO, which
// have no column check above, makes this list fail until it is added here.
TEST_F(SchemaTest, OnlyTheTwoUniqueKeysCarryTheNamesDuplicateErrorsAreToldBy)
{
    // Duplicate-key errors are told apart by the character after the first underscore of the name.
    EXPECT_EQ(Rows(QStringLiteral("select trim(RDB$CONSTRAINT_NAME), trim(RDB$RELATION_NAME), "
                                  "trim(RDB$CONSTRAINT_TYPE) from RDB$RELATION_CONSTRAINTS "
                                  "where RDB$CONSTRAINT_TYPE in ('UNIQUE', 'PRIMARY KEY') "
                                  "and RDB$RELATION_NAME not starting with 'RDB$' "
                                  "and RDB$RELATION_NAME not starting with 'MON$' "
                                  "and RDB$RELATION_NAME not starting with 'SEC$' order by 1")),
              QStringList({"INTEG_3|PACIENTE|UNIQUE", "INTEG_8|MEDICO|UNIQUE", "PK_ADENDO|ADENDO|PRIMARY KEY",
                           "PK_AUDITORIA|AUDITORIA|PRIMARY KEY", "PK_DADOS_EXAME|DADOS_EXAME|PRIMARY KEY",
                           "PK_EVOLUCAO_REFERENCIA|EVOLUCAO_REFERENCIA|PRIMARY KEY", "PK_EXAME|EXAME|PRIMARY KEY",
                           "PK_EXAME_UID|EXAME_UID|PRIMARY KEY", "PK_MEDICO|MEDICO|PRIMARY KEY", "PK_PACIENTE|PACIENTE|PRIMARY KEY",
                           "PK_USUARIO|USUARIO|PRIMARY KEY", "UQ_USUARIO_LOGIN|USUARIO|UNIQUE"}));
}

// The inserts give no ID and no status, so whatever appears in those columns was filled in by the
// database.
TEST_F(SchemaTest, TheDatabaseAssignsAscendingKeysAndActiveStatus)
{
    // Record numbers 101 and 102 are the filter that the check below uses to find these two
    // patients.
    Execute(QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_CPF) values (101, 'João Ávila', '')"));
    Execute(QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_CPF) values (102, 'Ana', '')"));
    Execute(QStringLiteral("insert into MEDICO (MED_CRM, MED_NOME) values ('1234', 'Dra. Inês')"));
    // Ordering by PAC_ID and getting 101 before 102 shows that the later insert received the
    // larger key; status 1 shows the default the database fills in.
    EXPECT_EQ(Rows(QStringLiteral("select PAC_PRONTUARIO, PAC_STATUS, PAC_NOME from PACIENTE "
                                  "where PAC_PRONTUARIO in (101, 102) order by PAC_ID")),
              QStringList({"101|1|João Ávila", "102|1|Ana"}));
    // The doctor is found by its CRM '1234' and receives the same status 1 as patients.
    EXPECT_EQ(Rows(QStringLiteral("select MED_STATUS, MED_NOME from MEDICO where MED_CRM = '1234'")),
              QStringList{"1|Dra. Inês"});
    // The accents are stored in the database's own character set, not as UTF-8 bytes.
    EXPECT_EQ(Rows(QStringLiteral("select octet_length(PAC_NOME) from PACIENTE where PAC_PRONTUARIO = 101")),
              QStringList{"10"});
}

// Values are rounded to the column's three decimals, not truncated.
TEST_F(SchemaTest, NumericColumnsKeepThreeDecimals)
{
    // Worked example: 0.08321 is stored as 0.083 and 0.3456 as 0.346. Truncation would give 0.345,
    // so the second value tells rounding apart from cutting.
    Execute(QStringLiteral("insert into EXAME (EXM_AREAANALISADA, EXM_COEFVAR) values (0.08321, 0.3456)"));
    // This is the only insert in this file that sets EXM_COEFVAR, which is why the filter picks
    // out just this row.
    EXPECT_EQ(Rows(QStringLiteral("select cast(EXM_AREAANALISADA as varchar(30)), cast(EXM_COEFVAR as varchar(30)) "
                                  "from EXAME where EXM_COEFVAR is not null")),
              QStringList{"0.083|0.346"});
}

// Checks the view's column order, the types of the two columns it derives, and the values it
// computes for age, eye and doctor name.
TEST_F(SchemaTest, TheExaminationSummaryHasItsColumnsInOrder)
{
    QStringList names;
    // Keeps only the first word of each "NAME TYPE" line, so this list checks names and order and
    // leaves types to the two checks below.
    for (const QString& column : Columns("EXAME_RESUMO"))
        names << column.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(names, QStringList({"EXM_ID",
                                  "EXM_STATUS",
                                  "EXM_MEDICO",
                                  "EXM_PACIENTE",
                                  "EXM_DATA",
                                  "EXM_HORA",
                                  "EXM_IDADE",
                                  "EXM_OLHO",
                                  "EXM_FIX_SIDE",
                                  "EXM_FIX_POS",
                                  "EXM_FIRMWARE",
                                  "EXM_SOFTWARE",
                                  "EXM_TOTALCELULAS",
                                  "EXM_AREAANALISADA",
                                  "EXM_DENSIDADE",
                                  "EXM_DP",
                                  "EXM_AREAMIN",
                                  "EXM_AREAMED",
                                  "EXM_AREAMAX",
                                  "EXM_HEXAGONAIS",
                                  "EXM_COEFVAR",
                                  "EXM_TOTALIMG",
                                  "EXM_DIAGNOSTICO",
                                  "EXM_OBSERVACAO",
                                  "EXM_IMG_CROP_ORIG",
                                  "EXM_IMG_CROP_PROC",
                                  "EXM_MORPHOINFO",
                                  "EXM_MEGATINFO",
                                  "EXM_MED_NOME"}));
    // EXM_IDADE is not a column of EXAME; the view computes it as an integer.
    EXPECT_EQ(Columns("EXAME_RESUMO")[6], QStringLiteral("EXM_IDADE INTEGER"));
    // EXAME stores the eye as an INTEGER, but the view returns it as two characters.
    EXPECT_EQ(Columns("EXAME_RESUMO")[7], QStringLiteral("EXM_OLHO CHAR(2)"));

    // Age in whole years on the examination date: the birthday itself counts, the day before does not.
    Execute(QStringLiteral("insert into MEDICO (MED_CRM, MED_NOME) values ('77', 'Dr. Paulo')"));
    // Birth date 2000-03-15, so the two examinations below fall on the day before and on the
    // thirtieth birthday.
    Execute(QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_NASCIMENTO) "
                           "values (500, 'Rita', '2000-03-15')"));
    // Each string supplies the date and the eye. 2030-03-14 with eye 0 should give age 29 and
    // "OD"; 2030-03-15 with eye 1 should give age 30 and "OS". The year 2030 keeps these rows
    // apart from other examinations in the shared database.
    for (const char* values : {"'2030-03-14', 0", "'2030-03-15', 1"})
        Execute(QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_OLHO) "
                               "select MED_ID, PAC_ID, %1 from MEDICO, PACIENTE "
                               "where MED_CRM = '77' and PAC_PRONTUARIO = 500")
                    .arg(QLatin1String(values)));
    // EXM_MED_NOME comes from the doctor the examination points to, so both rows show that
    // doctor's name.
    EXPECT_EQ(Rows(QStringLiteral("select EXM_IDADE, EXM_OLHO, EXM_MED_NOME from EXAME_RESUMO "
                                  "where EXM_DATA >= '2030-01-01' order by EXM_DATA")),
              QStringList({"29|OD|Dr. Paulo", "30|OS|Dr. Paulo"}));
}

// Reads the module's own patient query and checks the age it computes in whole years and its count
// of examinations per patient.
TEST_F(SchemaTest, ThePatientListCountsExaminationsAndTruncatesTheAge)
{
    const QDate today = QDate::currentDate();
    // The birth dates are taken from the test machine's current date, so the ages expected below
    // hold whatever day the test runs.
    Execute(QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_NASCIMENTO) values (601, 'A', '%1')")
                .arg(today.addDays(-365).toString(Qt::ISODate)));
    Execute(QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_NASCIMENTO) values (602, 'B', '%1')")
                .arg(today.addDays(-366).toString(Qt::ISODate)));
    // No birth date, so PAC_IDADE is expected to be null, shown as "-", and the count of
    // examinations 0.
    Execute(QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (603, 'C')"));
    Execute(QStringLiteral("insert into EXAME (EXM_PACIENTE) select PAC_ID from PACIENTE where PAC_PRONTUARIO = 602"));
    // Two examinations for patient 602, so PAC_TOTALEXAME should be 2 for 602 and 0 for the other
    // two.
    Execute(QStringLiteral("insert into EXAME (EXM_PACIENTE) select PAC_ID from PACIENTE where PAC_PRONTUARIO = 602"));

    // The query belongs to the module, so the test runs the same statement the program's patient
    // list runs.
    TQuery& list = FModule->IBQPacList;
    FModule->Open(list);
    QStringList rows;
    // Walks the result from its first row until Eof.
    for (list.First(); !list.Eof(); list.Next()) {
        const int record = list.FieldByName(QStringLiteral("PAC_PRONTUARIO")).toInt();
        // Record numbers above 600 belong only to this test, so patients inserted by other tests
        // (101, 102, 500) are left out.
        if (record > 600)
            rows << QStringLiteral("%1|%2|%3")
                        .arg(record)
                        .arg(list.FieldByName(QStringLiteral("PAC_IDADE")).isNull()
                                 ? QStringLiteral("-")
                                 : QString::number(list.FieldByName(QStringLiteral("PAC_IDADE")).toLongLong()),
                             list.FieldByName(QStringLiteral("PAC_TOTALEXAME")).toString());
    }
    // Sorting makes the check independent of the order in which the query returns rows.
    rows.sort();
    EXPECT_EQ(rows, QStringList({"601|0|0", "602|1|2", "603|-|0"}));
    // After the loop the cursor is past the last row, and the test expects a field read there to
    // give an invalid value rather than the last row's data.
    EXPECT_EQ(list.FieldByName(QStringLiteral("PAC_IDADE")).isValid(), false); // past the last row
}

} // namespace
