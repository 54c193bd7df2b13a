// The system configuration dialog: the change check on texts with its limit of 300, the check of every field
// before any is written, and the dialog offscreen with its "Aplicar", "OK" and "Cancelar" flows.
#include "CameraTestSupport.h"
#include "ConfigurationValues.h"
#include "NumberFormat.h"
#include "QtPrinters.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "UfrmCfgCamCap.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

using F = TConfigurationField;

// A file that cannot be opened gives an empty array. Comparing these bytes before and after an
// action proves that nothing was written.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The factory settings as the dialog shows them.
TConfigurationTexts Factory()
{
    TConfigurationTexts texts;
    // The ten texts follow the order of the fields: main and aux channel, average, deviation,
    // tolerance, maximum captures, clinic name, address and phone, and idle minutes.
    texts.Fields = {"0", "1", "112.00", "30.00", "0.20", "300", "", "", "", "10"};
    return texts;
}

TEST(ConfigurationValuesTest, TheStoredValuesAreShownAsTheDialogFormatsThem)
{
    TCameraSettings settings;
    // Before any value is set, the loaded settings show exactly the factory texts.
    EXPECT_EQ(StoredConfiguration(*IniSettings), Factory());

    // Channels as 8-bit values; decimals in the file's separator with two decimals; clinic texts as stored.
    settings.Set("CAMERA", "mainCamChannel", QStringLiteral("258"));
    settings.Set("AUTOCAPTURE", "average", QStringLiteral("112.456"));
    settings.Set("CLINIC_DATA", "NAME", QStringLiteral("Clínica São João"));
    settings.Set("SYSTEM", "decimalSeparator", QStringLiteral(","));
    settings.Set("METRICS", "pixelToMM", QStringLiteral("0,001400"));
    settings.Set("METRICS", "pixelToPaq", QStringLiteral("2,500000"));
    // The global settings are rebuilt over the same file so that the values set above are read
    // back.
    IniSettings = std::make_unique<TBIniSettings>(settings.Path);
    const TConfigurationTexts shown = StoredConfiguration(*IniSettings);
    EXPECT_EQ(shown[F::MainCamChannel], QStringLiteral("2"));
    // The average 112.456 is shown with two decimals and the file's comma, giving "112,46".
    EXPECT_EQ(shown[F::NCAverage], QStringLiteral("112,46"));
    EXPECT_EQ(shown[F::Tolerance], QStringLiteral("0,20"));
    EXPECT_EQ(shown[F::ClinicName], QStringLiteral("Clínica São João"));
}

TEST(ConfigurationValuesTest, ChangesAreFoundOnTheTextAndTheMaximumCountsOnlyUpTo300)
{
    struct TCase {
        std::vector<std::pair<F, const char*>> typed;
        bool changed;
    };
    // Changes are found by comparing texts: "112.0" and "00" count as changes even though they
    // hold the same numbers as "112.00" and "0". A maximum above 300, as with 301 or 350, is not a
    // change. A negative value or a non-number is still a change. When another field also differs,
    // the comparison continues past an ignored maximum and finds it.
    const TCase cases[] = {
        {{}, false},
        {{{F::Tolerance, "0.25"}}, true},
        {{{F::Tolerance, "0.20"}}, false},
        {{{F::NCAverage, "112.0"}}, true}, // the same number, another text
        {{{F::MainCamChannel, "00"}}, true},
        {{{F::MaxCaptures, "299"}}, true},
        {{{F::MaxCaptures, "301"}}, false},
        {{{F::MaxCaptures, "350"}}, false},
        {{{F::MaxCaptures, "-5"}}, true},
        {{{F::MaxCaptures, "350"}, {F::ClinicPhone, "(11) 3333-4444"}}, true}, // the comparison goes on
        {{{F::MaxCaptures, "350"}, {F::ClinicName, "Clínica"}}, true},
        {{{F::MaxCaptures, "3a"}}, true}, // not a whole number: a change that saving will refuse
        {{{F::ClinicAddress, " "}}, true},
        {{{F::MaxCaptures, "350"}, {F::IdleMinutes, "5"}}, true},
    };
    for (const TCase& c : cases) {
        TConfigurationTexts typed = Factory();
        QString described;
        // The typed fields are gathered into a description so that a failing case prints what it
        // typed.
        for (const auto& [field, text] : c.typed) {
            typed[field] = QString::fromUtf8(text);
            described += ConfigurationFieldName(field) + QStringLiteral("=") + typed[field] + QStringLiteral(" ");
        }
        EXPECT_EQ(HasChanges(typed, Factory()), c.changed) << described.toStdString();
    }
}

TEST(ConfigurationValuesTest, EveryFieldIsCheckedAndTheFirstWrongOneIsNamed)
{
    TDecimalSeparatorScope separator;
    struct TCase {
        char decimalSeparator;
        F field;
        const char* text;
        bool accepted;
    };
    // Among the rules shown: channels run from 0 to 255 and spaces around them are accepted.
    // Decimals must use the current separator, and exponent form is accepted. The maximum must be
    // a whole number up to 65535. Clinic texts may not contain a CR or LF. Idle minutes run from 1
    // to 480.
    const TCase cases[] = {
        {'.', F::MainCamChannel, "abc", false},
        {'.', F::MainCamChannel, "255", true},
        {'.', F::MainCamChannel, "256", false}, // would be written as channel 0
        {'.', F::AuxCamChannel, "-1", false},
        {'.', F::AuxCamChannel, " 3 ", true},
        {'.', F::NCAverage, "112.5", true},
        {'.', F::NCAverage, "112,5", false},
        {',', F::NCAverage, "112,5", true},
        {',', F::NCAverage, "112.5", false},
        {'.', F::NCStdDev, "", false},
        {'.', F::Tolerance, "0.2x", false},
        {'.', F::Tolerance, "1e-1", true},
        {'.', F::MaxCaptures, "350", true}, // no range of its own, only the 16 bits it is kept in
        {'.', F::MaxCaptures, "65536", false},
        {'.', F::MaxCaptures, "12.5", false},
        {'.', F::ClinicName, "Clínica\nOutra", false},
        {'.', F::ClinicAddress, "Rua A, 10\r", false},
        {'.', F::ClinicPhone, "(11) 3333-4444", true},
        {'.', F::IdleMinutes, "0", false},
        {'.', F::IdleMinutes, "1", true},
        {'.', F::IdleMinutes, "480", true},
        {'.', F::IdleMinutes, "481", false},
        {'.', F::IdleMinutes, "dez", false},
    };
    for (const TCase& c : cases) {
        NumberFormat::SetDecimalSeparator(QLatin1Char(c.decimalSeparator));
        TConfigurationTexts typed = Factory();
        // With a comma separator, the factory decimals in dot form would be the first wrong field,
        // so all three are first rewritten in comma form. This leaves the field under test as the
        // only one that can fail.
        if (c.decimalSeparator == ',')
            typed[F::NCAverage] = typed[F::NCStdDev] = typed[F::Tolerance] = QStringLiteral("1,00");
        typed[c.field] = QString::fromUtf8(c.text);
        const std::optional<TConfigurationProblem> problem = CheckConfiguration(typed);
        // An empty result means the texts were accepted. A refusal must name the case's field and
        // quote that field's name in its message.
        EXPECT_EQ(!problem, c.accepted) << ConfigurationFieldName(c.field).toStdString() << " = " << c.text;
        if (problem) {
            EXPECT_EQ(problem->Field, c.field) << c.text;
            EXPECT_TRUE(problem->Message.contains(QStringLiteral("\"") + ConfigurationFieldName(c.field) +
                                                  QStringLiteral("\"")))
                << problem->Message.toStdString();
        }
    }
}

// The maximum number of captures is at least one, as its message says ("de 1 a 300"): 0 is refused.
TEST(ConfigurationValuesTest, FitAndFinishTheMaximumOfCapturesIsAtLeastOne)
{
    // Zero and negative maximums are refused with a message giving the range 1 to 300.
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"-1", false}, {"1", true}, {"300", true}};
    for (const auto& [text, accepted] : cases) {
        TConfigurationTexts typed = Factory();
        typed[F::MaxCaptures] = QString::fromUtf8(text);
        const std::optional<TConfigurationProblem> problem = CheckConfiguration(typed);
        EXPECT_EQ(!problem, accepted) << text;
        if (problem) {
            EXPECT_TRUE(problem->Message.contains(QStringLiteral("de 1 a 300"))) << problem->Message.toStdString();
        }
    }
}

TEST(ConfigurationValuesTest, AWrongFieldWritesNothingEvenWhenTheFieldsBeforeItChanged)
{
    TCameraSettings settings;
    const QByteArray before = FileBytes(settings.Path);
    TConfigurationTexts typed = Factory();
    // The channel and the average change before the bad maximum, so a save that wrote field by
    // field would already have touched the file.
    typed[F::MainCamChannel] = QStringLiteral("4");
    typed[F::NCAverage] = QStringLiteral("99.5");
    typed[F::MaxCaptures] = QStringLiteral("muitas");
    typed[F::ClinicName] = QStringLiteral("Clínica");

    const std::optional<TConfigurationProblem> problem = SaveConfiguration(*IniSettings, typed);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->Field, F::MaxCaptures);
    // The file is unchanged byte for byte, and the loaded average is still 112.0, so the check
    // runs before any write.
    EXPECT_EQ(FileBytes(settings.Path), before);
    EXPECT_EQ(IniSettings->GetNCAverage(), 112.0);
}

TEST(ConfigurationValuesTest, SavingWritesEveryValueAsTheFileKeepsThem)
{
    TCameraSettings settings;
    TConfigurationTexts typed;
    typed.Fields = {"3", "4", "112.5", "25", "0.333", "350", "Clínica Olhar", "Rua das Flores, 10", "(11) 3333-4444",
                    "15"};
    // An empty result means the save succeeded.
    ASSERT_FALSE(SaveConfiguration(*IniSettings, typed));

    TConfigurationTexts stored = typed;
    // Decimals are stored with two decimals, so 112.5 becomes "112.50" and 0.333 becomes "0.33".
    stored[F::NCAverage] = QStringLiteral("112.50");
    stored[F::NCStdDev] = QStringLiteral("25.00");
    stored[F::Tolerance] = QStringLiteral("0.33");
    EXPECT_EQ(StoredConfiguration(*IniSettings), stored);
    // The capture values apply at once; a maximum above 300 is written when saved with other changes.
    EXPECT_EQ(IniSettings->GetMaxFrames(), 350);
    EXPECT_EQ(IniSettings->GetNCAverage(), 112.5);
    EXPECT_EQ(IniSettings->GetIdleMinutes(), 15);
    // A fresh reader over the same file shows the same texts, so the values reached the file and
    // not only memory.
    EXPECT_EQ(StoredConfiguration(TBIniSettings(settings.Path)), stored);
}

// The dialog offscreen over a copy of the factory settings.
class ConfigurationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FWindow = new TfrmCfgCamCap(FShell);
        // Adding the dialog to the shell is what shows it, hence the wait for it to become
        // visible.
        FShell.AddChildWindow(FWindow);
        ASSERT_TRUE(WaitUntil([this] { return FWindow->isVisible(); }));
        // The file is copied after opening, so the tests compare against the state the dialog
        // started from.
        FBefore = FileBytes(FSettings.Path);
    }
    void TearDown() override { delete FWindow; }

    QLineEdit* Field(const char* name) { return Find<QLineEdit>(name); }
    template <typename T>
    T* Find(const char* name)
    {
        T* found = FWindow->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Type(const char* name, const QString& text)
    {
        QLineEdit* edit = Field(name);
        // Selecting everything first makes the typed text replace the field's contents. For an
        // empty text, one Backspace clears the selection.
        edit->selectAll();
        // The key simulation handles only ASCII, so any character at or above 0x80 sends the text
        // through insert.
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text); // the key simulation knows only ASCII: accented text arrives as a paste would
    }
    bool ApplyEnabled() { return Find<QPushButton>("btnApply")->isEnabled(); }
    bool OKEnabled() { return Find<QPushButton>("btnOK")->isEnabled(); }
    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
    QString Stored(const char* section, const char* key)
    {
        return TBIniSettings::ReadValue(FSettings.Path, QStringLiteral("Str"), QLatin1String(section),
                                        QLatin1String(key));
    }
    QStringList Questions()
    {
        // Only questions are kept, each as caption, ": " and text, so the order of the questions
        // can be checked as a list.
        QStringList texts;
        for (const auto& shown : FDialogs->Shown())
            if (shown.kind == TScriptedDialogs::TKind::Question)
                texts << shown.caption + QStringLiteral(": ") + shown.text;
        return texts;
    }

    // The apply question separates its two sentences with a CR.
    static inline const QString kApplyQuestion = QStringLiteral(
        "Aviso: Modificações nos valores de configuração foram detectadas!\rDeseja realmente aplicá-las?");
    static inline const QString kDiscardQuestion =
        QStringLiteral("Aviso: Existem mudanças não salvas. Deseja descartá-las?");

    TCameraSettings FSettings;
    TScriptedDialogsScope FDialogs;
    TRecordingShell FShell;
    QPointer<TfrmCfgCamCap> FWindow;
    QByteArray FBefore;
};

TEST_F(ConfigurationDialogTest, OpensOnTheChannelsPageWithTheStoredValues)
{
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Configuração"));
    EXPECT_EQ(Find<QStackedWidget>("pgConfig")->currentIndex(), 0);
    const std::pair<const char*, const char*> shown[] = {
        {"edtMainCam", "0"},
        {"edtAuxCam", "1"},
        {"edtNumMaxCaptures", "300"},
        {"edtNCAverageValue", "112.00"},
        {"edtNCSDValue", "30.00"},
        {"edtTolerance", "0.20"},
        {"edtClinicName", ""},
        {"edtClinicAddress", ""},
        {"edtClinicPhone", ""},
        {"edtIdleMinutes", "10"},
        {"edtPacsHost", ""},
        {"edtPacsPort", "104"},
        {"edtWorklistCalledAE", "WORKLIST"},
        {"edtWorklistModality", "OP"},
    };
    // Besides the ten checked fields, the dialog also shows PACS and worklist fields with their
    // own defaults.
    for (const auto& [name, text] : shown)
        EXPECT_EQ(Field(name)->text(), QString::fromUtf8(text)) << name;
    EXPECT_FALSE(ApplyEnabled());
    // Apply and OK are exclusive: OK is enabled only while there is nothing to apply.
    EXPECT_TRUE(OKEnabled());
    EXPECT_EQ(TfrmCfgCamCap::OpenDialog(), FWindow.data());
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(ConfigurationDialogTest, TypingEnablesApplyExactlyWhileTheFieldsDifferFromTheSettings)
{
    struct TStep {
        const char* field;
        const char* text;
        bool applyEnabled;
    };
    // Trace: tolerance "0.3" differs, and "0.20" restores it. A maximum of 350 is not a change,
    // yet the phone still counts after it. Clearing the phone removes the change. A maximum of 250
    // differs and 300 matches again. "112.5" differs from the stored "112.50" text, while "112.00"
    // matches.
    const TStep steps[] = {
        {"edtTolerance", "0.3", true},          {"edtTolerance", "0.20", false}, // the old value back
        {"edtNumMaxCaptures", "350", false},                                     // above 300: not a change
        {"edtClinicPhone", "3333-4444", true}, // the comparison goes on past the maximum
        {"edtClinicPhone", "", false},          {"edtNumMaxCaptures", "250", true}, {"edtNumMaxCaptures", "300", false},
        {"edtNCAverageValue", "112.5", true}, // "112.50" is stored: the text differs
        {"edtNCAverageValue", "112.00", false},
    };
    for (const TStep& step : steps) {
        Type(step.field, QString::fromUtf8(step.text));
        EXPECT_EQ(ApplyEnabled(), step.applyEnabled) << step.field << " = " << step.text;
        EXPECT_EQ(OKEnabled(), !step.applyEnabled) << step.field << " = " << step.text;
    }
    // Typing alone never writes the file or shows a dialog.
    EXPECT_EQ(FileBytes(FSettings.Path), FBefore);
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(ConfigurationDialogTest, ApplyAnsweredYesSavesAndNoPutsTheStoredValuesBack)
{
    Type("edtTolerance", QStringLiteral("0.5"));
    Type("edtNCAverageValue", QStringLiteral("112.5"));
    // Answers are queued before the click. Here No puts the stored texts back and leaves the file
    // untouched.
    FDialogs->Answer(false);
    Click("btnApply");
    EXPECT_EQ(Questions(), QStringList{kApplyQuestion});
    EXPECT_EQ(Field("edtTolerance")->text(), QStringLiteral("0.20"));
    EXPECT_EQ(Field("edtNCAverageValue")->text(), QStringLiteral("112.00"));
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(OKEnabled());
    EXPECT_EQ(FileBytes(FSettings.Path), FBefore);

    Type("edtTolerance", QStringLiteral("0.5"));
    Type("edtNCAverageValue", QStringLiteral("112.5"));
    FDialogs->Answer(true);
    Click("btnApply");
    EXPECT_EQ(Stored("AUTOCAPTURE", "tolerance"), QStringLiteral("0.50"));
    EXPECT_EQ(Stored("AUTOCAPTURE", "average"), QStringLiteral("112.50"));
    EXPECT_EQ(IniSettings->GetTolerance(), 0.5);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(OKEnabled());
    // The fields show what the file now holds, so closing finds nothing unsaved.
    EXPECT_EQ(Field("edtNCAverageValue")->text(), QStringLiteral("112.50"));
    Click("btnCancel");
    // The two questions are the two apply questions. Cancel finds nothing unsaved, so it asks
    // nothing more.
    EXPECT_EQ(Questions().size(), 2);
    ASSERT_TRUE(WaitUntil([this] { return !FWindow; }));
    // Closing re-enables the shell once.
    EXPECT_EQ(FShell.FEnabled, 1);
}

TEST_F(ConfigurationDialogTest, CancelAnsweredNoAppliesAfterTheApplyQuestion)
{
    Type("edtAuxCam", QStringLiteral("5"));
    // Queued answers are used in the order asked: the discard question comes first, then the apply
    // question.
    FDialogs->Answer(false); // do not discard
    FDialogs->Answer(true);  // apply
    Click("btnCancel");
    EXPECT_EQ(Questions(), (QStringList{kDiscardQuestion, kApplyQuestion}));
    EXPECT_EQ(Stored("CAMERA", "auxCamChannel"), QStringLiteral("5"));
    ASSERT_TRUE(WaitUntil([this] { return !FWindow; }));
    EXPECT_EQ(FShell.FEnabled, 1);
    EXPECT_EQ(TfrmCfgCamCap::OpenDialog(), nullptr);
}

TEST_F(ConfigurationDialogTest, CancelThatDiscardsOrFindsNothingClosesWithoutWriting)
{
    for (const bool changed : {true, false}) {
        // The first round closes the dialog, so the second round opens a new one.
        if (!FWindow) {
            FWindow = new TfrmCfgCamCap(FShell);
            FShell.AddChildWindow(FWindow);
        }
        FDialogs->Clear();
        if (changed)
            Type("edtClinicName", QStringLiteral("Clínica"));
        // The answer is queued even when nothing changed; in that round no question is asked and
        // it goes unused.
        FDialogs->Answer(true); // discard
        Click("btnCancel");
        EXPECT_EQ(Questions(), changed ? QStringList{kDiscardQuestion} : QStringList()) << changed;
        ASSERT_TRUE(WaitUntil([this] { return !FWindow; }));
        EXPECT_EQ(FileBytes(FSettings.Path), FBefore);
    }
    // Each of the two closes re-enables the shell once.
    EXPECT_EQ(FShell.FEnabled, 2);
}

TEST_F(ConfigurationDialogTest, AFieldThatIsNotANumberWritesNothingAndKeepsTheDialogWithTheTypedValues)
{
    // The channels come first in the order of writing and would have been written before the average.
    Type("edtMainCam", QStringLiteral("7"));
    Type("edtNCAverageValue", QStringLiteral("cento e doze"));
    Type("edtClinicName", QStringLiteral("Clínica"));
    FDialogs->Answer(false); // Cancel: do not discard
    FDialogs->Answer(true);  // apply
    Click("btnCancel");

    // The file stays as it was even though the channel was valid and comes first.
    EXPECT_EQ(FileBytes(FSettings.Path), FBefore);
    ASSERT_TRUE(FWindow);
    EXPECT_TRUE(FWindow->isVisible());
    ASSERT_FALSE(FDialogs->Shown().isEmpty());
    EXPECT_EQ(FDialogs->Shown().back().kind, TScriptedDialogs::TKind::Warning);
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("\"Média\""))) << FDialogs->LastText().toStdString();
    // The dialog switches to page 1, which holds the wrong average field.
    EXPECT_EQ(Find<QStackedWidget>("pgConfig")->currentIndex(), 1); // the page of the wrong field
    EXPECT_EQ(Field("edtMainCam")->text(), QStringLiteral("7"));
    EXPECT_EQ(Field("edtNCAverageValue")->text(), QStringLiteral("cento e doze"));
    EXPECT_TRUE(ApplyEnabled());
    // The dialog stays open, so the shell is not re-enabled.
    EXPECT_EQ(FShell.FEnabled, 0);

    // Mended, the values are saved.
    Type("edtNCAverageValue", QStringLiteral("100"));
    FDialogs->Answer(true);
    Click("btnApply");
    // Once the average is mended, one Apply writes all three typed values.
    EXPECT_EQ(Stored("CAMERA", "mainCamChannel"), QStringLiteral("7"));
    EXPECT_EQ(Stored("AUTOCAPTURE", "average"), QStringLiteral("100.00"));
    EXPECT_EQ(Stored("CLINIC_DATA", "NAME"), QStringLiteral("Clínica"));
}

TEST_F(ConfigurationDialogTest, TheOpenFlagFollowsTheDialogAndOKClosesIt)
{
    EXPECT_EQ(TfrmCfgCamCap::OpenDialog(), FWindow.data());
    Click("btnOK");
    ASSERT_TRUE(WaitUntil([this] { return !FWindow; }));
    EXPECT_EQ(TfrmCfgCamCap::OpenDialog(), nullptr);
    // OK with nothing changed closes the dialog and re-enables the shell once, and the disable
    // counter stays at zero.
    EXPECT_EQ(FShell.FEnabled, 1);
    EXPECT_EQ(FShell.FDisabled, 0);
}

} // namespace
