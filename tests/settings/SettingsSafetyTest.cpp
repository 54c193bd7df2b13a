// The settings file cannot be rewritten through a value: setters refuse line breaks, a key written twice is
// refused by name instead of the last one silently winning, and a written file is readable by its owner only.
#include "FactorySettings.h"
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "QtPrinters.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test gets its own fixture object, so FFolder is a fresh temporary folder that is deleted
// when the test ends, and FPath always points inside it.
class SettingsSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FFactory holds the factory text built with '.' as its decimal mark, and tests compare
        // the file byte for byte against it.
        FFactory = FactorySettingsText(u'.').toUtf8();
        FPath = FFolder.path() + QStringLiteral("/polycyte.ini");
    }
    // Loading or changing settings may change the process-wide decimal separator, so it is set
    // back to '.' to keep one test from leaking into the next.
    void TearDown() override { NumberFormat::SetDecimalSeparator(QLatin1Char('.')); }

    // Truncates and rewrites the whole file. The QFile closes when it leaves scope, so the bytes
    // are on disk before the next read or load.
    void Write(const QByteArray& text)
    {
        QFile file(FPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Reads the raw bytes rather than parsed values, so any rewrite counts as a change, even one
    // that keeps every value the same.
    QByteArray FileText() const
    {
        QFile file(FPath);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // Returns the message of an EPolycyteError, or an empty string if the action did not throw.
    // Any other exception type passes through and fails the test.
    template <typename F>
    static QString ErrorOf(F&& action)
    {
        try {
            action();
        } catch (const EPolycyteError& error) {
            return error.Message();
        }
        return QString();
    }

    QTemporaryDir FFolder;
    QString FPath;
    QByteArray FFactory;
};

// Six setters times six values gives 36 refusals. After each one the message must name the key and
// the file must still equal the factory text.
TEST_F(SettingsSafetyTest, TextSettersRefuseLineBreaksNamingTheKeyAndLeaveTheFileAlone)
{
    using TSetter = std::function<void(TBIniSettings&, const QString&)>;
    const struct {
        const char* key;
        TSetter set;
    } setters[] = {
        {"[CLINIC_DATA] NAME", [](TBIniSettings& s, const QString& v) { s.SetClinicName(v); }},
        {"[CLINIC_DATA] ADDRESS", [](TBIniSettings& s, const QString& v) { s.SetClinicAddress(v); }},
        {"[CLINIC_DATA] PHONE", [](TBIniSettings& s, const QString& v) { s.SetClinicPhone(v); }},
        {"[DOCTOR] NAME", [](TBIniSettings& s, const QString& v) { s.SetDoctorName(v); }},
        {"[DOCTOR] CRM", [](TBIniSettings& s, const QString& v) { s.SetDoctorCRM(v); }},
        {"[VIDEO] Gain", [](TBIniSettings& s, const QString& v) { s.SetGain(v); }},
    };
    // Line feed, carriage return, CR LF, NUL, U+2028 and vertical tab are all characters that
    // could end a line and start an injected section or key.
    const QString values[] = {
        QStringLiteral("Clinica\n[DATABASE]\nhost=elsewhere"),
        QStringLiteral("Clinica\r[DATABASE]\rhost=elsewhere"),
        QStringLiteral("Clinica\r\nhost=elsewhere"),
        QStringLiteral("Clinica") + QChar(0) + QStringLiteral("host=elsewhere"),
        QStringLiteral("Clinica") + QChar(0x2028) + QStringLiteral("host=elsewhere"),
        QStringLiteral("Clinica\vhost=elsewhere"),
    };
    Write(FFactory);
    TBIniSettings settings(FPath);
    for (const auto& setter : setters)
        for (const QString& value : values) {
            SCOPED_TRACE(std::string(setter.key) + " <- " + value.toStdString());
            EXPECT_EQ(ErrorOf([&] { setter.set(settings, value); }),
                      QStringLiteral("O valor de %1 não pode ter quebras de linha nem caracteres de controle")
                          .arg(QLatin1String(setter.key)));
            // A refused value must not be written at all, not even partly.
            EXPECT_EQ(FileText(), FFactory);
        }
    // The in-memory settings object must also still report the factory host.
    EXPECT_EQ(settings.GetDatabaseConnection().host, QStringLiteral("localhost"));

    // Tabs, accents and every printable sign are ordinary text and come back as written.
    const QString ordinary = QStringLiteral("Clínica São João\t[1]; #2 = \"ç\"");
    // A tab is a control character, yet it is accepted and returned unchanged.
    settings.SetClinicName(ordinary);
    EXPECT_EQ(settings.GetClinicName(), ordinary);
    EXPECT_EQ(settings.GetDatabaseConnection().host, QStringLiteral("localhost"));
}

// Four duplicate shapes are each checked through three entry points: the constructor, the static
// ReadDatabaseConnection and the static WriteValue.
TEST_F(SettingsSafetyTest, AKeyWrittenTwiceIsRefusedByNameOnEveryRead)
{
    const struct {
        const char* what;
        QByteArray added;
        const char* key;
    } cases[] = {
        {"a section repeated", "\n[DATABASE]\nhost=elsewhere\n", "[DATABASE] host"},
        {"a line repeated", "\n[METRICS]\npixelToMM=0.002\n", "[METRICS] pixelToMM"},
        {"a different case", "\n[database]\nPASSWORD=other\n", "[DATABASE] password"},
        {"an uncached key", "\n[CLINIC_DATA]\nNAME=Outra\n", "[CLINIC_DATA] NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(FFactory + c.added);
        // The match ignores case. In the "a different case" row the file holds "[database]
        // PASSWORD", which duplicates the factory key, and the message is matched as "[DATABASE]
        // password".
        const QString message = QStringLiteral("a chave %1 aparece mais de uma vez").arg(QLatin1String(c.key));
        EXPECT_TRUE(ErrorOf([&] { TBIniSettings settings(FPath); }).contains(message, Qt::CaseInsensitive));
        EXPECT_TRUE(
            ErrorOf([&] { TBIniSettings::ReadDatabaseConnection(FPath); }).contains(message, Qt::CaseInsensitive));
        EXPECT_TRUE(ErrorOf([&] {
                        TBIniSettings::WriteValue(FPath, QStringLiteral("Str"), false, QStringLiteral("x"),
                                                  QStringLiteral("PHONE"), QStringLiteral("CLINIC_DATA"));
                    }).contains(message, Qt::CaseInsensitive));
        // The refused WriteValue must leave the duplicated file exactly as it was written.
        EXPECT_EQ(FileText(), FFactory + c.added);
    }
}

// A number whose key is not in the file is said to be missing, by name, not shown as a value "error" the file
// never held; a key that is there with a bad value is still quoted as it stands.
TEST_F(SettingsSafetyTest, HardeningTwoAMissingNumberKeyIsSaidToBeMissing)
{
    QByteArray text = FFactory;
    // Renaming the key removes mainCamChannel from [CAMERA] entirely, so the getter must report a
    // missing key.
    text.replace("mainCamChannel=", "semCanal=");
    Write(text);
    TBIniSettings settings(FPath);
    const QString missing = ErrorOf([&] { settings.GetMainCamChannel(); });
    EXPECT_TRUE(missing.contains(QStringLiteral("falta a chave [CAMERA] mainCamChannel"))) << missing.toStdString();
    EXPECT_FALSE(missing.contains(QStringLiteral("\"error\""))) << missing.toStdString();

    text.replace("semCanal=", "mainCamChannel=dois\nsemCanal=");
    Write(text);
    const QString bad = ErrorOf([&] { TBIniSettings(FPath).GetMainCamChannel(); });
    EXPECT_TRUE(bad.contains(QStringLiteral("[CAMERA] mainCamChannel = \"dois\""))) << bad.toStdString();
}

TEST_F(SettingsSafetyTest, AFileTheProgramWritesIsLeftOwnerOnly)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Each starting mode grants more than owner read and write, for example 0644 in the first row.
    const QFileDevice::Permissions others[] = {
        QFileDevice::ReadGroup | QFileDevice::ReadOther,
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther,
        QFileDevice::ExeOwner | QFileDevice::ReadOther,
    };
    for (const QFileDevice::Permissions extra : others) {
        Write(FFactory);
        ASSERT_TRUE(QFile::setPermissions(FPath, ownerOnly | extra));
        TBIniSettings settings(FPath);
        settings.SetClinicPhone(QStringLiteral("(11) 5555-0000"));
        // QFile::permissions also reports the User bits for the current user. Masking them out
        // makes the comparison the same whoever runs the test.
        const QFileDevice::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser;
        // After a setter writes, 0644 must end up as 0600, which means the group, others and
        // execute bits are all dropped.
        EXPECT_EQ(QFile::permissions(FPath) & ~user, ownerOnly) << static_cast<int>(extra);
        EXPECT_EQ(settings.GetClinicPhone(), QStringLiteral("(11) 5555-0000"));
    }
}

} // namespace

namespace {

// An installed workstation keeps its settings under /var/opt/polycyte, shared read-write with the group of the
// clinic's users and reached through a link beside the program: a value the program writes goes into that file,
// the link stays a link, and the group keeps its access (others still have none).
TEST(InstallSettings, InstallASharedSettingsFileReachedThroughALinkKeepsTheLinkAndTheGroup)
{
    QTemporaryDir root;
    // "var" stands for the shared data folder and "opt" for the program folder. The link lives in
    // the program folder and points at the file in the data folder.
    const QString data = root.filePath(QStringLiteral("var")), program = root.filePath(QStringLiteral("opt"));
    ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(program));
    const QString target = data + QStringLiteral("/polycyte.ini"), link = program + QStringLiteral("/polycyte.ini");
    // POLYCYTE_FACTORY_INI is a path given at build time to the factory settings file.
    ASSERT_TRUE(QFile::copy(QStringLiteral(POLYCYTE_FACTORY_INI), target));
    const QFileDevice::Permissions shared =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    // 0660 grants the group read and write, and that access must survive a write.
    ASSERT_TRUE(QFile::setPermissions(target, shared));
    // Creates a symbolic link, so writes made through the link must follow it to the target.
    ASSERT_TRUE(QFile::link(target, link));

    TBIniSettings settings(link);
    settings.SetClinicPhone(QStringLiteral("(11) 5555-0000"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // A separate object opened on the target sees the new phone number, which shows the write
    // reached the real file.
    EXPECT_EQ(TBIniSettings(target).GetClinicPhone(), QStringLiteral("(11) 5555-0000"));
    const QFileDevice::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser;
    EXPECT_EQ(QFile::permissions(target) & ~user, shared);
    // Only the link may remain in the program folder. A leftover temporary or replaced file beside
    // it would fail this check.
    EXPECT_EQ(QDir(program).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"polycyte.ini"})
        << "nothing is left beside the link";
}

} // namespace
