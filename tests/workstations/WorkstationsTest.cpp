// Several workstations on one server and one shared image root: an examination saved on one is listed,
// reviewed and printed with its pictures on another, also where the share is mounted at another path; saves at
// the same moment keep their own ids, folders and pictures; a folder never belongs to two examinations; a
// reader never sees half a picture; and the database's backup restores into a new file with the same rows.
#include "ArchiveTestSupport.h"
#include "ExamLink.h"
#include "ExaminationStore.h"
#include "ImageStore.h"
#include "ListGrid.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "ScriptedVideoSource.h"
#include "SharedFiles.h"
#include "TestDatabase.h"
#include "UBCom.h"
#include "UBFrameBuffer.h"
#include "UBIniSettings.h"
#include "UBViewExmManager.h"
#include "UfrmDataModule.h"
#include "UfrmExame.h"
#include "UfrmReport.h"
#include "VideoSourceFactory.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

QImage Filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// One frame for the report whose three pictures carry the colour (the cut-out and the processed one with blue
// 1 and 2).
void FillBuffer(TBFrameBuffer& buffer, QColor colour)
{
    ASSERT_TRUE(buffer.AddFrame(Filled(640, 480, colour), {}, -3.0, {}, {}, 100, 0));
    buffer.Frame(0).CropImage = Filled(120, 90, QColor(colour.red(), colour.green(), 1));
    buffer.Frame(0).ProcessedImage = Filled(120, 90, QColor(colour.red(), colour.green(), 2));
    buffer.SetUseInReport(0, true);
}

// A workstation: its program folder, its settings file and its connection to the clinic's server.
struct TWorkstation {
    QString program;
    QString settings;
    QString imagesRoot;
    std::unique_ptr<TDataModule1> module;
};

// What the review window of a workstation showed and printed of the first examination its browser lists.
struct TReviewed {
    std::int32_t listedId = 0;
    QImage printedCrop;
    QImage printedProcessed;
    QStringList warnings;
};

class WorkstationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDatabase = std::make_unique<TTestDatabase>();
        FDatabase->Execute({QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '54321')"),
                            QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_NASCIMENTO) "
                                           "values (4321, 'Maria da Silva', '1980-06-15')")});
        FShare = Place(QStringLiteral("share/polycyte"));
    }

    QString Place(const QString& relative) const
    {
        const QString path = QDir(FPlace.path()).filePath(relative);
        QDir().mkpath(path);
        return path;
    }

    // A workstation with its own program folder whose settings name the image root (empty: beside the program).
    TWorkstation Workstation(const QString& name, const QString& imagesRoot)
    {
        TWorkstation station;
        station.program = Place(name + QStringLiteral("/bin"));
        station.settings = FDatabase->WriteSettingsFile(name + QStringLiteral(".ini"));
        TBIniSettings::WriteValue(station.settings, QStringLiteral("Str"), false, imagesRoot,
                                  QStringLiteral("imagesPath"), QStringLiteral("DATABASE"));
        station.imagesRoot = imagesRoot;
        station.module = FDatabase->Connect();
        return station;
    }

    // Saves a new examination with pictures of that colour on the workstation, as its window does, and commits.
    TExame Save(TWorkstation& station, QColor colour)
    {
        TBFrameBuffer buffer;
        FillBuffer(buffer, colour);
        TExame exam;
        exam.MedicoID = 1;
        exam.PacienteID = 1;
        EXPECT_TRUE(
            TExaminationStore(*station.module, station.program, station.imagesRoot).SaveExamination(exam, PicturesOf(buffer)))
            << FDialogs->LastText().toStdString();
        station.module->Commit();
        return exam;
    }

    // Opens the workstation's browser with its settings, reviews the first examination listed and prints it.
    TReviewed Review(TWorkstation& station)
    {
        TReviewed reviewed;
        FSettings.Load(station.settings);
        FDialogs->Clear();
        TVideoSourceMakerScope cameras([](TCameraRole) { return std::make_unique<TScriptedVideoSource>(); });
        TExamLinkMakerScope link([]() -> std::unique_ptr<TSerial> { throw std::runtime_error("sem aparelho"); });
        auto browser = std::make_unique<TfrmViewExmManager>(*station.module, FShell);
        browser->show();
        auto* exams = browser->findChild<TListGrid*>(QStringLiteral("Dbg_MVExm_ExameList"));
        if (!exams || exams->RowCount() == 0) {
            ADD_FAILURE() << "the browser lists no examination";
            return reviewed;
        }
        reviewed.listedId = exams->Value(0, QStringLiteral("EXM_ID")).toInt();
        exams->MakeCurrent(0);
        exams->setFocus();
        QTest::keyClick(exams, Qt::Key_Return);
        if (browser->ExaminationWindows().size() != 1) {
            ADD_FAILURE() << "no review window opened";
            return reviewed;
        }
        TfrmExamination* review = browser->ExaminationWindows().first();
        EXPECT_TRUE(WaitUntil([&] { return review->Started(); }));
        for (const TScriptedDialogs::TShown& shown : FDialogs->Shown())
            if (shown.kind == TScriptedDialogs::TKind::Warning)
                reviewed.warnings << shown.text;
        review->spbPrintPreviewClick();
        if (review->Report()) {
            reviewed.printedCrop = review->Report()->Content().Cropped;
            reviewed.printedProcessed = review->Report()->Content().Processed;
            if (review->Report()->PreviewDialog())
                review->Report()->PreviewDialog()->close();
        } else {
            ADD_FAILURE() << "nothing printed: " << FDialogs->LastText().toStdString();
        }
        browser->close();
        browser.reset();
        return reviewed;
    }

    QStringList Rows(TDataModule1& module, const QString& statement) { return SelectRows(module, statement); }

    TScriptedDialogsScope FDialogs;
    TIniSettingsScope FSettings;
    TRecordingShell FShell;
    QTemporaryDir FPlace;
    QString FShare;
    std::unique_ptr<TTestDatabase> FDatabase;
};

} // namespace

TEST(WorkstationsImageStore, HardeningTwoAStoredPathIsFoundOnlyInsideItsExaminationsFolder)
{
    QTemporaryDir place;
    const QString root = QDir(place.path()).filePath(QStringLiteral("mnt/review"));
    QDir().mkpath(root + QStringLiteral("/DBimages/0042"));
    Filled(4, 4, Qt::red).save(root + QStringLiteral("/DBimages/0042/Crop.bmp"), "BMP");
    const QString elsewhere = QDir(place.path()).filePath(QStringLiteral("elsewhere.bmp"));
    Filled(4, 4, Qt::blue).save(elsewhere, "BMP");
    const QString found = root + QStringLiteral("/DBimages/0042/Crop.bmp");

    const struct {
        QString stored;
        QString expected;
    } cases[] = {
        {found, found}, // a path that exists inside the examination's folder is taken as it is
        {QStringLiteral("/mnt/recepcao/polycyte/DBimages/0042/Crop.bmp"), found},
        {QStringLiteral("C:\\Polycyte\\DataBase\\DBimages\\0042\\Crop.bmp"), found},
        {QStringLiteral("/mnt/recepcao/polycyte/dbimages/0042/crop.bmp"), found},
        {QStringLiteral("/mnt/recepcao/polycyte/DBimages/0042/Process.bmp"), QString()}, // not there either
        {QStringLiteral("/mnt/recepcao/polycyte/DBimages/0043/Crop.bmp"), QString()},
        {QStringLiteral("/mnt/recepcao/polycyte/DBimages/0042/../0042/Crop.bmp"), QString()},
        {QStringLiteral("/mnt/recepcao/polycyte/DBimages/0042/.."), QString()},
        {QStringLiteral("/mnt/recepcao/polycyte/Outros/0042/Crop.bmp"), QString()},
        {QStringLiteral("DBimages/42/Crop.bmp"), QString()}, // the folder rule has four digits at least
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageStore::Locate(c.stored, root, 42), c.expected) << c.stored.toStdString();

    // Files that exist, but outside the examination's own folder once symlinks are followed, are never read,
    // and the refusal names the examination.
    Filled(4, 4, Qt::green).save(root + QStringLiteral("/Outside.bmp"), "BMP");
    QDir().mkpath(root + QStringLiteral("/DBimages/0043"));
    Filled(4, 4, Qt::green).save(root + QStringLiteral("/DBimages/0043/Crop.bmp"), "BMP");
    ASSERT_TRUE(QFile::link(elsewhere, root + QStringLiteral("/DBimages/0042/Process.bmp")));
    const QString outsideFolder = QDir(place.path()).filePath(QStringLiteral("outside"));
    QDir().mkpath(outsideFolder);
    Filled(4, 4, Qt::green).save(outsideFolder + QStringLiteral("/x.png"), "PNG");
    const QString relative = QDir(root + QStringLiteral("/DBimages/0042")).relativeFilePath(outsideFolder + "/x.png");
    for (const QString& stored :
         {elsewhere, root + QStringLiteral("/DBimages/../Outside.bmp"),
          root + QStringLiteral("/DBimages/0042/../../Outside.bmp"), root + QStringLiteral("/DBimages/0042/Process.bmp"),
          root + QStringLiteral("/DBimages/0043/Crop.bmp"), root + QStringLiteral("/DBimages/0042/") + relative}) {
        QString refusal;
        EXPECT_EQ(ImageStore::Locate(stored, root, 42, &refusal), QString()) << stored.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("exame 42"))) << stored.toStdString() << refusal.toStdString();
    }
    // Pictures are not written through a picture that is a link either.
    EXPECT_FALSE(ImageStore::WriteRefusal(root + QStringLiteral("/DBimages/0042"), root).isEmpty());
    QFile::remove(root + QStringLiteral("/DBimages/0042/Process.bmp"));
    EXPECT_EQ(ImageStore::WriteRefusal(root + QStringLiteral("/DBimages/0042"), root), QString());
    ASSERT_TRUE(QFile::link(outsideFolder, root + QStringLiteral("/DBimages/0044")));
    EXPECT_FALSE(ImageStore::WriteRefusal(root + QStringLiteral("/DBimages/0044"), root).isEmpty());

    // The root: a configured one as it is (a relative one from the program folder), else beside the program.
    const QString program = QDir(place.path()).filePath(QStringLiteral("bin"));
    QDir().mkpath(program + QStringLiteral("/DATABASE"));
    EXPECT_EQ(ImageStore::Root(program, root), root);
    EXPECT_EQ(ImageStore::Root(program, QStringLiteral("../imagens")), place.path() + QStringLiteral("/imagens"));
    EXPECT_EQ(ImageStore::Root(program, QString()), program + QStringLiteral("/DATABASE"));
    EXPECT_EQ(ImageStore::ExaminationFolder(root, 42), root + QStringLiteral("/DBimages/0042"));
}

TEST_F(WorkstationsTest, AnExaminationSavedOnOneIsListedReviewedAndPrintedWithItsPicturesOnAnother)
{
    TWorkstation microscope = Workstation(QStringLiteral("microscopio"), FShare);
    TWorkstation doctor = Workstation(QStringLiteral("consultorio"), FShare);
    const TExame saved = Save(microscope, QColor(200, 30, 0));
    const QString folder = ImageStore::ExaminationFolder(FShare, saved.ID);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Original.bmp")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Crop.bmp"), QStringLiteral("Original.bmp"), QStringLiteral("Process.bmp")}))
        << "no temporary file left behind";
    EXPECT_FALSE(QDir(microscope.program).exists(QStringLiteral("DataBase"))) << "nothing beside the program";

    const TReviewed reviewed = Review(doctor);
    EXPECT_EQ(reviewed.listedId, saved.ID);
    EXPECT_TRUE(reviewed.warnings.isEmpty()) << reviewed.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(reviewed.printedCrop.pixelColor(5, 5), QColor(200, 30, 1));
    EXPECT_EQ(reviewed.printedProcessed.pixelColor(5, 5), QColor(200, 30, 2));
}

TEST_F(WorkstationsTest, AReviewPcThatMountsTheShareElsewhereFindsThePicturesAndNamesAMissingOne)
{
    TWorkstation microscope = Workstation(QStringLiteral("microscopio"), FShare);
    const TExame saved = Save(microscope, QColor(90, 60, 0));
    const QString stored = Rows(*microscope.module, QStringLiteral("select EXM_IMG_CROP_ORIG from EXAME")).value(0);
    ASSERT_TRUE(stored.startsWith(FShare)) << stored.toStdString();

    // The review PC mounts the same share at another path, where the microscope's path does not exist.
    const QString mount = QDir(FPlace.path()).filePath(QStringLiteral("media/rede/polycyte"));
    QDir().mkpath(QFileInfo(mount).absolutePath());
    ASSERT_TRUE(QDir().rename(FShare, mount));
    ASSERT_FALSE(QFile::exists(stored));
    TWorkstation doctor = Workstation(QStringLiteral("consultorio"), mount);
    TReviewed reviewed = Review(doctor);
    EXPECT_TRUE(reviewed.warnings.isEmpty()) << reviewed.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(reviewed.printedCrop.pixelColor(5, 5), QColor(90, 60, 1));
    EXPECT_EQ(reviewed.printedProcessed.pixelColor(5, 5), QColor(90, 60, 2));

    // Gone from the share as well: the review says which file, by the path stored, and shows the rest.
    ASSERT_TRUE(QFile::remove(ImageStore::ExaminationFolder(mount, saved.ID) + QStringLiteral("/Crop.bmp")));
    reviewed = Review(doctor);
    ASSERT_EQ(reviewed.warnings.size(), 1);
    EXPECT_TRUE(reviewed.warnings.first().contains(stored)) << reviewed.warnings.first().toStdString();
    EXPECT_FALSE(reviewed.warnings.first().contains(QStringLiteral("Process.bmp")));
    EXPECT_TRUE(reviewed.printedCrop.isNull());
    EXPECT_EQ(reviewed.printedProcessed.pixelColor(5, 5), QColor(90, 60, 2));
}

TEST_F(WorkstationsTest, TwoWorkstationsSavingAtTheSameMomentKeepTheirOwnIdsFoldersAndPictures)
{
    const int perStation = 25;
    const struct {
        const char* tag;
        int red;
    } stations[] = {{"A", 60}, {"B", 180}};
    std::vector<std::unique_ptr<QProcess>> savers;
    for (const auto& s : stations) {
        const TWorkstation station = Workstation(QString::fromLatin1(s.tag), FShare);
        auto saver = std::make_unique<QProcess>();
        saver->start(QCoreApplication::applicationDirPath() + QStringLiteral("/workstation-saver"),
                     {station.settings, station.program, QString::number(perStation), QString::fromLatin1(s.tag),
                      QString::number(s.red)});
        ASSERT_TRUE(saver->waitForStarted()) << saver->errorString().toStdString();
        savers.push_back(std::move(saver));
    }
    for (auto& saver : savers) // both go at once
        saver->write("go\n");
    std::set<int> ids;
    for (auto& saver : savers) {
        ASSERT_TRUE(saver->waitForFinished(120000));
        ASSERT_EQ(saver->exitCode(), 0) << saver->readAllStandardError().toStdString();
        for (const QByteArray& line : saver->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                ids.insert(line.split(' ').value(0).toInt());
    }
    EXPECT_EQ(ids.size(), std::size_t(2 * perStation)) << "every save has an id of its own";

    const auto module = FDatabase->Connect();
    const QStringList rows =
        SelectRows(*module, QStringLiteral("select EXM_ID, EXM_OBSERVACAO, EXM_IMG_CROP_ORIG, EXM_IMG_CROP_PROC "
                                           "from EXAME order by EXM_ID"));
    ASSERT_EQ(rows.size(), 2 * perStation);
    std::set<QString> folders;
    for (const QString& row : rows) {
        const QStringList values = row.split(QLatin1Char('|'));
        SCOPED_TRACE(row.toStdString());
        const int id = values[0].toInt();
        EXPECT_EQ(ids.count(id), 1u);
        const QString folder = ImageStore::ExaminationFolder(FShare, id);
        folders.insert(folder);
        EXPECT_EQ(values[2], folder + QStringLiteral("/Crop.bmp"));
        EXPECT_EQ(values[3], folder + QStringLiteral("/Process.bmp"));
        // The pictures in the row's folder are the ones its own workstation saved with it.
        const QStringList observation = values[1].split(QLatin1Char(' '));
        const int red = observation.value(0) == QLatin1String("A") ? 60 : 180;
        const int number = observation.value(1).toInt();
        EXPECT_EQ(QImage(values[2]).pixelColor(5, 5), QColor(red, number, 1));
        EXPECT_EQ(QImage(values[3]).pixelColor(5, 5), QColor(red, number, 2));
        EXPECT_EQ(QImage(folder + QStringLiteral("/Original.bmp")).pixelColor(5, 5), QColor(red, number, 0));
    }
    EXPECT_EQ(folders.size(), rows.size());
}

namespace {

// Runs a command as root and says whether it succeeded.
bool RunAsRoot(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A group of the clinic's users and two of its members, made for one test and removed after it (root only).
class TClinicUsers {
public:
    TClinicUsers()
    {
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        Group = QStringLiteral("pcyg") + suffix;
        First = QStringLiteral("pcya") + suffix;
        Second = QStringLiteral("pcyb") + suffix;
        Made = RunAsRoot(QStringLiteral("groupadd"), {QStringLiteral("--system"), Group});
        for (const QString& user : {First, Second})
            Made = Made && RunAsRoot(QStringLiteral("useradd"),
                                     {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                      QStringLiteral("--gid"), Group, QStringLiteral("--shell"),
                                      QStringLiteral("/usr/sbin/nologin"), user});
    }
    ~TClinicUsers()
    {
        for (const QString& user : {First, Second})
            RunAsRoot(QStringLiteral("userdel"), {user});
        RunAsRoot(QStringLiteral("groupdel"), {Group});
    }

    // Runs a program as the user with a umask that keeps the group out (022), as a desktop session's is; what it
    // printed on its error output when it failed, else empty.
    QString Run(const QString& user, const QString& program, const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), user, QStringLiteral("--"), QStringLiteral("sh"),
                                  QStringLiteral("-c"), QStringLiteral("umask 022 && exec \"$0\" \"$@\""), program} +
                          arguments);
        if (!process.waitForStarted())
            return process.errorString();
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(180000))
            return QStringLiteral("did not end");
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return {};
        return QStringLiteral("exit %1: ").arg(process.exitCode()) + QString::fromUtf8(process.readAllStandardError());
    }

    QString Group, First, Second;
    bool Made = false;
};

// Every folder and file below the root, the root included.
QStringList EverythingBelow(const QString& root)
{
    QStringList paths{root};
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    return paths;
}

} // namespace

// The clinic's staff are several system users of one group, each with a umask that keeps the group out. One saves an
// examination; the other saves the next one, saves the first again, and prints and signs its report: everything
// either made below the data root belongs to the group, which may use it, and nobody else may.
TEST_F(WorkstationsTest, SeveralPeopleOfTheGroupSaveReviewReprintAndSignWhatAnotherSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making two system users needs root";
    TClinicUsers users;
    ASSERT_TRUE(users.Made) << "groupadd or useradd failed";

    // The data root as the package lays it out: the group's, setgid, closed to others; the settings readable by the
    // group. The places above it are only passed through.
    ASSERT_TRUE(QFile::setPermissions(FPlace.path(), QFile::permissions(FPlace.path()) | QFileDevice::ExeOther));
    const QString data = Place(QStringLiteral("data"));
    const QString images = Place(QStringLiteral("data/Imagens"));
    const QString out = Place(QStringLiteral("data/laudos"));
    for (const QString& folder : {data, images, out}) {
        ASSERT_TRUE(RunAsRoot(QStringLiteral("chgrp"), {users.Group, folder}));
        ASSERT_TRUE(SharedFiles::SetMode(folder, SharedFiles::kFolderMode));
    }
    TWorkstation station = Workstation(QStringLiteral("estacao"), images);
    const QString settings = QDir(data).filePath(QStringLiteral("polycyte.ini"));
    ASSERT_TRUE(QFile::copy(station.settings, settings));
    ASSERT_TRUE(RunAsRoot(QStringLiteral("chgrp"), {users.Group, settings}));
    ASSERT_TRUE(SharedFiles::SetMode(settings, 0640));
    const QString bin = QCoreApplication::applicationDirPath();
    const QString saver = bin + QStringLiteral("/workstation-saver");

    // The first user saves examination 1; the second saves examination 2 and then examination 1 again.
    ASSERT_EQ(users.Run(users.First, saver, {settings, station.program, QStringLiteral("1"), QStringLiteral("A"),
                                             QStringLiteral("60")}, "go\n"), QString());
    ASSERT_EQ(users.Run(users.Second, saver, {settings, station.program, QStringLiteral("1"), QStringLiteral("B"),
                                              QStringLiteral("180")}, "go\n"), QString());
    ASSERT_EQ(users.Run(users.Second, saver, {settings, station.program, QStringLiteral("1"), QStringLiteral("B"),
                                              QStringLiteral("200"), QStringLiteral("1")}, "go\n"), QString());
    const QString first = ImageStore::ExaminationFolder(images, 1);
    EXPECT_EQ(QImage(first + QStringLiteral("/Crop.bmp")).pixelColor(5, 5), QColor(200, 0, 1));

    // The second prints the report of the first, signed with a certificate of their own, reading its pictures.
    const QString certificate = MakeCertificate(out, QStringLiteral("medica"), QStringLiteral("Ana Souza"),
                                                QStringLiteral("segredo"));
    ASSERT_FALSE(certificate.isEmpty());
    ASSERT_TRUE(RunAsRoot(QStringLiteral("chgrp"), {users.Group, certificate}));
    ASSERT_TRUE(SharedFiles::SetMode(certificate, 0640));
    qputenv("POLYCYTE_SIGN_PASSWORD", "segredo");
    const QString printed =
        users.Run(users.Second, bin + QStringLiteral("/polycyte-report"),
                  {QStringLiteral("--ini"), settings, QStringLiteral("--exam"), QStringLiteral("1"), QStringLiteral("--out"),
                   out, QStringLiteral("--sign"), certificate});
    qunsetenv("POLYCYTE_SIGN_PASSWORD");
    EXPECT_EQ(printed, QString());
    const QStringList reports = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(PdfSig(QDir(out).filePath(reports.first())).contains(QStringLiteral("Signature is Valid")));

    // What they made belongs to the group, folders keep the setgid bit, and nothing is open to others.
    for (const QString& path : EverythingBelow(images)) {
        SCOPED_TRACE(path.toStdString());
        const QFileInfo info(path);
        EXPECT_EQ(info.group(), users.Group);
        const unsigned mode = SharedFiles::Mode(path);
        EXPECT_EQ(mode & 07, 0u);
        EXPECT_EQ(mode & 040, 040u);
        if (info.isDir())
            EXPECT_EQ(mode, SharedFiles::kFolderMode);
    }
}

TEST_F(WorkstationsTest, ANewExaminationNeverTakesAFolderThatExistsNorMakesAShareThatIsNotMounted)
{
    TWorkstation station = Workstation(QStringLiteral("microscopio"), FShare);
    const auto count = [&] {
        return SelectRows(*FDatabase->Connect(), QStringLiteral("select EXM_ID from EXAME")).size();
    };

    // A folder left for the id the server gives next (an earlier database's, say) is kept as it is.
    TBFrameBuffer buffer;
    FillBuffer(buffer, QColor(10, 20, 0));
    TExaminationStore store(*station.module, station.program, FShare);
    QString taken;
    store.BeforeStep = [&](TSaveStep step) {
        if (step != TSaveStep::Folder)
            return;
        const QString id = SelectRows(*station.module, QStringLiteral("select max(EXM_ID) from EXAME")).value(0);
        taken = ImageStore::ExaminationFolder(FShare, id.toInt());
        QDir().mkpath(taken);
        Filled(4, 4, Qt::green).save(taken + QStringLiteral("/Crop.bmp"), "BMP");
    };
    TExame exam;
    exam.MedicoID = 1;
    exam.PacienteID = 1;
    EXPECT_FALSE(store.SaveExamination(exam, PicturesOf(buffer)));
    EXPECT_TRUE(store.LastError().contains(QStringLiteral("já existe"))) << store.LastError().toStdString();
    station.module->Commit();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(exam.ID, -1);
    EXPECT_EQ(QImage(taken + QStringLiteral("/Crop.bmp")).pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(QDir(taken).entryList(QDir::Files), QStringList{QStringLiteral("Crop.bmp")});
    // The next save gets the next id and a folder of its own.
    store.BeforeStep = nullptr;
    EXPECT_TRUE(store.SaveExamination(exam, PicturesOf(buffer))) << store.LastError().toStdString();
    station.module->Commit();
    EXPECT_NE(store.Folder(exam.ID), taken);

    // A share that is not mounted is refused before anything is written, and its path is not made.
    const QString unmounted = QDir(FPlace.path()).filePath(QStringLiteral("mnt/ausente"));
    TExame other;
    other.MedicoID = 1;
    other.PacienteID = 1;
    EXPECT_FALSE(TExaminationStore(*station.module, station.program, unmounted).SaveExamination(other, PicturesOf(buffer)));
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("imagesPath"))) << FDialogs->LastText().toStdString();
    station.module->Commit();
    EXPECT_FALSE(QFile::exists(unmounted));
    EXPECT_EQ(count(), 1);
}

TEST_F(WorkstationsTest, AReaderOnAnotherWorkstationNeverSeesHalfAPicture)
{
    TWorkstation station = Workstation(QStringLiteral("microscopio"), FShare);
    TExaminationStore store(*station.module, station.program, FShare);
    const QColor colours[] = {QColor(250, 0, 0), QColor(0, 0, 250)};
    TExame exam;
    exam.MedicoID = 1;
    exam.PacienteID = 1;
    TBFrameBuffer first;
    ASSERT_TRUE(first.AddFrame(Filled(640, 480, colours[0]), {}, -3.0, {}, {}, 100, 0));
    first.Frame(0).CropImage = Filled(320, 240, colours[0]);
    first.Frame(0).ProcessedImage = Filled(320, 240, colours[0]);
    ASSERT_TRUE(store.SaveExamination(exam, PicturesOf(first)));
    station.module->Commit();
    const QString picture = store.Folder(exam.ID) + QStringLiteral("/Process.bmp");

    // The examination is saved again and again, its pictures changing colour, while another reads them.
    std::atomic<bool> saving{true};
    std::atomic<int> reads{0}, broken{0};
    std::thread reader([&] {
        while (saving) {
            const QImage image(picture);
            const QColor corner = image.isNull() ? QColor() : image.pixelColor(image.width() - 1, image.height() - 1);
            if (image.size() != QSize(320, 240) || (corner != colours[0] && corner != colours[1]))
                ++broken;
            ++reads;
        }
    });
    for (int k = 0; k < 30; ++k) {
        TBFrameBuffer buffer;
        const QColor colour = colours[(k + 1) % 2];
        ASSERT_TRUE(buffer.AddFrame(Filled(640, 480, colour), {}, -3.0, {}, {}, 100, 0));
        buffer.Frame(0).CropImage = Filled(320, 240, colour);
        buffer.Frame(0).ProcessedImage = Filled(320, 240, colour);
        EXPECT_TRUE(store.SaveExamination(exam, PicturesOf(buffer)));
        station.module->Commit();
    }
    saving = false;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken.load(), 0) << "of " << reads.load() << " reads";
}

TEST_F(WorkstationsTest, TheBackupOfTheClinicDatabaseRestoresIntoANewFileWithTheSameRows)
{
    TWorkstation station = Workstation(QStringLiteral("microscopio"), FShare);
    Save(station, QColor(1, 2, 0));
    Save(station, QColor(3, 4, 0));
    const auto dbtool = [&](const QStringList& arguments, const QString& searchPath = {}) {
        QProcess tool;
        if (!searchPath.isNull()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PATH"), searchPath);
            tool.setProcessEnvironment(environment);
        }
        tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/polycyte-dbtool"),
                   arguments + QStringList{QStringLiteral("--ini"), station.settings});
        EXPECT_TRUE(tool.waitForFinished(120000));
        return std::pair{tool.exitCode(), QString::fromUtf8(tool.readAllStandardError())};
    };
    const QString backup = QDir(FDatabase->Folder()).filePath(QStringLiteral("clinica.fbk"));
    const QString restored = QDir(FDatabase->Folder()).filePath(QStringLiteral("Restaurado.FDB"));

    // The backup is taken while another workstation has a change under way: it holds what was committed.
    const auto editing = FDatabase->Connect();
    ExecuteStatement(*editing, QStringLiteral("update EXAME set EXM_OBSERVACAO = 'em edição'"));
    const auto [backedUp, backupLog] = dbtool({QStringLiteral("backup"), FDatabase->Path(), backup});
    ASSERT_EQ(backedUp, 0) << backupLog.toStdString();
    EXPECT_TRUE(backupLog.contains(QStringLiteral("gbak:"))) << "the tool shows gbak's progress";
    EXPECT_EQ(QFile(backup).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    const auto [restoredCode, restoreLog] = dbtool({QStringLiteral("restore"), backup, restored});
    ASSERT_EQ(restoredCode, 0) << restoreLog.toStdString();

    TDataModule1 copy;
    copy.ConnectDatabase(restored, FDatabase->Connection());
    copy.StartTransaction();
    const auto original = FDatabase->Connect();
    for (const char* statement : {"select * from EXAME order by EXM_ID", "select * from PACIENTE order by PAC_ID",
                                  "select * from MEDICO order by MED_ID", "select * from DB_INFO"}) {
        SCOPED_TRACE(statement);
        const QStringList rows = SelectRows(*original, QString::fromLatin1(statement));
        EXPECT_FALSE(rows.isEmpty());
        EXPECT_EQ(SelectRows(copy, QString::fromLatin1(statement)), rows);
    }
    copy.Commit();

    // What the tool refuses, leaving every file as it was.
    const QString emptyFolder = QDir(FPlace.path()).filePath(QStringLiteral("vazia"));
    QDir().mkpath(emptyFolder);
    const QByteArray before = [&] {
        QFile file(backup);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const struct {
        const char* name;
        QStringList arguments;
        QString searchPath;
        const char* said;
    } refused[] = {
        {"restore over the clinic's database", {QStringLiteral("restore"), backup, FDatabase->Path()}, {}, "nunca"},
        {"restore over the restored one", {QStringLiteral("restore"), backup, restored}, {}, "nunca"},
        {"backup of a database that is not there",
         {QStringLiteral("backup"), FDatabase->Folder() + QStringLiteral("/Nenhum.FDB"), backup},
         {},
         "gbak"},
        {"backup without gbak",
         {QStringLiteral("backup"), FDatabase->Path(), backup},
         emptyFolder,
         "firebird3.0-utils"},
        {"restore without gbak",
         {QStringLiteral("restore"), backup, FDatabase->Folder() + QStringLiteral("/Outro.FDB")},
         emptyFolder,
         "firebird3.0-utils"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const auto [code, log] = dbtool(r.arguments, r.searchPath);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(log.contains(QString::fromUtf8(r.said))) << log.toStdString();
    }
    EXPECT_FALSE(QFile::exists(FDatabase->Folder() + QStringLiteral("/Outro.FDB")));
    QFile after(backup);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before) << "a failed backup leaves the earlier one";
    EXPECT_EQ(QDir(FDatabase->Folder()).entryList({QStringLiteral("*.parcial")}, QDir::Files), QStringList());
}
