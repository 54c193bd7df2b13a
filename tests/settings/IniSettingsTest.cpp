/*
 * Exercises TBIniSettings on real files in a temporary folder: loading each key under either
 * decimal mark, refusing values that do not convert or cannot be used by naming section, key and
 * text, and writing values back without disturbing the rest of the file. The fixture holds the
 * factory settings text in FText, which Set and SetIn edit line by line and Write puts on disk;
 * LoadError or direct construction then loads it. Loops call SetUp again so each case starts from
 * the factory text. Each load changes the process-wide decimal separator, so
 * TDecimalSeparatorScope members and locals restore it. Later groups cover the [PACS] and
 * [WORKLIST] sections and the factory file written with either mark.
 */
#include "FactorySettings.h"
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A complete settings file in a temporary folder; each test changes the lines it is about.
class IniSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written with "." as the files of the first installations were; the factory's own "," has tests of its own.
        FText = FactorySettingsText(u'.');
        // FPath points at a file inside the temporary folder; nothing exists there until Write, so
        // each test decides when the file appears.
        FPath = FFolder.path() + QStringLiteral("/polycyte.ini");
    }
    // Replaces the whole line of a key (or removes it when line is empty) and writes the file.
    void Set(const QString& key, const QString& line)
    {
        // The key must start the text or follow a newline, so a key that merely ends with the same
        // letters is not hit; the captured newline is put back before the new line, and for an
        // empty line the whole match goes, dropping the line. QString::replace changes every
        // match, which is why keys repeated across sections need SetIn.
        const QRegularExpression pattern(QStringLiteral("(^|\\n)%1=[^\\n]*").arg(key));
        ASSERT_TRUE(FText.contains(pattern)) << key.toStdString();
        FText.replace(pattern, line.isEmpty() ? QString() : QStringLiteral("\\1") + line);
    }
    // Set for a key of one section only (several sections share key names such as port).
    void SetIn(const QString& section, const QString& key, const QString& line)
    {
        // From the section header, the lazy run of non-bracket text stops at the first line of
        // that key before the next header; the header and the lines before the key are kept, and
        // the key's line with its newline is replaced or dropped, so the key's line must end in a
        // newline to match.
        const QRegularExpression pattern(QStringLiteral("(\\[%1\\][^\\[]*?\\n)%2=[^\\n]*\\n").arg(section, key));
        ASSERT_TRUE(FText.contains(pattern)) << section.toStdString() << " " << key.toStdString();
        FText.replace(pattern, QStringLiteral("\\1") + (line.isEmpty() ? QString() : line + QLatin1Char('\n')));
    }
    // Opening for writing truncates the file, so each Write replaces it wholly with FText in
    // UTF-8.
    void Write()
    {
        QFile file(FPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(FText.toUtf8());
    }
    QString FileText() const
    {
        QFile file(FPath);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    // The message of the error that loading the file raises.
    QString LoadError()
    {
        Write();
        try {
            // The object goes at once; only whether the constructor throws matters, and an empty
            // result means the file loaded.
            TBIniSettings settings(FPath);
        } catch (const EPolycyteError& error) {
            return error.Message();
        }
        return QString();
    }

    TDecimalSeparatorScope FSeparator; // loading settings sets the process's separator
    QTemporaryDir FFolder;
    QString FPath;
    QString FText;
};

// Either mark becomes the current separator, but only the first one in the text: under "." the
// text "1,2,3" becomes "1.2,3".
TEST(NormalizeDecimalTest, EitherMarkReadsUnderTheCurrentSeparator)
{
    struct TCase {
        char separator;
        const char* in;
        const char* out;
    };
    const TCase cases[] = {
        {'.', "0,35", "0.35"}, {'.', "0.35", "0.35"}, {'.', "1,2,3", "1.2,3"}, {'.', "12", "12"},
        {',', "0.35", "0,35"}, {',', "0,35", "0,35"}, {',', "1.2.3", "1,2.3"},
    };
    // Restores the process separator after the loop, since each case sets it.
    TDecimalSeparatorScope separator;
    for (const TCase& c : cases) {
        NumberFormat::SetDecimalSeparator(QLatin1Char(c.separator));
        EXPECT_EQ(TBIniSettings::NormalizeDecimal(QLatin1String(c.in)), QLatin1String(c.out))
            << c.separator << " " << c.in;
    }
}

TEST_F(IniSettingsTest, LoadsEveryValueAndSetsTheProcessSeparator)
{
    // With "," as the file's mark, an average written with "." is still read as 112.5, whereas the
    // two metrics below must already use ",".
    Set(QStringLiteral("decimalSeparator"), QStringLiteral("decimalSeparator=,"));
    Set(QStringLiteral("average"), QStringLiteral("average=112.5")); // other mark: normalised
    Set(QStringLiteral("pixelToMM"), QStringLiteral("pixelToMM=0,001400"));
    Set(QStringLiteral("pixelToPaq"), QStringLiteral("pixelToPaq=2,5"));
    Set(QStringLiteral("TYPE"), QStringLiteral("TYPE=AUTO"));
    Write();

    const TBIniSettings settings(FPath);
    // Loading set the process separator to the file's mark.
    EXPECT_EQ(NumberFormat::DecimalSeparator(), QLatin1Char(','));
    EXPECT_EQ(settings.GetDecimalSeparator(), QStringLiteral(","));
    EXPECT_DOUBLE_EQ(settings.GetNCAverage(), 112.5);
    // Values not touched above come from the factory text.
    EXPECT_DOUBLE_EQ(settings.GetNCStdDev(), 30.0);
    EXPECT_DOUBLE_EQ(settings.GetTolerance(), 0.2);
    EXPECT_EQ(settings.GetMaxFrames(), 300);
    EXPECT_EQ(settings.GetFIRLen(), 15);
    EXPECT_DOUBLE_EQ(settings.GetPerc(), 0.2);
    EXPECT_DOUBLE_EQ(settings.GetPixelToMM(), 0.0014);
    EXPECT_DOUBLE_EQ(settings.GetPixelToPaq(), 2.5);
    EXPECT_EQ(settings.GetCaptureType(), QStringLiteral("AUTO"));
    EXPECT_EQ(settings.GetGain(), QStringLiteral("AUTO"));
    EXPECT_EQ(settings.GetMainCamChannel(), 0);
    EXPECT_EQ(settings.GetAuxCamChannel(), 1);
}

TEST_F(IniSettingsTest, AValueThatDoesNotConvertNamesSectionKeyAndText)
{
    struct TCase {
        const char* key;
        const char* line;
        const char* expected;
    };
    // Each message names section, key and the quoted text: a fraction and 70000 for maxFrames, a
    // removed key, a word in place of a number, and a metric written with the other mark.
    const TCase cases[] = {
        {"maxFrames", "maxFrames=1.5", "[CAPTURE] maxFrames = \"1.5\""},
        {"maxFrames", "maxFrames=70000", "[CAPTURE] maxFrames = \"70000\""},
        {"average", "", "falta a chave [AUTOCAPTURE] average"}, // removed: said to be missing
        {"perc", "perc=muito", "[IMAGEPROCESSING] perc = \"muito\""},
        // The two metrics are not normalised: with a "." separator a comma does not read.
        {"pixelToMM", "pixelToMM=0,001400", "[METRICS] pixelToMM = \"0,001400\""},
    };
    for (const TCase& c : cases) {
        // Set edits FText in place, so every case starts again from the factory text.
        SetUp();
        Set(QLatin1String(c.key), QLatin1String(c.line));
        EXPECT_TRUE(LoadError().contains(QLatin1String(c.expected))) << c.key << ": " << LoadError().toStdString();
        // The message also names the file the value came from.
        EXPECT_TRUE(LoadError().contains(FPath));
    }
}

TEST_F(IniSettingsTest, FitAndFinishTheOutlineLookIsReadWithAFactoryDefault)
{
    Write();
    // The factory file gives grey 64,64,64 and a width of 1.
    EXPECT_EQ(TBIniSettings(FPath).GetOutlineColour(), (std::array<int, 3>{64, 64, 64}));
    EXPECT_EQ(TBIniSettings(FPath).GetOutlineWidth(), 1);
    // Spaces around the components are allowed.
    Set(QStringLiteral("outlineColor"), QStringLiteral("outlineColor= 255, 200,0"));
    Set(QStringLiteral("outlineWidth"), QStringLiteral("outlineWidth=3"));
    Write();
    EXPECT_EQ(TBIniSettings(FPath).GetOutlineColour(), (std::array<int, 3>{255, 200, 0}));
    EXPECT_EQ(TBIniSettings(FPath).GetOutlineWidth(), 3);

    // A file written before the keys existed keeps today's look.
    SetUp();
    // Removing both lines stands for a file written before the keys existed; it loads with the
    // same defaults instead of being refused.
    Set(QStringLiteral("outlineColor"), QString());
    Set(QStringLiteral("outlineWidth"), QString());
    Write();
    EXPECT_EQ(TBIniSettings(FPath).GetOutlineColour(), (std::array<int, 3>{64, 64, 64}));
    EXPECT_EQ(TBIniSettings(FPath).GetOutlineWidth(), 1);

    // A value that is there but unusable is refused by name.
    for (const auto& [key, line] :
         {std::pair{"outlineColor", "outlineColor=64,64"}, std::pair{"outlineColor", "outlineColor=0,0,256"},
          std::pair{"outlineColor", "outlineColor=verde"}, std::pair{"outlineWidth", "outlineWidth=0"},
          std::pair{"outlineWidth", "outlineWidth=6"}}) {
        // Two components, a component of 256, a word, and widths of 0 and 6 are each refused with
        // a message naming [IMAGEPROCESSING] and the key, while the width 3 above loaded.
        SetUp();
        Set(QLatin1String(key), QLatin1String(line));
        const QString error = LoadError();
        EXPECT_TRUE(error.contains(QStringLiteral("[IMAGEPROCESSING] ") + QLatin1String(key)))
            << line << ": " << error.toStdString();
    }
}

TEST_F(IniSettingsTest, AMissingOrUnusableSeparatorStopsWithItsKey)
{
    // Left alone, the "e" of the "error" that a missing key reads would become the decimal mark.
    for (const char* line : {"", "decimalSeparator=", "decimalSeparator=e", "decimalSeparator=5"}) {
        // A missing line, an empty value, a letter and a digit are all refused by name.
        SetUp();
        Set(QStringLiteral("decimalSeparator"), QLatin1String(line));
        EXPECT_TRUE(LoadError().contains(QStringLiteral("[SYSTEM] decimalSeparator"))) << line;
    }
}

TEST_F(IniSettingsTest, AMissingFileReadsErrorEverywhere)
{
    // Without the file ReadValue gives a fixed text per type: "error" for Str, "1" for Int and
    // "True" for Bool, whatever the section and key.
    EXPECT_EQ(TBIniSettings::ReadValue(FPath, QStringLiteral("Str"), QStringLiteral("VIDEO"), QStringLiteral("Gain")),
              QStringLiteral("error"));
    EXPECT_EQ(TBIniSettings::ReadValue(FPath, QStringLiteral("Int"), QStringLiteral("VIDEO"), QStringLiteral("Gain")),
              QStringLiteral("1"));
    EXPECT_EQ(TBIniSettings::ReadValue(FPath, QStringLiteral("Bool"), QStringLiteral("VIDEO"), QStringLiteral("Gain")),
              QStringLiteral("True"));
    // Loading the missing file must throw, and its message names decimalSeparator.
    try {
        TBIniSettings settings(FPath);
        FAIL() << "a missing file loaded";
    } catch (const EPolycyteError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("decimalSeparator")));
    }
}

TEST_F(IniSettingsTest, CachedValuesChangeOnlyThroughTheirSetters)
{
    Set(QStringLiteral("decimalSeparator"), QStringLiteral("decimalSeparator=,"));
    Set(QStringLiteral("pixelToMM"), QStringLiteral("pixelToMM=0,001400"));
    Set(QStringLiteral("pixelToPaq"), QStringLiteral("pixelToPaq=2,5"));
    Write();
    // The file uses ",", so the values written back below use it too.
    TBIniSettings settings(FPath);

    // The average is written with two decimals and the file's mark, and the cached value takes the
    // rounded number: 112.456 becomes "112,46" and reads back as 112.46.
    settings.SetNCAverage(112.456);
    EXPECT_TRUE(FileText().contains(QStringLiteral("\naverage=112,46\n")));
    EXPECT_DOUBLE_EQ(settings.GetNCAverage(), 112.46);

    settings.SetNCStdDev(12.5);
    // The variance follows as the standard deviation squared: 12.5 times 12.5 is 156.25.
    EXPECT_DOUBLE_EQ(settings.GetNCVariance(), 156.25);

    settings.SetMaxFrames(120);
    EXPECT_EQ(settings.GetMaxFrames(), 120);

    // A new calibration reaches the file but measurements keep the value loaded at start-up.
    settings.SetPixelToMM(0.0015);
    EXPECT_TRUE(FileText().contains(QStringLiteral("\npixelToMM=0,001500\n")));
    EXPECT_DOUBLE_EQ(settings.GetPixelToMM(), 0.0014);

    // Values edited by hand are read again at their next use, or at the next start for cached ones.
    Set(QStringLiteral("Brightness"), QStringLiteral("Brightness=77"));
    Set(QStringLiteral("tolerance"), QStringLiteral("tolerance=0,9"));
    Write();
    // Brightness is not cached and reads the hand-edited 77, while tolerance keeps the 0.2 loaded
    // at construction.
    EXPECT_EQ(settings.GetBrightness(), 77);
    EXPECT_DOUBLE_EQ(settings.GetTolerance(), 0.2);
}

TEST_F(IniSettingsTest, AWriteKeepsTheOtherKeysAndComments)
{
    // A comment line above the first section must survive the writes.
    FText.prepend(QStringLiteral("; ajustado pelo técnico em 2026\n"));
    Write();
    TBIniSettings settings(FPath);
    const QString before = FileText();

    settings.SetClinicName(QStringLiteral("Clínica São João"));
    settings.SetGain(QStringLiteral("AUTO"));

    const QString after = FileText();
    EXPECT_TRUE(after.contains(QStringLiteral("; ajustado pelo técnico em 2026")));
    // The factory file's own comments are kept as well.
    EXPECT_TRUE(after.contains(QStringLiteral("; Firebird server that holds the database")));
    EXPECT_EQ(settings.GetClinicName(), QStringLiteral("Clínica São João"));
    // Blank lines may move; every other line stays as it was, in its place.
    const auto lines = [](QString text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); };
    // Undoing the new name in the text must give back exactly the lines from before, which shows
    // only the NAME line changed and that the factory NAME is empty.
    EXPECT_EQ(lines(QString(after).replace(QStringLiteral("NAME=Clínica São João"), QStringLiteral("NAME="))),
              lines(before));
}

// A save lays nothing out anew: an unchanged value leaves the file's bytes as they were, a second save of the
// same value changes nothing more than the first, and a new value changes its line alone, whatever the file's
// comments, blank lines, line ends and sections.
TEST_F(IniSettingsTest, SettingsSavingTwiceGivesTheSameBytesAndTouchesOnlyItsLine)
{
    // The factory text has an empty NAME, hence the empty name given for it below.
    const QByteArray factory = FactorySettingsText(u'.').toUtf8();
    // Each file stresses a layout a save must not disturb: spaces around "=" with blank lines and
    // comments, Windows line ends, no final newline, and a UTF-8 byte-order mark with lower-case
    // section and key names.
    const struct {
        const char* what;
        QByteArray text;
        const char* name; // the value of [CLINIC_DATA] NAME in it
    } files[] = {
        {"the factory file", factory, ""},
        {"a tidy file of the technician",
         "; feito à mão\n\n\n[CLINIC_DATA]\n; nome\nNAME = Clínica\n\n\n"
         "[VIDEO]\nGain=AUTO\n; fim\n",
         "Clínica"},
        {"line ends of Windows", "[CLINIC_DATA]\r\nNAME=Clínica\r\n\r\n[VIDEO]\r\nGain=AUTO\r\n", "Clínica"},
        {"no line end at the end", "[VIDEO]\nGain=AUTO\n[CLINIC_DATA]\nNAME=Clínica", "Clínica"},
        {"a signature and lower-case names", "\xEF\xBB\xBF[clinic_data]\nname=Clínica\n[video]\ngain=AUTO\n",
         "Clínica"},
    };
    for (const auto& f : files) {
        // One path for all cases, truncated and rewritten each time.
        const QString path = FFolder.filePath(QStringLiteral("ida.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(f.text);
        file.close();
        const auto bytes = [&] {
            QFile read(path);
            return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
        };
        const auto write = [&](const QString& value) {
            TBIniSettings::WriteValue(path, QStringLiteral("Str"), false, value, QStringLiteral("NAME"),
                                      QStringLiteral("CLINIC_DATA"));
        };
        // Writing the value already there must leave every byte as it was.
        write(QString::fromUtf8(f.name));
        EXPECT_EQ(bytes(), f.text) << f.what;
        write(QStringLiteral("Clínica São João"));
        const QByteArray once = bytes();
        write(QStringLiteral("Clínica São João"));
        // A second save of the same new value must not change the bytes again.
        EXPECT_EQ(bytes(), once) << f.what;
        EXPECT_EQ(TBIniSettings::ReadValue(path, QStringLiteral("Str"), QStringLiteral("CLINIC_DATA"),
                                           QStringLiteral("NAME")),
                  QStringLiteral("Clínica São João"))
            << f.what;
        // Back to the old value, the file is the one it was.
        write(QString::fromUtf8(f.name));
        // Writing the old value back must restore the original bytes, so the spacing around "=",
        // the line end and the case of the names on the edited line are kept.
        EXPECT_EQ(bytes(), f.text) << f.what;
    }
}

// A key or a section the file lacks is added once, beside its own, and a second save adds nothing.
TEST_F(IniSettingsTest, SettingsAMissingKeyOrSectionIsAddedOnce)
{
    const QString path = FFolder.filePath(QStringLiteral("falta.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // [VIDEO] ends with a blank line and a comment that belongs to the next section.
    file.write("; comentário\n[VIDEO]\nGain=AUTO\n\n; a seção seguinte\n[CLINIC_DATA]\nNAME=x\n");
    file.close();
    const auto write = [&](const char* section, const char* key, const char* value) {
        TBIniSettings::WriteValue(path, QStringLiteral("Str"), false, QString::fromUtf8(value), QLatin1String(key),
                                  QLatin1String(section));
    };
    // Two rounds: the second must find both keys present and change nothing.
    for (int round = 0; round < 2; ++round) {
        write("VIDEO", "Contrast", "128");
        write("SECURITY", "idleMinutes", "5");
    }
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    // Contrast goes right after the last key of [VIDEO], before the blank line and comment; the
    // missing [SECURITY] is appended at the end after one blank line.
    EXPECT_EQ(read.readAll(), QByteArray("; comentário\n[VIDEO]\nGain=AUTO\nContrast=128\n\n; a seção seguinte\n"
                                         "[CLINIC_DATA]\nNAME=x\n\n[SECURITY]\nidleMinutes=5\n"));
}

TEST_F(IniSettingsTest, AFailedWriteIsReportedAndKeepsTheCachedValue)
{
    // Once the settings are loaded their folder becomes a plain file: nobody, not even root, can write there.
    const QString folder = FFolder.filePath(QStringLiteral("settings"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The file is moved into a subfolder, so that folder can be swapped for a plain file after
    // loading.
    FPath = folder + QStringLiteral("/polycyte.ini");
    Write();
    TBIniSettings settings(FPath);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A plain file now stands where the folder was, so no file can be created inside it.
    ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));

    try {
        // The write must throw, naming the file, rather than be lost without a word.
        settings.SetNCAverage(50);
        FAIL() << "a write into a file's place was reported as done";
    } catch (const EPolycyteError& error) {
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("Não foi possível gravar o arquivo de configuração \"%1\"").arg(FPath)))
            << error.what();
    }
    // The failed setter left the cached average at the factory 112.
    EXPECT_DOUBLE_EQ(settings.GetNCAverage(), 112.0);
}

TEST_F(IniSettingsTest, ANewFileIsReadableByItsOwnerOnly)
{
    const QString fresh = FFolder.path() + QStringLiteral("/new.ini");
    // Creates the file, which does not exist yet, holding a single [DATABASE] password.
    TBIniSettings::WriteValue(fresh, QStringLiteral("Str"), false, QStringLiteral("segredo"),
                              QStringLiteral("password"), QStringLiteral("DATABASE"));
    // Masking out the owner's and user's read and write bits must leave nothing, so group and
    // others get no access.
    EXPECT_EQ(QFile::permissions(fresh) &
                  ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    // Only the password is there: the connection names the first key that is missing.
    try {
        // The connection needs more keys than the password, and the error names [DATABASE] host.
        TBIniSettings::ReadDatabaseConnection(fresh);
        FAIL() << "an incomplete connection was accepted";
    } catch (const EPolycyteError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("[DATABASE] host")));
    }
}

} // namespace

namespace {

// The message GetPacs raises for the file as it stands, or an empty text.
QString PacsError(const QString& path)
{
    try {
        // A temporary per call, so each call reads the file as it stands.
        TBIniSettings(path).GetPacs();
    } catch (const EPolycyteError& error) {
        return error.Message();
    }
    return {};
}

TEST_F(IniSettingsTest, ThePacsSectionReadsItsFactoryValuesAndRefusesWhatCannotReachAnArchive)
{
    Write();
    const TPacsSettings factory = TBIniSettings(FPath).GetPacs();
    // Factory [PACS]: empty host, port 104, AE titles PACS and POLYCYTE, a 30-second timeout and
    // no UID root.
    EXPECT_EQ(factory.host, QString());
    EXPECT_EQ(factory.port, 104);
    EXPECT_EQ(factory.calledAE, QStringLiteral("PACS"));
    EXPECT_EQ(factory.callingAE, QStringLiteral("POLYCYTE"));
    EXPECT_EQ(factory.timeout, 30);
    EXPECT_EQ(factory.uidRoot, QString());

    // Set rewrites every line of a key, so these cases also touch the [WORKLIST] lines of the same
    // names, but only GetPacs is read. Refused are ports 0 and 65536, a zero timeout, AE titles
    // empty, of 17 characters, with a backslash or not ASCII, and UID roots with a leading-zero
    // component, a trailing dot or too long.
    const struct {
        const char* key;
        const char* line;
        bool refused;
    } cases[] = {
        {"port", "port=0", true},
        {"port", "port=65536", true},
        {"port", "port=abc", true},
        {"port", "", false}, // a file written before the section existed takes the factory value
        {"timeout", "timeout=0", true},
        {"timeout", "timeout=3600", false},
        {"calledAE", "calledAE=", true},
        {"calledAE", "calledAE=ARQUIVO_CENTRAL_17", true}, // 17 characters
        {"calledAE", "calledAE=AB\\CD", true},
        {"calledAE", "calledAE=ARQUIVÃO", true},
        {"callingAE", "callingAE=OFTALMO_2", false},
        {"uidRoot", "uidRoot=1.2.826.0.1.3680043.9", false},
        {"uidRoot", "uidRoot=1.02.3", true},
        {"uidRoot", "uidRoot=1.2.", true},
        {"uidRoot", "uidRoot=1.2.826.0.1.3680043.9.12345678", true}, // no room left for the generated part
    };
    for (const auto& c : cases) {
        SetUp();
        Set(QLatin1String(c.key), QString::fromUtf8(c.line));
        Write();
        const QString error = PacsError(FPath);
        // A removed or valid line must load; a refusal must name [PACS] and its key.
        EXPECT_EQ(!error.isEmpty(), c.refused) << c.line << ": " << error.toStdString();
        if (c.refused) {
            EXPECT_TRUE(error.contains(QStringLiteral("[PACS] %1").arg(QLatin1String(c.key)))) << error.toStdString();
        }
    }
}

TEST_F(IniSettingsTest, SetPacsWritesTheSectionOrNothingAtAll)
{
    Write();
    TBIniSettings settings(FPath);
    TPacsSettings pacs;
    pacs.host = QStringLiteral("pacs.hospital.local");
    pacs.port = 11112;
    pacs.calledAE = QStringLiteral("ARQUIVO");
    pacs.uidRoot = QStringLiteral("1.2.826.0.1.3680043.9");
    // A valid section round-trips through SetPacs and GetPacs.
    settings.SetPacs(pacs);
    const TPacsSettings read = settings.GetPacs();
    EXPECT_EQ(read.host, pacs.host);
    EXPECT_EQ(read.port, 11112);
    EXPECT_EQ(read.calledAE, QStringLiteral("ARQUIVO"));
    EXPECT_EQ(read.uidRoot, pacs.uidRoot);

    const QString before = FileText();
    // A host with line breaks would add a [DATABASE] line if written; first with a bad port, then
    // with a valid one, each call must throw and leave the file byte for byte as before.
    TPacsSettings broken = pacs;
    broken.host = QStringLiteral("outro.host\n[DATABASE]\npassword=x");
    broken.port = 99999; // refused before anything is written
    EXPECT_THROW(settings.SetPacs(broken), EPolycyteError);
    broken.port = 104;
    EXPECT_THROW(settings.SetPacs(broken), EPolycyteError);
    EXPECT_EQ(FileText(), before);
}

// The message GetWorklist raises for the file as it stands, or an empty text.
QString WorklistError(const QString& path)
{
    try {
        TBIniSettings(path).GetWorklist();
    } catch (const EPolycyteError& error) {
        return error.Message();
    }
    return {};
}

TEST_F(IniSettingsTest, WorklistSectionReadsItsFactoryValuesAndRefusesWhatCannotReachAWorklist)
{
    Write();
    const TWorklistSettings factory = TBIniSettings(FPath).GetWorklist();
    EXPECT_EQ(factory.host, QString());
    EXPECT_EQ(factory.port, 104);
    EXPECT_EQ(factory.calledAE, QStringLiteral("WORKLIST"));
    EXPECT_EQ(factory.callingAE, QStringLiteral("POLYCYTE"));
    EXPECT_EQ(factory.timeout, 30);
    EXPECT_EQ(factory.modality, QStringLiteral("OP"));
    EXPECT_EQ(factory.stationAE, QString());
    // With stationAE empty, Station falls back to the calling AE title.
    EXPECT_EQ(factory.Station(), QStringLiteral("POLYCYTE")) << "no station of its own: the calling AE title";

    // SetIn edits only [WORKLIST], since [PACS] has the same key names. A timeout of 3601 is
    // refused and 1 accepted; a modality with letters, a digit, underscore and space is accepted,
    // but not in lower case, empty, of 18 characters, accented or with a hyphen; stationAE is
    // refused with a backslash, accented letters or 20 characters.
    const struct {
        const char* key;
        const char* line;
        bool refused;
    } cases[] = {
        {"port", "port=0", true},
        {"port", "port=70000", true},
        {"port", "", false}, // a file written before the section existed takes the factory value
        {"timeout", "timeout=3601", true},
        {"timeout", "timeout=1", false},
        {"calledAE", "calledAE=", true},
        {"calledAE", "calledAE=AGENDA_CENTRAL_17", true}, // 17 characters
        {"callingAE", "callingAE=POSTO\\2", true},
        {"callingAE", "callingAE=OFTALMO_2", false},
        {"modality", "modality=OP", false},
        {"modality", "modality=OPT_2 X", false},
        {"modality", "modality=op", true},                 // a code is upper case
        {"modality", "modality=", true},                   // the query would match any modality
        {"modality", "modality=OFTALMOLOGIA_GERAL", true}, // 18 characters
        {"modality", "modality=ÓP", true},
        {"modality", "modality=O-P", true},
        {"stationAE", "stationAE=SALA_3", false},
        {"stationAE", "stationAE=SALA\\3", true},
        {"stationAE", "stationAE=ESTAÇÃO", true},
        {"stationAE", "stationAE=SALA_DE_EXAMES_ESQ", true}, // 20 characters
    };
    for (const auto& c : cases) {
        SetUp();
        SetIn(QStringLiteral("WORKLIST"), QLatin1String(c.key), QString::fromUtf8(c.line));
        Write();
        const QString error = WorklistError(FPath);
        EXPECT_EQ(!error.isEmpty(), c.refused) << c.line << ": " << error.toStdString();
        if (c.refused) {
            EXPECT_TRUE(error.contains(QStringLiteral("[WORKLIST] %1").arg(QLatin1String(c.key))))
                << error.toStdString();
        }
        // Every case leaves [PACS] loading, showing the edit stayed inside [WORKLIST].
        EXPECT_EQ(PacsError(FPath), QString()) << "[PACS] is a section of its own: " << c.line;
    }

    // A station of its own is asked for instead of the calling AE title.
    SetUp();
    SetIn(QStringLiteral("WORKLIST"), QStringLiteral("stationAE"), QStringLiteral("stationAE=SALA_3"));
    Write();
    // With stationAE set, Station returns it instead of the calling AE title.
    EXPECT_EQ(TBIniSettings(FPath).GetWorklist().Station(), QStringLiteral("SALA_3"));
}

TEST_F(IniSettingsTest, WorklistSectionOfAnOlderFileReadsAsNoWorklist)
{
    // Cuts from the [WORKLIST] header up to [SECURITY], which the factory text places after it,
    // leaving a file without the section.
    const qsizetype start = FText.indexOf(QStringLiteral("[WORKLIST]"));
    ASSERT_GE(start, 0);
    FText.remove(start, FText.indexOf(QStringLiteral("[SECURITY]")) - start);
    Write();
    // A missing section loads with factory values and an empty host, which means no worklist is
    // configured.
    const TWorklistSettings read = TBIniSettings(FPath).GetWorklist();
    EXPECT_TRUE(read.host.isEmpty());
    EXPECT_EQ(read.modality, QStringLiteral("OP"));
    EXPECT_EQ(read.calledAE, QStringLiteral("WORKLIST"));
}

TEST_F(IniSettingsTest, WorklistSetWritesTheSectionOrNothingAtAll)
{
    Write();
    TBIniSettings settings(FPath);
    const TPacsSettings pacsBefore = settings.GetPacs();
    TWorklistSettings worklist;
    // Surrounding spaces in the host are trimmed: it reads back without them.
    worklist.host = QStringLiteral(" agenda.hospital.local ");
    worklist.port = 11112;
    worklist.calledAE = QStringLiteral("AGENDA");
    worklist.callingAE = QStringLiteral("OFTALMO_1");
    worklist.timeout = 5;
    worklist.modality = QStringLiteral("OPT");
    worklist.stationAE = QStringLiteral("SALA_3");
    settings.SetWorklist(worklist);
    const TWorklistSettings read = settings.GetWorklist();
    EXPECT_EQ(read.host, QStringLiteral("agenda.hospital.local"));
    EXPECT_EQ(read.port, 11112);
    EXPECT_EQ(read.calledAE, QStringLiteral("AGENDA"));
    EXPECT_EQ(read.callingAE, QStringLiteral("OFTALMO_1"));
    EXPECT_EQ(read.timeout, 5);
    EXPECT_EQ(read.modality, QStringLiteral("OPT"));
    EXPECT_EQ(read.stationAE, QStringLiteral("SALA_3"));
    // [PACS] has the same key names but keeps its own values after the write.
    const TPacsSettings pacsAfter = settings.GetPacs();
    EXPECT_EQ(pacsAfter.host, pacsBefore.host) << "the archive's section shares the key names, not the values";
    EXPECT_EQ(pacsAfter.port, pacsBefore.port);
    EXPECT_EQ(pacsAfter.calledAE, pacsBefore.calledAE);

    const QString before = FileText();
    // Each refusal spoils one field of the valid settings; SetWorklist must throw without writing,
    // leaving the file unchanged.
    const struct {
        const char* what;
        void (*spoil)(TWorklistSettings&);
    } refusals[] = {
        {"a line break in the host",
         [](TWorklistSettings& w) { w.host = QStringLiteral("x\n[DATABASE]\npassword=x"); }},
        {"a lower-case modality", [](TWorklistSettings& w) { w.modality = QStringLiteral("op"); }},
        {"a station with a backslash", [](TWorklistSettings& w) { w.stationAE = QStringLiteral("SALA\\3"); }},
        {"a timeout of zero", [](TWorklistSettings& w) { w.timeout = 0; }},
    };
    for (const auto& r : refusals) {
        TWorklistSettings broken = worklist;
        r.spoil(broken);
        EXPECT_THROW(settings.SetWorklist(broken), EPolycyteError) << r.what;
        EXPECT_EQ(FileText(), before) << r.what;
    }
}

} // namespace

namespace {

// The file as shipped writes its numbers with ","; a file of the first installations, written with ".", reads the
// same values and sets its own mark for the process.
TEST(FactorySettingsFile, ReadsTheSameValuesWithEitherDecimalMark)
{
    // Without an argument the factory text uses ",".
    const QString shipped = FactorySettingsText();
    EXPECT_TRUE(shipped.contains(QStringLiteral("\ndecimalSeparator=,\n")));
    // No line may hold a number with "." as its mark: a key, "=", digits, "." and digits alone on
    // a line.
    EXPECT_FALSE(shipped.contains(QRegularExpression(QStringLiteral("\\n[A-Za-z]+=[0-9]+\\.[0-9]+\\n"))))
        << "a number of the factory file written with \".\"";

    for (const QChar mark : {QChar(u','), QChar(u'.')}) {
        SCOPED_TRACE(std::string(1, mark.toLatin1()));
        TDecimalSeparatorScope separator;
        // The process starts with the other mark, so the check below shows the load itself set it
        // from the file.
        NumberFormat::SetDecimalSeparator(mark == u',' ? u'.' : u','); // the other mark, until the file sets it
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("polycyte.ini"));
        ASSERT_TRUE(WriteFactorySettings(path, mark));
        const TBIniSettings settings(path);
        EXPECT_EQ(settings.GetDecimalSeparator(), QString(mark));
        EXPECT_EQ(NumberFormat::DecimalSeparator(), mark);
        EXPECT_DOUBLE_EQ(settings.GetNCAverage(), 112.0);
        EXPECT_DOUBLE_EQ(settings.GetNCStdDev(), 30.0);
        EXPECT_DOUBLE_EQ(settings.GetTolerance(), 0.2);
        EXPECT_DOUBLE_EQ(settings.GetPerc(), 0.2);
        EXPECT_DOUBLE_EQ(settings.GetMaxDensityPrecision(), 5.0);
        EXPECT_DOUBLE_EQ(settings.GetPixelToMM(), 0.0014);
        EXPECT_DOUBLE_EQ(settings.GetPixelToPaq(), 2.5);
        EXPECT_EQ(settings.GetOutlineColour(), (std::array<int, 3>{64, 64, 64})); // "," between R, G and B
    }
}

// A number written back goes into the file with that file's own mark, even when another file with the other mark
// was loaded since (the process's mark is the last loaded file's): the strictly read calibration would not load
// again otherwise.
TEST(FactorySettingsFile, NumbersWrittenBackKeepTheFilesOwnMark)
{
    TDecimalSeparatorScope separator;
    QTemporaryDir folder;
    struct TCase {
        QChar mark;
        const char* average;
        const char* tolerance;
        const char* pixelToMM;
    };
    const TCase cases[] = {{u',', "\naverage=100,50\n", "\ntolerance=0,35\n", "\npixelToMM=0,001500\n"},
                           {u'.', "\naverage=100.50\n", "\ntolerance=0.35\n", "\npixelToMM=0.001500\n"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.mark.toLatin1()));
        const QString path = folder.filePath(QStringLiteral("own.ini"));
        const QString other = folder.filePath(QStringLiteral("other.ini"));
        // Two copies of the factory file, one per mark.
        ASSERT_TRUE(WriteFactorySettings(path, c.mark));
        ASSERT_TRUE(WriteFactorySettings(other, c.mark == u',' ? u'.' : u','));
        TBIniSettings settings(path);
        // Loaded second, the other file leaves its own mark on the process, which the next line
        // confirms differs from the mark of the file written to.
        const TBIniSettings loadedSince(other);
        ASSERT_NE(NumberFormat::DecimalSeparator(), c.mark);

        settings.SetNCAverage(100.5);
        settings.SetTolerance(0.35);
        settings.SetPixelToMM(0.0015);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QLatin1String(c.average))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.tolerance)));
        EXPECT_TRUE(text.contains(QLatin1String(c.pixelToMM)));
        // The average and tolerance setters update their cached values.
        EXPECT_DOUBLE_EQ(settings.GetNCAverage(), 100.5);
        EXPECT_DOUBLE_EQ(settings.GetTolerance(), 0.35);
        // Reloading shows the written calibration reads strictly under the file's own mark, while
        // the first object keeps the pixelToMM it loaded at start.
        const TBIniSettings again(path);
        EXPECT_DOUBLE_EQ(again.GetPixelToMM(), 0.0015);
        EXPECT_DOUBLE_EQ(again.GetNCAverage(), 100.5);
    }
}

} // namespace
