// The examination list as data: the cells of the CSV table, the CSV and JSON of a small database read back with
// their accents and numbers, the examinations the browser's list and doctor select, and a stopped or failed
// export that leaves no partial file.
#include "ExaminationExport.h"
#include "PolycyteError.h"
#include "ProcessStateGuards.h"
#include "TestDatabase.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace ExaminationExport;

// A plain reader of the table as a spreadsheet reads it: ";" between cells, quoted cells with doubled quotes
// and line breaks inside, CRLF between rows.
QList<QStringList> ReadCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character, so the cell "dito
            // ""guttata""" reads back as dito "guttata".
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                cell += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"')) {
            // A quote outside a quoted stretch only switches the mode and is not kept, so any text
            // after the closing quote still goes into the same cell.
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            row << cell;
            cell.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            // Skips the LF of the CRLF pair that has just ended the row.
            ++i;
        } else {
            cell += c;
        }
    }
    // Rows are only added at a CRLF, so text after the last CRLF is not returned as a row.
    return rows;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // An unopenable file gives an empty array, so a check against its contents fails as a mismatch
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expected cells show the rules: a cell is quoted when it holds ";", a quote, a line break or
// a leading space, with inner quotes doubled; a leading "=", "+", "-" or "@" gets an apostrophe;
// "=HYPERLINK(...)" gets both, because it also holds quotes; "a=b" stays as it is, because the "="
// is not first.
TEST(ExaminationExportCells, CsvCellQuotesWhatWouldSplitTheTableAndDisarmsFormulas)
{
    const struct {
        const char* text;
        const char* cell;
    } cases[] = {
        {"Normal", "Normal"},
        {"", ""},
        {"Córnea; sem edema", "\"Córnea; sem edema\""},
        {"dito \"guttata\"", "\"dito \"\"guttata\"\"\""},
        {"linha 1\nlinha 2", "\"linha 1\nlinha 2\""},
        {" espaço", "\" espaço\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+55 11", "'+55 11"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"a=b", "a=b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvCell(QString::fromUtf8(c.text)), QString::fromUtf8(c.cell)) << c.text;
}

// The extension is matched without regard to case, and a name with no extension falls back to CSV.
TEST(ExaminationExportCells, TheFileNameChoosesTheFormat)
{
    EXPECT_EQ(FormatOfFile(QStringLiteral("/x/exames.json")), TExportFormat::Json);
    EXPECT_EQ(FormatOfFile(QStringLiteral("/x/exames.JSON")), TExportFormat::Json);
    EXPECT_EQ(FormatOfFile(QStringLiteral("/x/exames.csv")), TExportFormat::Csv);
    EXPECT_EQ(FormatOfFile(QStringLiteral("/x/exames")), TExportFormat::Csv);
}

class ExaminationExportTest : public TDatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        TDatabaseSuite::SetUpTestSuite();
        // The examinations refer to doctors and patients by the keys 1 and 2 in insertion order,
        // as the expected doctor names and record numbers below confirm; patient 79 has no
        // examination, so its list yields none.
        FDatabase->Execute({
            QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '12345')"),
            QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('João Araújo', '777')"),
            QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_NASCIMENTO) values (77, "
                           "'Maria Conceição', 'F', '1980-06-15')"),
            QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (78, 'José Sem Data')"),
            QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (79, 'Sem Exame')"),
            // 1: every column, a day before Maria's 40th birthday, with texts a spreadsheet could misread.
            QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_FIX_SIDE, "
                           "EXM_FIX_POS, EXM_FIRMWARE, EXM_SOFTWARE, EXM_TOTALCELULAS, EXM_AREAANALISADA, "
                           "EXM_DENSIDADE, EXM_DP, EXM_AREAMIN, EXM_AREAMED, EXM_AREAMAX, EXM_HEXAGONAIS, "
                           "EXM_COEFVAR, EXM_TOTALIMG, EXM_PAQUIMETRIA, EXM_MORPHOINFO, EXM_MEGATINFO, "
                           "EXM_DIAGNOSTICO, EXM_OBSERVACAO, EXM_CELULASCONTADAS, EXM_PRECISAODENS, "
                           "EXM_BORDAS_CELULAS, EXM_BORDAS_DENSIDADE, EXM_BORDAS_AREAMED, EXM_BORDAS_COEFVAR, "
                           "EXM_BORDAS_HEXAGONAIS) values (1, 1, "
                           "'2020-06-14', '10:20:30', 1, 'N', 8, "
                           "'fw 1', 'sw 2', 100, 0.125, 2450, 12.5, 100.25, 400.5, 900.75, 5, 0.35, 3, 540, "
                           "'1;2;5;3;4', '1;2;3;4;5;6;7', 'Córnea íntegra; \"guttata\" leve', "
                           "'=1+1' || ascii_char(10) || 'ação', 300, 3.125, 290, 2511, 398.2, 0.281, 61.5)"),
            // 2: the least a row can hold: no doctor, a patient without birth date, empty columns.
            QStringLiteral("insert into EXAME (EXM_PACIENTE) values (2)"),
            // 3: Maria by the second doctor, with a side count that cannot be read.
            QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_OLHO, EXM_MORPHOINFO, "
                           "EXM_MEGATINFO) values (2, 1, '2021-01-02', 0, '1;x;3;4;5', '0;0;0;0;0;0;9')"),
        });
        // One connection serves the whole suite; the fixture owns the released pointer and deletes
        // it in TearDownTestSuite.
        FModule = FDatabase->Connect().release();
    }
    static void TearDownTestSuite()
    {
        // The module is deleted before the base suite's teardown runs, so the connection is gone
        // before the base suite tears down the database.
        delete FModule;
        FModule = nullptr;
        TDatabaseSuite::TearDownTestSuite();
    }

    // The browser's list for a name (every status, any doctor) as the export's selection.
    static TExportSelection ListOf(const QString& name, std::int32_t doctor = 0)
    {
        // The export reuses the SQL text and parameters that ListPatients last built, so it
        // selects what the browser's list would show; a doctor of 0 is passed to the list as -1.
        TBDPolycyte access(*FModule);
        access.ListPatients(name, 2, 0, QString(), doctor > 0 ? doctor : -1, QString(), QString(), QString(), QString(),
                            0);
        // The doctor is also carried in the selection, because the export narrows each listed
        // patient's examinations to that doctor's own, as the doctor 2 case below expects.
        return {access.LastPatientSQL, access.LastPatientParameters, doctor};
    }

    // Each test gets a fresh temporary folder, so files from one test never reach another.
    QString Path(const char* name) const { return QDir(FFolder.path()).filePath(QLatin1String(name)); }

    static TDataModule1* FModule;
    QTemporaryDir FFolder;
    TDecimalSeparatorScope FSeparator;
};

TDataModule1* ExaminationExportTest::FModule = nullptr;

TEST_F(ExaminationExportTest, CsvReadsBackWithItsAccentsAndNumbers)
{
    // With "," as separator, a stored 0.125 is written as "0,125" and 12.5 as "12,500".
    NumberFormat::SetDecimalSeparator(QLatin1Char(','));
    const TExportOutcome outcome = WriteFile(*FModule, ListOf(QString()), TExportFormat::Csv, Path("exames.csv"));
    EXPECT_EQ(outcome.Written, 3);
    // Only examination 3 is reported, because its side count "1;x;3;4;5" holds a part that is not
    // a number.
    EXPECT_EQ(outcome.UnreadableCounts, QList<std::int32_t>{3});

    const QByteArray bytes = ReadAll(Path("exames.csv"));
    // The three BOM bytes are dropped before parsing, so the first title is not prefixed with
    // them.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a spreadsheet needs the byte-order mark to read UTF-8";
    const QList<QStringList> rows = ReadCsv(QString::fromUtf8(bytes.mid(3)));
    // One title row plus one row for each of the three examinations.
    ASSERT_EQ(rows.size(), 4);
    const QStringList titles = CsvTitles();
    EXPECT_EQ(rows[0], titles);
    // Equal widths show that the quoted ";" and line breaks in the diagnosis and observations did
    // not split any row.
    for (const QStringList& row : rows)
        ASSERT_EQ(row.size(), titles.size()) << row.join(QLatin1Char('|')).toStdString();
    const auto cell = [&](int row, const char* title) {
        return rows[row][titles.indexOf(QString::fromUtf8(title))].toStdString();
    };
    // Patient by patient: Maria's two examinations, then José's.
    const struct {
        const char* title;
        const char* value;
    } first[] = {
        {"Exame", "1"},
        {"Prontuário", "77"},
        {"Sexo", "F"},
        {"Idade", "39"},
        {"Data", "14/06/2020"},
        {"Hora", "10:20:30"},
        {"Olho", "OS"},
        {"Fixação lado", "N"},
        {"Fixação hora", "8"},
        {"Médico", "Ana Souza"},
        {"CRM", "12345"},
        {"Imagens", "3"},
        {"Células", "100"},
        {"Área analisada (mm²)", "0,125"},
        {"Densidade (cel/mm²)", "2450"},
        {"Desvio padrão (µm²)", "12,500"},
        {"Área mínima (µm²)", "100,250"},
        {"Área média (µm²)", "400,500"},
        {"Área máxima (µm²)", "900,750"},
        {"Hexagonais", "5"},
        {"Coef. de variação", "0,350"},
        {"Paquimetria (µm)", "540"},
        {"4 lados", "1"},
        {"6 lados", "5"},
        {"Outros lados", "4"},
        {"Faixa de área 1", "1"},
        {"Faixa de área 7", "7"},
        {"Firmware", "fw 1"},
        {"Diagnóstico", "Córnea íntegra; \"guttata\" leve"},
        {"Observações", "'=1+1\nação"},
        {"Células contadas", "300"},
        {"Precisão da densidade (%)", "3,125"},
        {"Células por bordas", "290"},
        {"Densidade por bordas (cel/mm²)", "2511"},
        {"Área média por bordas (µm²)", "398,200"},
        {"Coef. de variação por bordas", "0,281"},
        {"Hexagonais por bordas (%)", "61,500"},
    };
    // Row 1 is examination 1, the first of Maria's examinations, because row 0 holds the titles.
    for (const auto& c : first)
        EXPECT_EQ(cell(1, c.title), c.value) << c.title;
    // The unreadable side counts are left empty; the readable area bins of the same row are kept.
    EXPECT_EQ(cell(2, "Exame"), "3");
    EXPECT_EQ(cell(2, "Médico"), "João Araújo");
    EXPECT_EQ(cell(2, "Olho"), "OD");
    EXPECT_EQ(cell(2, "4 lados"), "");
    // The area bins "0;0;0;0;0;0;9" can be read, so bin 7 keeps its 9 even though the side counts
    // of the same row are left empty.
    EXPECT_EQ(cell(2, "Faixa de área 7"), "9");
    // An empty row has empty cells, not zeros; no birth date, no age.
    EXPECT_EQ(cell(3, "Exame"), "2");
    EXPECT_EQ(cell(3, "Prontuário"), "78");
    // Examination 2 has no doctor, date or measurements, and José has no birth date, so each of
    // these cells is empty rather than 0.
    for (const char* title : {"Idade", "Data", "Médico", "Células", "Área analisada (mm²)", "6 lados",
                              "Células contadas", "Precisão da densidade (%)", "Células por bordas",
                              "Hexagonais por bordas (%)"})
        EXPECT_EQ(cell(3, title), "") << title;
    // Names and birth dates stay in the clinic.
    EXPECT_FALSE(bytes.contains("Maria")) << "the export identifies patients by record number only";
}

TEST_F(ExaminationExportTest, JsonHoldsTypedValuesAndNullForWhatIsMissing)
{
    const QString path = Path("exames.json");
    // The ".json" extension picks the JSON format through FormatOfFile.
    ASSERT_EQ(WriteFile(*FModule, ListOf(QString()), FormatOfFile(path), path).Written, 3);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(ReadAll(path), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray rows = document.array();
    ASSERT_EQ(rows.size(), 3);
    const QJsonObject maria = rows[0].toObject();
    // Every key is present on every object, so a consumer can rely on a fixed shape even when
    // values are null.
    EXPECT_EQ(maria.keys().size(), JsonKeys().size());
    EXPECT_EQ(maria[QStringLiteral("prontuario")].toInt(), 77);
    EXPECT_EQ(maria[QStringLiteral("idade")].toInt(), 39);
    EXPECT_EQ(maria[QStringLiteral("data")].toString(), QStringLiteral("2020-06-14"));
    EXPECT_EQ(maria[QStringLiteral("area_analisada_mm2")].toDouble(), 0.125);
    EXPECT_EQ(maria[QStringLiteral("coef_variacao")].toDouble(), 0.35);
    EXPECT_EQ(maria[QStringLiteral("medico")].toString(), QStringLiteral("Ana Souza"));
    // Texts go as typed: the apostrophe is for spreadsheets only.
    EXPECT_EQ(maria[QStringLiteral("observacoes")].toString(), QStringLiteral("=1+1\nação"));
    const QJsonObject empty = rows[2].toObject();
    // Row 2 is examination 2, where missing values are JSON null rather than 0 or "".
    for (const char* key : {"idade", "data", "medico", "celulas", "lados_6"})
        EXPECT_TRUE(empty[QLatin1String(key)].isNull()) << key;
}

TEST_F(ExaminationExportTest, TheListAndTheDoctorChooseTheExaminations)
{
    // Doctor 2 saw only Maria, and only in examination 3, so examination 1 by doctor 1 is dropped
    // even though Maria is listed.
    const struct {
        const char* name;
        std::int32_t doctor;
        QList<std::int32_t> ids;
    } cases[] = {
        {"", 0, {1, 3, 2}},   {"Maria", 0, {1, 3}},
        {"José", 0, {2}},     {"", 2, {3}}, // the doctor's patients, and of theirs only the doctor's examinations
        {"Sem Exame", 0, {}},
    };
    for (const auto& c : cases) {
        // Each case writes over the same file, so the ids read back come only from that case's
        // export.
        const QString path = Path("lista.json");
        WriteFile(*FModule, ListOf(QString::fromUtf8(c.name), c.doctor), TExportFormat::Json, path);
        QList<std::int32_t> ids;
        for (const QJsonValue row : QJsonDocument::fromJson(ReadAll(path)).array())
            ids << row.toObject()[QStringLiteral("exame")].toInt();
        EXPECT_EQ(ids, c.ids) << c.name << " doctor " << c.doctor;
    }
}

TEST_F(ExaminationExportTest, AStoppedOrFailedExportLeavesNoPartialFileAndKeepsTheOldOne)
{
    const QString path = Path("exames.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("anterior");
    }
    // The callback returns false on its first call, since ++calls < 1 is then false, so the export
    // stops after the first progress report out of 3.
    int calls = 0;
    const TExportOutcome stopped =
        WriteFile(*FModule, ListOf(QString()), TExportFormat::Csv, path, [&](int, int total) {
            EXPECT_EQ(total, 3);
            return ++calls < 1;
        });
    EXPECT_TRUE(stopped.Cancelled);
    // The earlier file keeps its contents, and the folder holds no other file, so no partial or
    // temporary file is left behind.
    EXPECT_EQ(ReadAll(path), QByteArray("anterior"));
    EXPECT_EQ(QDir(FFolder.path()).entryList(QDir::Files), QStringList{QStringLiteral("exames.csv")});

    // The folder "sem-pasta" does not exist, so the file cannot be created there.
    const QString nowhere = Path("sem-pasta/exames.csv");
    try {
        WriteFile(*FModule, ListOf(QString()), TExportFormat::Csv, nowhere);
        FAIL() << "a file that cannot be written must be refused";
    } catch (const EPolycyteError& error) {
        // The error is expected to name the path that could not be written.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(nowhere)) << error.what();
    }
    // A failed export must not leave a file at the target path.
    EXPECT_FALSE(QFile::exists(nowhere));
}

} // namespace
