// The save of an examination under faults: the saving process killed at each step, its database connection cut
// at each step, the picture folder unwritable and its disk full. After each fault no examination is stored
// half (a row without its own three pictures), the next save succeeds and nothing stored before is lost.
// Each trial prints one line (kind, step, what the save did, picture folders left without a row).
#include "ExaminationStore.h"
#include "QtPrinters.h"
#include "SaveFaultFixture.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The places a save can be stopped, in their order; the first five are steps of TExaminationStore, the last is
// the window's commit after it.
const char* const kStops[] = {"insert",   "inserted",    "picture1", "picture2",
                              "picture3", "path-update", "audit",    "commit"};

// A tmpfs mounted over a folder for the life of the object; Mounted() is false where mounting is not allowed.
class TTmpfs {
public:
    TTmpfs(const QString& folder, const QString& options, unsigned long flags = 0) : FFolder(folder.toLocal8Bit())
    {
        FMounted =
            geteuid() == 0 && mount("tmpfs", FFolder.constData(), "tmpfs", flags, options.toLatin1().constData()) == 0;
        FError = FMounted ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TTmpfs()
    {
        if (FMounted)
            umount2(FFolder.constData(), MNT_DETACH);
    }
    TTmpfs(const TTmpfs&) = delete;
    TTmpfs& operator=(const TTmpfs&) = delete;
    bool Mounted() const { return FMounted; }
    const QString& Error() const { return FError; }
    // Mounts it again read-only or writable; false on failure.
    bool Remount(bool readOnly, const QString& options)
    {
        return mount("tmpfs", FFolder.constData(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                     options.toLatin1().constData()) == 0;
    }

private:
    QByteArray FFolder;
    bool FMounted = false;
    QString FError;
};

class SaveFaultTest : public TDatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        TDatabaseSuite::SetUpTestSuite();
        FDatabase->Execute({QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '54321')"),
                            QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_NASCIMENTO) "
                                           "values (4321, 'Maria da Silva', 'F', '1980-06-15')")});
    }
    void SetUp() override
    {
        // Each test starts from no examination: the pictures of earlier tests went with their folders.
        FDatabase->Execute({QStringLiteral("delete from EXAME")});
        ASSERT_TRUE(FRoot.isValid());
        FProgram = FRoot.path();
        ASSERT_TRUE(QDir().mkpath(ImagesRoot()));
        FModule = FDatabase->Connect();
        // The trail keeps the saves of earlier tests, whose rows are gone.
        FTrailStart =
            SelectRows(*FModule, QStringLiteral("select coalesce(max(AUD_ID), 0) from AUDITORIA")).value(0).toInt();
    }

    QString ImagesRoot() const { return QDir(FProgram).filePath(QStringLiteral("Database/DBimages")); }

    // Saves the next tag in this process and commits, as the window does; the examination is then one that must
    // never be lost.
    void SaveAndKeep()
    {
        const int tag = ++FTag;
        TBFrameBuffer buffer;
        ASSERT_TRUE(SaveFault::FillBuffer(buffer, tag));
        TExame exam = SaveFault::Exam(tag);
        TExaminationStore store(*FModule, FProgram);
        ASSERT_TRUE(store.SaveExamination(exam, PicturesOf(buffer))) << store.LastError().toStdString();
        FModule->Commit();
        FKept[exam.ID] = tag;
    }

    // Checks what the database holds after a fault: every stored examination points at the pictures of a folder
    // of its own id, which holds its three pictures with its own colours, and every kept examination is still
    // there. Returns the number of picture folders without a row under the program folder in use, which only a
    // process that died leaves and which the program never shows.
    int ExpectNoHalfSavedExamination()
    {
        const auto reader = FDatabase->Connect();
        std::map<int, int> stored;
        for (const QString& row : SelectRows(
                 *reader,
                 QStringLiteral("select EXM_ID, EXM_DENSIDADE, EXM_IMG_CROP_ORIG, EXM_IMG_CROP_PROC from EXAME"))) {
            const QStringList values = row.split(QLatin1Char('|'));
            const int id = values[0].toInt();
            const int tag = values[1].toInt();
            stored[id] = tag;
            const QString folder = QFileInfo(values[2]).path();
            EXPECT_EQ(QFileInfo(folder).fileName(), QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0')));
            EXPECT_EQ(values[2], folder + QStringLiteral("/Crop.bmp")) << "examination " << id;
            EXPECT_EQ(values[3], folder + QStringLiteral("/Process.bmp")) << "examination " << id;
            EXPECT_EQ(QImage(folder + QStringLiteral("/Original.bmp")).pixelColor(5, 5), SaveFault::OriginalColour(tag))
                << "examination " << id;
            EXPECT_EQ(QImage(values[2]).pixelColor(5, 5), SaveFault::CropColour(tag)) << "examination " << id;
            EXPECT_EQ(QImage(values[3]).pixelColor(5, 5), SaveFault::ProcessedColour(tag)) << "examination " << id;
        }
        for (const auto& [id, tag] : FKept) {
            const auto found = stored.find(id);
            EXPECT_TRUE(found != stored.end() && found->second == tag) << "examination " << id << " was lost";
        }
        // The audit trail names every stored examination's save once, and no save that was not kept.
        std::map<int, int> saves;
        for (const QString& row :
             SelectRows(*reader, QStringLiteral("select AUD_REGISTRO from AUDITORIA where AUD_ACAO = 'salvar' and "
                                                "AUD_ID > %1")
                                     .arg(FTrailStart)))
            ++saves[row.toInt()];
        for (const auto& [id, count] : saves)
            EXPECT_TRUE(stored.count(id) && count == 1) << "examination " << id << ": " << count << " save(s) recorded";
        for (const auto& [id, tag] : stored)
            EXPECT_TRUE(saves.count(id)) << "examination " << id << " stored without its save in the trail";
        int orphans = 0;
        for (const QString& folder : QDir(ImagesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            orphans += stored.count(folder.toInt()) ? 0 : 1;
        return orphans;
    }

    // After a fault: the database is whole, the next save succeeds and is whole too. Prints the trial's line.
    void AfterFault(const char* kind, const char* step, const QString& outcome)
    {
        ++FTrials;
        const int orphans = ExpectNoHalfSavedExamination();
        SaveAndKeep();
        EXPECT_EQ(ExpectNoHalfSavedExamination(), orphans);
        std::cout << "[ trial    ] " << kind << " | " << step << " | " << outcome.toStdString()
                  << " | picture folders without a row: " << orphans << '\n';
    }

    TScriptedDialogsScope FDialogs;
    QTemporaryDir FRoot;
    QString FProgram;
    std::unique_ptr<TDataModule1> FModule;
    std::map<int, int> FKept; // id -> tag of every examination saved and committed
    int FTag = 0;
    int FTrials = 0;
    int FTrailStart = 0; // the trail's last row when the test began
};

// A save in a process killed (SIGKILL) at each step: the server drops its transaction, so no row is stored; the
// pictures it had written stay in a folder no row names.
TEST_F(SaveFaultTest, ASavingProcessKilledAtAnyStepStoresNothingHalf)
{
    SaveAndKeep();
    for (const char* stop : kStops) {
        QProcess child;
        child.start(QStringLiteral(POLYCYTE_SAVE_FAULT_CHILD),
                    {FDatabase->Path(), FProgram, QString::number(++FTag), QLatin1String(stop)});
        ASSERT_TRUE(child.waitForFinished(60000)) << stop;
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit)
            << stop << ": exit " << child.exitCode() << " " << err.toStdString();
        AfterFault("killed", stop,
                   child.exitStatus() == QProcess::CrashExit ? QStringLiteral("killed, nothing stored")
                                                             : QStringLiteral("not killed: %1").arg(err.trimmed()));
    }
    // The same process left alone stores its examination whole.
    QProcess child;
    child.start(QStringLiteral(POLYCYTE_SAVE_FAULT_CHILD),
                {FDatabase->Path(), FProgram, QString::number(++FTag), QStringLiteral("none")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    FKept[child.readAllStandardOutput().trimmed().toInt()] = FTag;
    ExpectNoHalfSavedExamination();
}

// The saving connection cut by the server at each step (its attachment deleted from another connection, which is
// what a server stopping does to it, without stopping the server others use): the save or the commit fails and
// nothing of it is stored, folder included.
TEST_F(SaveFaultTest, AConnectionCutAtAnyStepStoresNothingHalf)
{
    SaveAndKeep();
    const auto cut = [this] {
        TQuery& query = FModule->qryOperation;
        query.Clear();
        query.SQL << QStringLiteral("select current_connection as C from rdb$database");
        FModule->Open(query);
        const int attachment = query.FieldByName(QStringLiteral("C")).toInt();
        query.Close();
        FDatabase->Execute(
            {QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachment)});
    };
    const std::pair<const char*, std::pair<TSaveStep, int>> steps[] = {
        {"insert", {TSaveStep::Statement, 1}},
        {"inserted", {TSaveStep::Folder, 1}},
        {"picture1", {TSaveStep::PictureWritten, 1}},
        {"picture2", {TSaveStep::PictureWritten, 2}},
        {"picture3", {TSaveStep::PictureWritten, 3}},
        {"path-update", {TSaveStep::PathUpdate, 1}},
        {"audit", {TSaveStep::Audit, 1}},
    };
    for (const char* stop : kStops) {
        const int tag = ++FTag;
        TBFrameBuffer buffer;
        ASSERT_TRUE(SaveFault::FillBuffer(buffer, tag));
        TExame exam = SaveFault::Exam(tag);
        TExaminationStore store(*FModule, FProgram);
        int seen[5] = {};
        store.BeforeStep = [&](TSaveStep step) {
            ++seen[static_cast<int>(step)];
            for (const auto& [name, at] : steps)
                if (std::strcmp(name, stop) == 0 && at.first == step && seen[static_cast<int>(step)] == at.second)
                    cut();
        };
        const bool saved = store.SaveExamination(exam, PicturesOf(buffer));
        QString outcome = saved ? QStringLiteral("save reported success") : QStringLiteral("save failed");
        if (saved && std::strcmp(stop, "commit") == 0) {
            cut();
            try {
                FModule->Commit();
                outcome += QStringLiteral(", commit succeeded");
            } catch (const std::exception&) {
                outcome += QStringLiteral(", commit failed");
            }
        }
        EXPECT_EQ(saved, std::strcmp(stop, "commit") == 0) << stop << ": " << store.LastError().toStdString();
        FModule = FDatabase->Connect();
        AfterFault("connection cut", stop, outcome);
    }
}

// The picture folder cannot be written: a file where the folder of the pictures would go, and (as root) a
// read-only file system over it. The save fails, nothing is stored, and once the folder is writable the next
// save succeeds.
TEST_F(SaveFaultTest, AnUnwritablePictureFolderStoresNothing)
{
    SaveAndKeep();
    {
        // A second program folder whose picture folder is a file: each examination's folder would be made
        // under it.
        FProgram = QDir(FRoot.path()).filePath(QStringLiteral("blocked"));
        ASSERT_TRUE(QDir().mkpath(QDir(FProgram).filePath(QStringLiteral("Database"))));
        QFile file(ImagesRoot());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        TBFrameBuffer buffer;
        ASSERT_TRUE(SaveFault::FillBuffer(buffer, ++FTag));
        TExame exam = SaveFault::Exam(FTag);
        EXPECT_FALSE(TExaminationStore(*FModule, FProgram).SaveExamination(exam, PicturesOf(buffer)));
        FModule->Commit();
        ASSERT_TRUE(QFile::remove(ImagesRoot()));
        AfterFault("unwritable folder", "parent is a file", QStringLiteral("save failed"));
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "a read-only file system over the picture folder needs root";
    // A third program folder, so that the pictures kept so far stay visible beside the mount.
    FProgram = QDir(FRoot.path()).filePath(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(ImagesRoot()));
    TTmpfs readOnly(ImagesRoot(), QStringLiteral("size=8m"), MS_RDONLY);
    if (!readOnly.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << readOnly.Error().toStdString();
    TBFrameBuffer buffer;
    ASSERT_TRUE(SaveFault::FillBuffer(buffer, ++FTag));
    TExame exam = SaveFault::Exam(FTag);
    EXPECT_FALSE(TExaminationStore(*FModule, FProgram).SaveExamination(exam, PicturesOf(buffer)));
    FModule->Commit();
    ASSERT_TRUE(readOnly.Remount(false, QStringLiteral("size=8m")));
    AfterFault("unwritable folder", "read-only file system", QStringLiteral("save failed"));
}

// The disk of the pictures fills up while each of the three pictures is written: the save fails, nothing is
// stored, and once space is freed the next save succeeds.
TEST_F(SaveFaultTest, AFullDiskStoresNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a small file system for the pictures needs root (mount -t tmpfs)";
    TTmpfs disk(ImagesRoot(), QStringLiteral("size=16m"));
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Error().toStdString();
    SaveAndKeep();
    // The space each picture takes, in whole pages of the file system.
    struct statvfs fs {};
    ASSERT_EQ(statvfs(ImagesRoot().toLocal8Bit().constData(), &fs), 0);
    const qint64 page = static_cast<qint64>(fs.f_frsize);
    const auto pages = [page](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        return (bytes.size() + page - 1) / page * page;
    };
    TBFrameBuffer sample;
    ASSERT_TRUE(SaveFault::FillBuffer(sample, 0));
    const qint64 original = pages(sample.Frame(0).Image);
    const qint64 crop = pages(sample.Frame(0).CropImage);
    const std::pair<const char*, qint64> room[] = {
        {"no room for the original", 16 * page},
        {"no room for the crop", original + page},
        {"no room for the processed picture", original + crop + page},
    };
    const QString filler = QDir(ImagesRoot()).filePath(QStringLiteral("filler"));
    for (const auto& [name, free] : room) {
        ASSERT_EQ(statvfs(ImagesRoot().toLocal8Bit().constData(), &fs), 0);
        const qint64 available = static_cast<qint64>(fs.f_bavail) * page;
        ASSERT_GT(available, free);
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(available - free, '\0')), available - free);
        file.close();

        TBFrameBuffer buffer;
        ASSERT_TRUE(SaveFault::FillBuffer(buffer, ++FTag));
        TExame exam = SaveFault::Exam(FTag);
        TExaminationStore store(*FModule, FProgram);
        const bool saved = store.SaveExamination(exam, PicturesOf(buffer));
        EXPECT_FALSE(saved) << name;
        FModule->Commit();
        QFile::remove(filler);
        AfterFault("disk full", name,
                   saved ? QStringLiteral("save reported success")
                         : QStringLiteral("save failed: %1").arg(store.LastError().section(QLatin1Char('\n'), 0, 0)));
    }
}

} // namespace
