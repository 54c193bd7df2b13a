// polycyte-camera-preview run as a program from a folder of its own, beside a settings file of the test's.
#include "FactorySettings.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct TPreviewRun {
    bool finished = false;
    int exitCode = -1;
    QString err;
};

// Copies the program into a new folder (it reads polycyte.ini beside itself), writes the factory settings
// with the given lines replaced, and takes a snapshot; the wait is bounded, so a modal box fails the test.
TPreviewRun RunPreview(const QTemporaryDir& folder, const QList<std::pair<QString, QString>>& lines,
                       bool screenless = false)
{
    QString text = FactorySettingsText(u'.');
    for (const auto& [key, line] : lines)
        text.replace(QRegularExpression(QStringLiteral("\\n%1=[^\\n]*").arg(key)),
                     line.isEmpty() ? QString() : QLatin1Char('\n') + line);
    QFile settings(folder.filePath(QStringLiteral("polycyte.ini")));
    EXPECT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(text.toUtf8());
    settings.close();
    const QString program = folder.filePath(QStringLiteral("polycyte-camera-preview"));
    if (!QFile::exists(program)) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(POLYCYTE_CAMERA_PREVIEW), program));
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A machine without a screen, where nobody chose a platform.
    if (screenless)
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--snapshot"), folder.filePath(QStringLiteral("snapshot.png"))});
    TPreviewRun run;
    run.finished = process.waitForFinished(30000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(CameraPreviewCli, ABadChannelStopsByNameAndAMissingCameraIsReportedBesideTheSnapshot)
{
    const struct {
        const char* what;
        QList<std::pair<QString, QString>> lines;
        int exitCode;
        const char* message;
        bool snapshot;
    } cases[] = {
        {"main channel not a number",
         {{"mainCamChannel", "mainCamChannel=abc"}},
         1,
         "[CAMERA] mainCamChannel = \"abc\" não é um número inteiro",
         false},
        {"main channel missing", {{"mainCamChannel", ""}}, 1, "falta a chave [CAMERA] mainCamChannel", false},
        {"auxiliary channel with a decimal mark",
         {{"auxCamChannel", "auxCamChannel=1.5"}},
         1,
         "[CAMERA] auxCamChannel = \"1.5\" não é um número inteiro",
         false},
        {"auxiliary channel empty", {{"auxCamChannel", "auxCamChannel="}}, 1, "[CAMERA] auxCamChannel = \"\"", false},
        {"cameras that are not there",
         {{"source", "source=device"}, {"mainCamChannel", "mainCamChannel=97"}, {"auxCamChannel", "auxCamChannel=98"}},
         0,
         "/dev/video97",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const TPreviewRun run = RunPreview(folder, c.lines);
        ASSERT_TRUE(run.finished) << "the program did not finish: a message box waits for an answer";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_EQ(QFile::exists(folder.filePath(QStringLiteral("snapshot.png"))), c.snapshot);
    }
}

// The README's promise: the snapshot is taken on a machine without a screen, with no platform chosen.
TEST(CameraPreviewCli, HardeningTwoASnapshotIsTakenWithoutAScreen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TPreviewRun run = RunPreview(folder, {}, true);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("snapshot.png")))) << run.err.toStdString();
}

// A machine without Qt's Portuguese texts (a qt.conf beside the program sends Qt to look for them in a folder that
// is not there): the program works all the same, in English for Qt's own buttons, and says so in one line.
TEST(Translation, AProgramWithoutQtsTranslationsStillStartsAndSaysWhyOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("sem-traducoes"));
    QFile conf(folder.filePath(QStringLiteral("qt.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(
        QStringLiteral("[Paths]\nPrefix=%1\nPlugins=%2\nTranslations=%3\n")
            .arg(QLibraryInfo::path(QLibraryInfo::PrefixPath), QLibraryInfo::path(QLibraryInfo::PluginsPath), missing)
            .toUtf8());
    conf.close();
    const TPreviewRun run = RunPreview(folder, {});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("snapshot.png")))) << run.err.toStdString();
    const QStringList said = run.err.split(QLatin1Char('\n')).filter(QStringLiteral("qt6-translations-l10n"));
    ASSERT_EQ(said.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(said.first().startsWith(QStringLiteral("polycyte-camera-preview: "))) << run.err.toStdString();
    EXPECT_TRUE(said.first().contains(missing)) << run.err.toStdString();

    // With the translations where Qt keeps them, nothing is said.
    QFile::remove(folder.filePath(QStringLiteral("qt.conf")));
    const TPreviewRun normal = RunPreview(folder, {});
    ASSERT_TRUE(normal.finished);
    EXPECT_EQ(normal.exitCode, 0) << normal.err.toStdString();
    EXPECT_FALSE(normal.err.contains(QStringLiteral("qt6-translations-l10n"))) << normal.err.toStdString();
}

} // namespace
