// Stored examinations read back: the ages at a date, the birth-date check, the loader over a real database
// (including the rows it must not stumble on) and the frame feeder.
#include "PatientAge.h"
#include "PolycyteError.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "UBFrameBuffer.h"
#include "UBReview.h"
#include "UDExamination.h"
#include "UfrmDataModule.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Each case pairs dd/MM/yyyy texts with the expected whole years. The age goes up only once the
// day and month of the birth are reached: 15/06/1980 gives 39 on 14/06/2020 and 40 on 15/06/2020.
// A birth on 29/02/2000 is still 20 on 28/02/2021, because a year without 29 February has not yet
// reached that birthday.
TEST(PatientAgeTest, WholeYearsAtTheReferenceDate)
{
    const struct {
        const char* birth;
        const char* reference;
        // The age is held in eight bits. The 1700 case expects a 320-year age to stop at 255
        // rather than wrap, and nullopt marks a birth or reference text that cannot be read.
        std::optional<std::uint8_t> age;
    } cases[] = {
        {"15/06/1980", "14/06/2020", 39},
        {"15/06/1980", "15/06/2020", 40},
        {"15/06/1980", "16/07/2020", 40},
        {"29/02/2000", "28/02/2021", 20},
        {"15/06/2021", "14/06/2020", 0}, // born after the reference: 0, not 255
        {"01/01/1700", "01/01/2020", 255},
        {"", "14/06/2020", std::nullopt}, // no birth date: unknown, not an error
        {"31/04/1990", "14/06/2020", std::nullopt},
        {"15/06/1980", "garbage", std::nullopt},
    };
    // Both texts are streamed into the failure message, so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(AgeInYears(QString::fromLatin1(c.birth), QString::fromLatin1(c.reference)), c.age)
            << c.birth << " at " << c.reference;
    // An empty reference is today.
    const QDate birth = QDate::currentDate().addYears(-30);
    // The birth is exactly thirty years before today, so with today as the reference the birthday
    // falls on the day itself and the whole years are 30, not 29.
    EXPECT_EQ(AgeInYears(birth.toString(QStringLiteral("dd/MM/yyyy")), QString()), 30);
}

TEST(PatientAgeTest, IsValidBirthDate)
{
    // The year is read at run time, so the bounds below follow the calendar. A birth this year is
    // refused, the last day of last year passes, 120 years back is refused and 119 years back
    // passes.
    const int year = QDate::currentDate().year();
    const auto in = [](int yearOf) { return QString::number(yearOf); };
    // The day is judged against the month alone. February takes up to 29 in any year (so
    // 29/02/1991 passes) and every other month up to 31 (so 31/04 passes). Day 00 passes while
    // month 00 fails.
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        {QStringLiteral("15/06/1980"), true},
        {QStringLiteral("00/05/1990"), true}, // each part on its own
        {QStringLiteral("31/04/1990"), true},
        {QStringLiteral("29/02/1991"), true},
        {QStringLiteral("30/02/1990"), false},
        {QStringLiteral("32/01/1990"), false},
        {QStringLiteral("10/13/1990"), false},
        {QStringLiteral("10/00/1990"), false},
        {QStringLiteral("01/01/") + in(year), false}, // born this year
        {QStringLiteral("31/12/") + in(year - 1), true},
        {QStringLiteral("01/01/") + in(year - 120), false},
        {QStringLiteral("01/01/") + in(year - 119), true},
        {QStringLiteral("  /  /    "), false},
        {QString(), false},
        {QStringLiteral("ab/cd/efgh"), false},
        {QStringLiteral("-1/05/1990"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidBirthDate(c.text), c.valid) << c.text.toStdString();
}

// The rows are seeded once for the whole suite and the tests only read them, so they share one
// database and one module.
class StoredExaminationTest : public TDatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        TDatabaseSuite::SetUpTestSuite();
        // The tests load by generated ids and expect them to follow insertion order. That gives
        // doctor 1, patients 1 and 2 (record numbers 77 and 78), and examinations 1 to 3 in the
        // order written here.
        FDatabase->Execute({
            QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '12345')"),
            QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_NASCIMENTO) values (77, 'Maria "
                           "Lima', '1980-06-15')"),
            QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (78, 'Sem Data')"),
            // 1: a whole examination of Maria, a day before her 40th birthday.
            QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_FIX_SIDE, "
                           "EXM_FIX_POS, EXM_FIRMWARE, EXM_SOFTWARE, EXM_TOTALCELULAS, EXM_AREAANALISADA, "
                           "EXM_DENSIDADE, EXM_DP, EXM_AREAMIN, EXM_AREAMED, EXM_AREAMAX, EXM_HEXAGONAIS, "
                           "EXM_COEFVAR, EXM_TOTALIMG, EXM_PAQUIMETRIA, EXM_MORPHOINFO, EXM_MEGATINFO, "
                           "EXM_IMG_CROP_ORIG, EXM_IMG_CROP_PROC, EXM_DIAGNOSTICO, EXM_OBSERVACAO) values (1, 1, "
                           "'2020-06-14', '10:20:30', 1, 'N', 8, 'fw 1', 'sw 2', 100, 0.125, 2450, 12.5, 100.25, "
                           "400.5, 900.75, 5, 0.35, 3, 540, '1;2;5;3;4', '1;2;3;4;5;6;7', '/x/Crop.bmp', "
                           "'/x/Process.bmp', 'Normal', 'Sem nota')"),
            // 2: the least a row can hold: no doctor, a patient without birth date, empty columns.
            QStringLiteral("insert into EXAME (EXM_PACIENTE) values (2)"),
            // 3: a count text that cannot be read.
            QStringLiteral("insert into EXAME (EXM_PACIENTE, EXM_MORPHOINFO) values (1, '1;x;3;4;5')"),
        });
        // release hands the module to the static raw pointer, so it outlives each test until
        // TearDownTestSuite deletes it.
        FModule = FDatabase->Connect().release();
    }
    static void TearDownTestSuite()
    {
        // The module goes first, while the database it is connected to still stands.
        delete FModule;
        FModule = nullptr;
        TDatabaseSuite::TearDownTestSuite();
    }

    // Static, because the suite's set-up and tear-down are static and have no test object to hold
    // it.
    static TDataModule1* FModule;
};

TDataModule1* StoredExaminationTest::FModule = nullptr;

TEST_F(StoredExaminationTest, LoadsEveryColumnAndTheAgeAtTheExaminationDate)
{
    TExame exam;
    // Examination 1 is dated 2020-06-14, one day before the birthday, so its age is 39. The date
    // comes back as dd/MM/yyyy text.
    ASSERT_TRUE(TDExamination(*FModule).LoadExamination(1, exam));
    EXPECT_EQ(exam.ID, 1);
    EXPECT_EQ(exam.MedicoID, 1);
    EXPECT_EQ(exam.MedicoNome, QStringLiteral("Ana Souza"));
    EXPECT_EQ(exam.MedicoCRM, QStringLiteral("12345"));
    EXPECT_EQ(exam.PacienteID, 1);
    EXPECT_EQ(exam.Prontuario, 77);
    EXPECT_EQ(exam.Data, QStringLiteral("14/06/2020"));
    EXPECT_EQ(exam.Hora, QStringLiteral("10:20:30"));
    EXPECT_EQ(exam.Idade, 39) << "the age on the examination date, not today's";
    EXPECT_EQ(exam.Olho, 1);
    EXPECT_EQ(exam.FixSide, QStringLiteral("N"));
    EXPECT_EQ(exam.FixPos, 8);
    EXPECT_EQ(exam.Firmware, QStringLiteral("fw 1"));
    EXPECT_EQ(exam.Software, QStringLiteral("sw 2"));
    EXPECT_EQ(exam.TotalIMG, 3);
    EXPECT_EQ(exam.PaqMed, 540);
    TCellFigures expected;
    expected.CellCount = 100;
    expected.AnalysedArea = 0.125;
    expected.Density = 2450;
    expected.AreaSD = 12.5;
    expected.MinArea = 100.25;
    expected.MeanArea = 400.5;
    expected.MaxArea = 900.75;
    expected.Sides6 = 5; // the column's count
    expected.AreaCV = 0.35;
    // These four counts are the first, second, fourth and fifth numbers of EXM_MORPHOINFO
    // '1;2;5;3;4'.
    expected.Sides4 = 1;
    expected.Sides5 = 2;
    expected.Sides7 = 3;
    expected.SidesOther = 4;
    // The seven bins come from EXM_MEGATINFO '1;2;3;4;5;6;7'.
    expected.AreaBins = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(exam.Figures, expected);
    EXPECT_EQ(exam.ImgCropOrig, QStringLiteral("/x/Crop.bmp"));
    EXPECT_EQ(exam.ImgCropProc, QStringLiteral("/x/Process.bmp"));
    EXPECT_EQ(exam.Diagnostico, QStringLiteral("Normal"));
    EXPECT_EQ(exam.Observacao, QStringLiteral("Sem nota"));
}

TEST_F(StoredExaminationTest, ARowWithEmptyColumnsAndAPatientWithoutBirthDateLoads)
{
    TExame exam;
    // Examination 2 holds only its patient. The doctor id reads 0 with an empty name, and the
    // empty date leaves the age unknown.
    ASSERT_TRUE(TDExamination(*FModule).LoadExamination(2, exam));
    EXPECT_EQ(exam.ID, 2);
    EXPECT_EQ(exam.PacienteID, 2);
    EXPECT_EQ(exam.Prontuario, 78);
    EXPECT_EQ(exam.MedicoID, 0);
    EXPECT_TRUE(exam.MedicoNome.isEmpty());
    EXPECT_TRUE(exam.Data.isEmpty());
    EXPECT_EQ(exam.Idade, std::nullopt); // unknown, not 0
    EXPECT_EQ(exam.Figures, TCellFigures{});
    EXPECT_TRUE(exam.FixSide.isEmpty());
}

TEST_F(StoredExaminationTest, AnIdNotStoredLeavesTheRecordAsItWas)
{
    TExame exam;
    exam.Diagnostico = QStringLiteral("intacto");
    EXPECT_FALSE(TDExamination(*FModule).LoadExamination(999, exam));
    // -1 is the id a fresh TExame already had. Together with the untouched diagnosis, it shows
    // that a missing row writes no field.
    EXPECT_EQ(exam.ID, -1);
    EXPECT_EQ(exam.Diagnostico, QStringLiteral("intacto"));
    EXPECT_EQ(TDExamination::NotFoundText(999), QStringLiteral("O exame 999 não foi encontrado no banco de dados."));
}

// A connection cut by the server (as an administrator's "delete from MON$ATTACHMENTS" does) is reported as the
// engine's error, never as an examination that is not stored.
TEST_F(StoredExaminationTest, HardeningTwoALostConnectionIsNoMissingExamination)
{
    // A connection of its own to cut, so the suite's shared module stays usable for the other
    // tests.
    const auto cut = FDatabase->Connect();
    TQuery& own = cut->Lookup(QStringLiteral("select current_connection from RDB$DATABASE"), {});
    const int attachment = own.FieldByName(QStringLiteral("CURRENT_CONNECTION")).toInt();
    // The lookup is closed before the cut, so only the loader's query meets the lost connection.
    own.Close();
    const auto administrator = FDatabase->Connect();
    administrator->Execute(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(attachment));
    administrator->Commit();

    // An examination that is stored and one that is not must both throw. A false return for 999
    // would mean the cut was read as a missing row.
    for (const std::int32_t id : {1, 999}) {
        TExame exam;
        bool threw = false;
        try {
            TDExamination(*cut).LoadExamination(id, exam);
        } catch (const EDatabaseError&) {
            threw = true;
        }
        EXPECT_TRUE(threw) << "examination " << id << " was reported as not stored on a lost connection";
    }
}

// The same cut while a long result is being read: the rows not yet fetched are an error, not the end of the
// result (which a loader would take for a shorter list or a missing row).
TEST_F(StoredExaminationTest, HardeningTwoAConnectionLostWhileReadingIsNoShorterResult)
{
    const auto cut = FDatabase->Connect();
    TQuery& own = cut->Lookup(QStringLiteral("select current_connection from RDB$DATABASE"), {});
    const int attachment = own.FieldByName(QStringLiteral("CURRENT_CONNECTION")).toInt();
    own.Close();
    // A recursive query yields the numbers 1 to 2000, giving a result that is still being read
    // after the connection is cut.
    TQuery& rows = cut->Lookup(QStringLiteral("with recursive N (I) as (select 1 from RDB$DATABASE union all "
                                              "select I + 1 from N where I < 2000) select I from N"),
                               {});
    // The first row is fetched before the cut, so the query is already open when the connection
    // goes.
    ASSERT_FALSE(rows.Eof());
    const auto administrator = FDatabase->Connect();
    administrator->Execute(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(attachment));
    administrator->Commit();
    int read = 0;
    bool threw = false;
    try {
        while (!rows.Eof()) {
            ++read;
            rows.Next();
        }
    } catch (const EDatabaseError&) {
        threw = true;
    }
    // The test passes on an error, or if all 2000 rows were read anyway. It fails only when the
    // rows stop early without an error.
    EXPECT_TRUE(threw || read == 2000) << "the result ended after " << read << " rows without an error";
}

TEST_F(StoredExaminationTest, AnUnreadableCountTextIsNamedAndNothingIsFilled)
{
    TExame exam;
    try {
        // Examination 3 has an 'x' in EXM_MORPHOINFO. The loader throws EPolycyteError naming that
        // column, and the id stays -1, so the record is not left half filled.
        TDExamination(*FModule).LoadExamination(3, exam);
        FAIL() << "an unreadable count text must not load";
    } catch (const EPolycyteError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("EXM_MORPHOINFO"))) << error.Message().toStdString();
    }
    EXPECT_EQ(exam.ID, -1);
}

TEST_F(StoredExaminationTest, PatientAgeAtADay)
{
    // The birthday is 15 June, so 40 on that day and 39 the day before. Patient 2 has no birth
    // date and patient 99 is not stored; both give nullopt.
    EXPECT_EQ(PatientAgeAt(*FModule, 1, QDate(2020, 6, 15)), 40);
    EXPECT_EQ(PatientAgeAt(*FModule, 1, QDate(2020, 6, 14)), 39);
    EXPECT_EQ(PatientAgeAt(*FModule, 2, QDate(2020, 6, 14)), std::nullopt) << "no birth date";
    EXPECT_EQ(PatientAgeAt(*FModule, 99, QDate(2020, 6, 14)), std::nullopt) << "no such patient";
}

TEST(ReviewFeederTest, AddsThePreparedFrameToTheBufferTheVariableHoldsNow)
{
    auto buffer = std::make_unique<TBFrameBuffer>();
    // TBReview is given the unique_ptr variable itself. The second half shows that each AddFrame
    // writes to whichever buffer the variable holds at that moment.
    TBReview review(buffer);
    TFrameRecord frame;
    frame.Image = QImage(640, 480, QImage::Format_RGB888);
    frame.Image.fill(Qt::gray);
    frame.CropImage = QImage(10, 10, QImage::Format_RGB888);
    frame.FixSide = QStringLiteral("T");
    frame.FixPos = 10;
    frame.Eye = 1;
    frame.Score = 100;
    frame.Left = 10;
    frame.Top = 20;
    frame.Right = 200;
    frame.Bottom = 300;
    frame.PachX1 = 3;
    frame.PachX2 = 9;
    frame.PachPixels = 6;
    frame.Sensitivity = -3.0;
    frame.Matrix = std::make_unique<TDistMatrix>(TMarkerTable{});
    // The raw pointer is kept before the move, so the test can check that this same matrix object
    // reaches the buffer.
    const TDistMatrix* matrix = frame.Matrix.get();
    ASSERT_TRUE(review.AddFrame(std::move(frame)));
    ASSERT_EQ(buffer->FrameCount(), 1);
    const TFrameRecord& added = buffer->Frame(0);
    EXPECT_EQ(added.FixSide, QStringLiteral("T"));
    EXPECT_EQ(added.FixPos, 10);
    EXPECT_EQ(added.Eye, 1);
    // Left, Top, Right and Bottom become the region of frame 0.
    EXPECT_EQ(buffer->GetRegion(0), (TRegion{10, 20, 200, 300}));
    EXPECT_EQ(added.PachPixels, 6);
    EXPECT_EQ(added.Sensitivity, -3.0);
    EXPECT_EQ(added.Matrix.get(), matrix) << "the tessellation is handed over";
    // The frame came in with a 10 by 10 cut-out, yet the buffer's copy has none.
    EXPECT_TRUE(added.CropImage.isNull()) << "cut-outs are not passed on";

    // The window replaced its buffer: the next frame goes to the new one.
    buffer = std::make_unique<TBFrameBuffer>();
    TFrameRecord second;
    second.Image = QImage(640, 480, QImage::Format_RGB888);
    // The first buffer was destroyed by the replacement, so this frame must reach the new one
    // through the variable.
    ASSERT_TRUE(review.AddFrame(std::move(second)));
    EXPECT_EQ(buffer->FrameCount(), 1);
    // The second frame was given no matrix, so none is added with it.
    EXPECT_EQ(buffer->Frame(0).Matrix, nullptr);
}

} // namespace
