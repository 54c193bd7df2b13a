// Storing an examination: the row and its columns, the picture folder and the frame whose pictures are
// written, two workstations saving at once, and failures at each step leaving neither a row nor files.
#include "ExaminationStore.h"
#include "ImageStore.h"
#include "NumberFormat.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "SharedFiles.h"
#include "StoredExamFixture.h"
#include "TestDatabase.h"
#include "UBFrameBuffer.h"
#include "UDExamination.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Fixture for saving examinations: one doctor and one patient are shared by the whole suite, while
// each test gets its own connection, its own temporary program folder and a frame buffer whose
// frames are marked in use 1, 0, 1.
class ExaminationStoreTest : public TDatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        // The base suite's setup runs first, so FDatabase exists when the rows below are inserted
        // through it.
        TDatabaseSuite::SetUpTestSuite();
        // These are the doctor and patient the saved examinations point at; the update test
        // expects EXM_PACIENTE=1, the patient inserted here.
        FDatabase->Execute({QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '54321')"),
                            QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_NASCIMENTO) "
                                           "values (4321, 'Maria da Silva', 'F', '1980-06-15')")});
    }
    void SetUp() override
    {
        // Every test works on a fresh connection, so nothing a test leaves uncommitted carries
        // over to the next.
        FModule = FDatabase->Connect();
        // A Database folder beside the program makes ImageFolder put the pictures under this
        // temporary folder rather than next to its parent.
        QDir(FProgram.path()).mkdir(QStringLiteral("Database"));
        // With three frames marked 1, 0, 1 the last frame in use is frame 2, which is the frame
        // whose pictures the first test expects to be written.
        FillBuffer(FBuffer, {1, 0, 1});
    }

    // Counts EXAME rows over a connection of its own rather than FModule, which is why the tests
    // commit before counting; the default condition 1=1 counts every row, and callers pass raw SQL
    // that is appended as written.
    int Rows(const QString& where = QStringLiteral("1=1"))
    {
        const auto reader = FDatabase->Connect();
        TQuery& query = reader->IBQuery;
        query.SQL = QStringList{QStringLiteral("select count(*) as N from EXAME where ") + where};
        reader->Open(query);
        return query.FieldByName(QStringLiteral("N")).toInt();
    }
    // The folder that holds every examination's picture folder, Database/DBimages under the
    // program folder; Folders lists the examination folders inside it.
    QString ImagesRoot() const { return QDir(FProgram.path()).filePath(QStringLiteral("Database/DBimages")); }
    QStringList Folders() const { return QDir(ImagesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    // FDialogs records the dialogs the code under test shows, which the tests read through Shown
    // and LastText; FProgram is deleted together with the test.
    TScriptedDialogsScope FDialogs;
    QTemporaryDir FProgram;
    std::unique_ptr<TDataModule1> FModule;
    TBFrameBuffer FBuffer;
};

} // namespace

// ImageFolder picks a database folder beside the program when there is one, and otherwise one
// under the program's parent; the examination number is zero-padded to four digits.
TEST(ExaminationImageFolder, FolderBesideTheProgramOrBesideItsParent)
{
    QTemporaryDir root;
    const QString program = QDir(root.path()).filePath(QStringLiteral("bin"));
    QDir().mkpath(program);
    // The bin folder has no database folder beside it, so the path goes under its parent as
    // Data/DataBase, even though that folder was never made.
    EXPECT_EQ(TExaminationStore::ImageFolder(program, 42),
              root.path() + QStringLiteral("/Data/DataBase/DBimages/0042"));
    // A database folder beside the program is found whatever its capitals, and its own spelling is
    // kept in the path.
    for (const char* name : {"database", "DATABASE", "DataBase"}) {
        QTemporaryDir other;
        QDir(other.path()).mkdir(QLatin1String(name));
        EXPECT_EQ(TExaminationStore::ImageFolder(other.path(), 42),
                  other.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/DBimages/0042"))
            << name;
        // A number with more than four digits is kept whole (12345), and a shorter one is padded
        // (7 gives 0007).
        EXPECT_TRUE(TExaminationStore::ImageFolder(other.path(), 12345).endsWith(QStringLiteral("/DBimages/12345")));
        EXPECT_TRUE(TExaminationStore::ImageFolder(other.path(), 7).endsWith(QStringLiteral("/DBimages/0007")));
    }
    // ImagePathError returns an empty string for a usable path and a message for a 101-character
    // one, the same limit the failure test below runs into with the picture columns.
    EXPECT_EQ(TExaminationStore::ImagePathError(QStringLiteral("/short/0001")), QString());
    EXPECT_FALSE(TExaminationStore::ImagePathError(QStringLiteral("/") + QString(100, QLatin1Char('x'))).isEmpty());
}

TEST_F(ExaminationStoreTest, ANewExaminationIsOneRowWithThePicturesOfTheLastFrameForTheReport)
{
    TExame exam = NewExam();
    // The message streamed on failure is the text of the last dialog, which explains why the save
    // was refused.
    ASSERT_TRUE(TExaminationStore(*FModule, FProgram.path()).SaveExamination(exam, PicturesOf(FBuffer)))
        << FDialogs->LastText().toStdString();
    // The save gives the new row's id back in the exam, along with the date and time checked
    // below.
    EXPECT_GT(exam.ID, 0);
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString(); // announced after the commit
    EXPECT_FALSE(exam.Data.isEmpty());
    EXPECT_FALSE(exam.Hora.isEmpty());
    FModule->Commit();

    // Reads the row back through the same connection and compares each column with the value
    // NewExam put in the exam.
    TQuery& query = FModule->IBQuery;
    query.Clear();
    query.SQL << QStringLiteral("select * from EXAME where EXM_ID=:id");
    query.ParamByName(QStringLiteral("id"), exam.ID);
    FModule->Open(query);
    const auto field = [&](const char* name) { return query.FieldByName(QLatin1String(name)); };
    EXPECT_EQ(field("EXM_HEXAGONAIS").toInt(), 55); // the count, not a percentage
    // The lists are stored as semicolon-separated text, in the order they hold in the exam.
    EXPECT_EQ(field("EXM_MORPHOINFO").toString(), QStringLiteral("12;20;55;10;3"));
    EXPECT_EQ(field("EXM_MEGATINFO").toString(), QStringLiteral("1;2;3;4;5;6;7"));
    EXPECT_EQ(field("EXM_DIAGNOSTICO").toString(), QStringLiteral("linha 1\nlinha 2\n"));
    EXPECT_EQ(field("EXM_OLHO").toInt(), 1);
    // Trimmed because a fixed-width character column can come back padded with spaces.
    EXPECT_EQ(field("EXM_FIX_SIDE").toString().trimmed(), QStringLiteral("N"));
    EXPECT_EQ(field("EXM_FIX_POS").toInt(), 8);
    EXPECT_DOUBLE_EQ(field("EXM_AREAMAX").toDouble(), 900.125);
    EXPECT_DOUBLE_EQ(field("EXM_COEFVAR").toDouble(), 0.35);
    EXPECT_EQ(field("EXM_PAQUIMETRIA").toInt(), 530);
    // The stored date and time, formatted with NumberFormat, must give back the very strings the
    // save wrote into the exam.
    EXPECT_EQ(NumberFormat::DateToStr(field("EXM_DATA").toDate()), exam.Data);
    EXPECT_EQ(NumberFormat::TimeToStr(field("EXM_HORA").toTime()), exam.Hora);

    // Frames in use 1, 0, 1: the pictures of frame 2; the original is written, its path not stored.
    const QString folder = TExaminationStore::ImageFolder(FProgram.path(), exam.ID);
    // The picture columns hold the whole path: the examination's folder followed by the file name.
    EXPECT_EQ(field("EXM_IMG_CROP_ORIG").toString(), folder + QStringLiteral("/Crop.bmp"));
    EXPECT_EQ(field("EXM_IMG_CROP_PROC").toString(), folder + QStringLiteral("/Process.bmp"));
    // Each kind of picture has its own colour at (5, 5), so a picture taken from the wrong frame
    // or written under the wrong file name fails here.
    EXPECT_EQ(QImage(folder + QStringLiteral("/Original.bmp")).pixelColor(5, 5), QColor(20, 0, 0));
    EXPECT_EQ(QImage(folder + QStringLiteral("/Crop.bmp")).pixelColor(5, 5), QColor(0, 20, 0));
    EXPECT_EQ(QImage(folder + QStringLiteral("/Process.bmp")).pixelColor(5, 5), QColor(0, 0, 20));
}

// A patient's pictures are never open to users outside the clinic's group and always open to its members, whatever
// the umask of whoever saved first: the pictures are read by the group, the examination's folder and the folder of
// all examinations are also written by it (another operator saves the next examination, or this one again), keep
// their setgid bit so what is made inside takes the group, and others have no access to any of them.
TEST_F(ExaminationStoreTest, SeveralPeopleShareThePicturesAndTheirFoldersWhateverTheUmask)
{
    // No mask, a mask removing write access for group and others, and a mask removing all their
    // access: the modes asserted below must not change between them.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // umask applies to the whole process, so the old mask is put back straight after the save
        // and before the ASSERT, which would otherwise leave the test with this mask still set.
        const mode_t previous = umask(mask);
        TExame exam = NewExam();
        const bool saved = TExaminationStore(*FModule, FProgram.path()).SaveExamination(exam, PicturesOf(FBuffer));
        umask(previous);
        ASSERT_TRUE(saved) << FDialogs->LastText().toStdString();
        FModule->Commit();
        const QString folder = TExaminationStore::ImageFolder(FProgram.path(), exam.ID);
        // 02770 means the setgid bit plus read, write and search for owner and group, with nothing
        // for others; absolutePath of the examination folder is the folder of all examinations.
        EXPECT_EQ(SharedFiles::Mode(folder), 02770u);
        EXPECT_EQ(SharedFiles::Mode(QFileInfo(folder).absolutePath()), 02770u);
        // 0660: owner and group read and write, others nothing.
        for (const char* picture : {"Original.bmp", "Crop.bmp", "Process.bmp"})
            EXPECT_EQ(SharedFiles::Mode(folder + QLatin1Char('/') + QLatin1String(picture)), 0660u) << picture;
        // The next save of another user needs the folder of all examinations writable by the group.
        QDir(QFileInfo(folder).absolutePath()).removeRecursively();
    }
}

// CelulasContadas and PrecisaoDensidade are optional: a value must survive a save and a reload,
// and an absent one must come back absent rather than as zero.
TEST_F(ExaminationStoreTest, MeasurementTrustTheCountedCellsAndThePrecisionAreStoredOrLeftNull)
{
    TExaminationStore store(*FModule, FProgram.path());
    TExame measured = NewExam();
    measured.CelulasContadas = 1003;
    measured.PrecisaoDensidade = 3.125;
    TExame unknown = NewExam(); // none counted: no precision either
    ASSERT_TRUE(store.SaveExamination(measured, PicturesOf(FBuffer)));
    ASSERT_TRUE(store.SaveExamination(unknown, PicturesOf(FBuffer)));
    FModule->Commit();
    // Comparing the optionals checks both the value and whether it is present, so a null stored as
    // 0 would fail for the second exam.
    for (const TExame* saved : {&measured, &unknown}) {
        TExame loaded;
        ASSERT_TRUE(TDExamination(*FModule).LoadExamination(saved->ID, loaded));
        EXPECT_EQ(loaded.CelulasContadas, saved->CelulasContadas);
        EXPECT_EQ(loaded.PrecisaoDensidade, saved->PrecisaoDensidade);
    }
}

TEST(ExaminationStoreUpgrade, MeasurementTrustAnOlderDatabaseGetsTheColumnsAndKeepsItsRows)
{
    TScriptedDialogsScope dialogs;
    // The legacy schema form has no columns for the counted cells or the precision; its
    // examination row carries only a patient and a density.
    TTestDatabase database(DatabaseCreator::TSchemaForm::Legacy);
    database.Execute({QStringLiteral("insert into EXAME (EXM_PACIENTE, EXM_DENSIDADE) values (1, 2500)")});
    const auto module = database.Connect();
    ASSERT_TRUE(TBDPolycyte(*module).UpgradeDatabase()) << dialogs->LastText().toStdString();
    // The upgrade can run again: the second call must succeed without finding anything left to
    // change.
    ASSERT_TRUE(TBDPolycyte(*module).UpgradeDatabase()) << "a second time finds nothing to do";
    TExame old;
    ASSERT_TRUE(TDExamination(*module).LoadExamination(1, old));
    // The row kept its density, while the columns added by the upgrade are null for it and load as
    // no value.
    EXPECT_EQ(old.Figures.Density, 2500);
    EXPECT_FALSE(old.CelulasContadas.has_value());
    EXPECT_FALSE(old.PrecisaoDensidade.has_value());
    // After the upgrade the database reports version 1.9.0.0.
    EXPECT_EQ(TBDPolycyte(*module).GetDatabaseVersion(), QStringLiteral("1.9.0.0"));
}

TEST_F(ExaminationStoreTest, WithoutAFrameInUseThePicturesOfFrameZeroAreWritten)
{
    TBFrameBuffer unused;
    // Two frames, neither in use.
    FillBuffer(unused, {0, 0});
    TExame exam = NewExam();
    ASSERT_TRUE(TExaminationStore(*FModule, FProgram.path()).SaveExamination(exam, PicturesOf(unused)));
    const QString folder = TExaminationStore::ImageFolder(FProgram.path(), exam.ID);
    // Frame 0's crop is expected to be black here, whereas frame 2's crop is green in the first
    // test, so this shows which frame was written.
    EXPECT_EQ(QImage(folder + QStringLiteral("/Crop.bmp")).pixelColor(5, 5), QColor(0, 0, 0));
    FModule->Commit();
}

TEST_F(ExaminationStoreTest, AnExaminationSavedAgainIsUpdatedInPlace)
{
    TExame exam = NewExam();
    TExaminationStore store(*FModule, FProgram.path());
    ASSERT_TRUE(store.SaveExamination(exam, PicturesOf(FBuffer)));
    const int id = exam.ID;
    exam.Figures.Density = 2100;
    exam.PacienteID = 99; // an update leaves the doctor, the patient and the eye alone
    // Because exam.ID is already set by the first save, the second save updates that row instead
    // of inserting a new one.
    ASSERT_TRUE(store.SaveExamination(exam, PicturesOf(FBuffer)));
    FModule->Commit();
    EXPECT_EQ(exam.ID, id);
    // Exactly one row with this id has the new density and still the first patient.
    EXPECT_EQ(Rows(QStringLiteral("EXM_ID=%1 and EXM_DENSIDADE=2100 and EXM_PACIENTE=1").arg(id)), 1);
}

TEST_F(ExaminationStoreTest, RecordsWithoutDoctorOrPatientAreRefusedBeforeAnythingIsWritten)
{
    const int before = Rows();
    struct TCase {
        std::int32_t doctor, patient;
        const char* message;
    } cases[] = {{0, 1, "Selecione um Médico Responsável!"},
                 {1, 0, "Selecione um paciente!"},
                 {0, 0, "Selecione um Médico Responsável!"}};
    // The doctor is checked before the patient: with both missing, only the doctor's message is
    // shown.
    for (const TCase& c : cases) {
        TExame exam = NewExam();
        exam.MedicoID = c.doctor;
        exam.PacienteID = c.patient;
        EXPECT_FALSE(TExaminationStore(*FModule, FProgram.path()).SaveExamination(exam, PicturesOf(FBuffer)));
        EXPECT_EQ(FDialogs->LastText(), QString::fromUtf8(c.message));
        // A refused exam keeps the id -1, which is what NewExam gave it.
        EXPECT_EQ(exam.ID, -1);
    }
    FModule->Commit();
    // Counted after the commit, so a row written before a refusal would show up here.
    EXPECT_EQ(Rows(), before);
}

TEST_F(ExaminationStoreTest, TwoWorkstationsSavingAtOnceGetTheirOwnIdsAndFolders)
{
    // A second connection plays the other workstation.
    const auto other = FDatabase->Connect();
    TExame mine = NewExam();
    TExame theirs = NewExam();
    theirs.Figures.Density = 1999;
    TExaminationStore first(*FModule, FProgram.path());
    TExaminationStore second(*other, FProgram.path());
    // The other workstation inserts and commits its examination while this one is between its statements.
    first.BeforeStep = [&](TSaveStep step) {
        if (step == TSaveStep::Folder) {
            ASSERT_TRUE(second.SaveExamination(theirs, PicturesOf(FBuffer)));
            other->Commit();
        }
    };
    ASSERT_TRUE(first.SaveExamination(mine, PicturesOf(FBuffer)));
    FModule->Commit();
    // Each save gets its own id and so its own folder, and neither row points into the other's
    // folder.
    EXPECT_NE(mine.ID, theirs.ID);
    EXPECT_NE(TExaminationStore::ImageFolder(FProgram.path(), mine.ID),
              TExaminationStore::ImageFolder(FProgram.path(), theirs.ID));
    // The id padded to four digits is the folder's name, so the LIKE checks that each row's
    // Crop.bmp lies in the folder of its own id.
    EXPECT_EQ(Rows(QStringLiteral("EXM_ID=%1 and EXM_DENSIDADE=2500 and EXM_IMG_CROP_ORIG like '%%/%2/Crop.bmp'")
                       .arg(mine.ID)
                       .arg(mine.ID, 4, 10, QLatin1Char('0'))),
              1);
    EXPECT_EQ(Rows(QStringLiteral("EXM_ID=%1 and EXM_DENSIDADE=1999 and EXM_IMG_CROP_ORIG like '%%/%2/Crop.bmp'")
                       .arg(theirs.ID)
                       .arg(theirs.ID, 4, 10, QLatin1Char('0'))),
              1);
}

// For each way to break a save: nothing may remain after the window's commit, neither a row nor a
// folder, and once the breakage is undone a second save on the same exam succeeds.
TEST_F(ExaminationStoreTest, AFailureAtAnyStepLeavesNoRowAndNoFolderAndASecondTrySucceeds)
{
    struct TCase {
        const char* name;
        // Breaks the save; returns what undoes the breakage before the second try.
        std::function<std::function<void()>(TExaminationStore&)> breakIt;
    };
    const TCase cases[] = {
        {"the image folder cannot be made",
         [&](TExaminationStore&) {
             // A plain file is put where the folder of all examinations goes, so no examination
             // folder can be made below it.
             QDir(ImagesRoot()).removeRecursively();
             QFile blocker(ImagesRoot());
             blocker.open(QIODevice::WriteOnly); // a file where the folder of every examination would go
             return std::function<void()>([this] { QFile::remove(ImagesRoot()); });
         }},
        {"the connection is lost before the paths are stored",
         [&](TExaminationStore& store) {
             // At the PathUpdate step the row is already inserted; the connection looks up its own
             // attachment and has another connection delete it from mon$attachments, which ends
             // that attachment on the Firebird server.
             store.BeforeStep = [this](TSaveStep step) {
                 if (step != TSaveStep::PathUpdate)
                     return;
                 TQuery& query = FModule->qryOperation;
                 query.Clear();
                 query.SQL << QStringLiteral("select current_connection as C from rdb$database");
                 FModule->Open(query);
                 const int attachment = query.FieldByName(QStringLiteral("C")).toInt();
                 query.Close();
                 FDatabase->Execute(
                     {QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachment)});
             };
             // The lost connection cannot be reused, so undoing the breakage means replacing
             // FModule with a new connection.
             return std::function<void()>([this] { FModule = FDatabase->Connect(); });
         }},
        {"the picture paths are too long for their columns",
         [&](TExaminationStore&) {
             // Nested deep enough that <program>/Database/DBimages/NNNN/Process.bmp passes 100 characters.
             return std::function<void()>([] {});
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir deep;
        // The third case is picked out by its name, because its breakage is the program folder
        // chosen in this loop.
        const bool tooLong = QString::fromLatin1(c.name).contains(QStringLiteral("too long"));
        QString program = FProgram.path();
        if (tooLong) {
            // A 100-character folder name makes every picture path below it longer than 100
            // characters.
            program = QDir(deep.path()).filePath(QString(100, QLatin1Char('p')));
            // The Database folder is made beside this program so that ImageFolder resolves under
            // the long path.
            QDir().mkpath(QDir(program).filePath(QStringLiteral("Database")));
        }
        const int before = Rows();
        const QStringList foldersBefore = QDir(QDir(program).filePath(QStringLiteral("Database/DBimages")))
                                              .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        TExame exam = NewExam();
        auto store = std::make_unique<TExaminationStore>(*FModule, program);
        // The breakage is applied to this store, for example by setting its BeforeStep; the
        // function it returns undoes the breakage.
        const std::function<void()> mend = c.breakIt(*store);
        EXPECT_FALSE(store->SaveExamination(exam, PicturesOf(FBuffer)));
        EXPECT_FALSE(store->LastError().isEmpty());
        // The failure is announced in a dialog whose caption is ERRO, and LastError keeps the
        // reason as well.
        EXPECT_EQ(FDialogs->Shown().back().caption, QStringLiteral("ERRO"));
        EXPECT_EQ(exam.ID, -1);
        // A failed save leaves the exam untouched: no id and no date, so the same exam can be
        // saved again.
        EXPECT_TRUE(exam.Data.isEmpty());
        if (tooLong) {
            EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("mais de 100 caracteres")))
                << FDialogs->LastText().toStdString();
        }
        // What the window's commit would make durable holds nothing of the failed save.
        try {
            // After the connection was ended this commit can throw, and that is ignored so the
            // checks below still run.
            FModule->Commit();
        } catch (const std::exception&) {
        }
        // Neither a row nor a new examination folder survives the failure.
        EXPECT_EQ(Rows(), before);
        EXPECT_EQ(QDir(QDir(program).filePath(QStringLiteral("Database/DBimages")))
                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  foldersBefore);

        mend();
        if (tooLong)
            continue; // nothing to mend: the program would have to move
        // A new store is built because the old one refers to the module from before mend, which in
        // the connection case has been replaced.
        TExaminationStore again(*FModule, program);
        EXPECT_TRUE(again.SaveExamination(exam, PicturesOf(FBuffer))) << again.LastError().toStdString();
        FModule->Commit();
        // The retry adds exactly one row and writes its pictures.
        EXPECT_EQ(Rows(), before + 1);
        EXPECT_TRUE(QFile::exists(TExaminationStore::ImageFolder(program, exam.ID) + QStringLiteral("/Process.bmp")));
    }
}
