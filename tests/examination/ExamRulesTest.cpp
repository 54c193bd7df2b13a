// The examination's rules without a screen: fixation sides and lights, the session's record and eye, the page
// and button rules, the camera panel's values, the frame information line, ages and the start-up message.
#include "CameraAdjustments.h"
#include "ExamLink.h"
#include "ExamSession.h"
#include "ExamWorkflow.h"
#include "FactorySettings.h"
#include "FixationRules.h"
#include "FrameInformation.h"
#include "GreyFrames.h"
#include "PatientHeader.h"
#include "QtPrinters.h"
#include "ResultsCommands.h"
#include "UBIniSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Only the hours 2, 4, 8 and 10 get a side, and it depends on the eye. For hours 2 and 4 the first
// eye is nasal and the other temporal, and for 8 and 10 it is the reverse. The light depends on
// the hour alone: 12→1, 2→2, 4→3, 6→4, 8→5, 10→6 and 0→7.
TEST(Fixation, SideLightAndStatusForEachHourAndEye)
{
    const struct {
        int hour;
        std::uint8_t eye;
        const char* status;
        int light;
    } cases[] = {
        {0, kEyeOD, "0h", 7},      {12, kEyeOD, "12h", 1},    {2, kEyeOD, "2h (N)", 2},  {2, kEyeOS, "2h (T)", 2},
        {4, kEyeOD, "4h (N)", 3},  {4, kEyeOS, "4h (T)", 3},  {6, kEyeOS, "6h", 4},      {8, kEyeOD, "8h (T)", 5},
        {8, kEyeOS, "8h (N)", 5},  {10, kEyeOD, "10h (T)", 6}, {10, kEyeOS, "10h (N)", 6},
    };
    for (const auto& c : cases) {
        // The status text is built from FixationFor's result, so this checks both the side that is
        // chosen and the way it is written.
        EXPECT_EQ(FixationText(FixationFor(c.hour, c.eye)), QLatin1String(c.status)) << c.hour << " " << int(c.eye);
        EXPECT_EQ(FixationLight(c.hour), c.light) << c.hour;
    }
}

// A stored record is shown by its hour: a side stored with 0, 6 or 12 is not shown, and a side missing on a
// side hour gives no empty parentheses.
TEST(Fixation, StoredRecordsAreShownByTheirHour)
{
    const struct {
        const char* side;
        std::uint16_t hour;
        const char* text;
    } cases[] = {{"T", 0, "0h"}, {"N", 8, "8h (N)"}, {"N", 12, "12h"}, {"", 4, "4h"}, {"T", 10, "10h (T)"}};
    // The text comes from the stored side and hour as they stand, so a record is shown without
    // applying the eye rules again.
    for (const auto& c : cases)
        EXPECT_EQ(FixationText(TFixation{QString::fromLatin1(c.side), c.hour}), QLatin1String(c.text)) << c.text;
}

TEST(Session, ANewExaminationStartsUnsavedWithTheInputsAndAReviewKeepsItsRecord)
{
    TExamInputs inputs;
    inputs.DoctorId = 4;
    inputs.DoctorName = QStringLiteral("Ana Souza");
    inputs.DoctorCRM = QStringLiteral("1234");
    inputs.PatientId = 9;
    // The ID and diagnosis given here must not reach a new examination. A fresh session starts
    // with ID -1 and an empty diagnosis, and copies only the doctor and the patient.
    inputs.Exam.ID = 77;
    inputs.Exam.Diagnostico = QStringLiteral("guardado");
    const TExamSession fresh(inputs);
    EXPECT_FALSE(fresh.IsReview());
    EXPECT_EQ(fresh.Exam().ID, -1);
    EXPECT_EQ(fresh.Exam().MedicoID, 4);
    EXPECT_EQ(fresh.Exam().MedicoNome, QStringLiteral("Ana Souza"));
    EXPECT_EQ(fresh.Exam().MedicoCRM, QStringLiteral("1234"));
    EXPECT_EQ(fresh.Exam().PacienteID, 9);
    EXPECT_TRUE(fresh.Exam().Diagnostico.isEmpty());
    // A new session starts on the first eye, with no fixation and no report frame (-1).
    EXPECT_EQ(fresh.Eye(), kEyeOD);
    EXPECT_EQ(fresh.Fixation(), TFixation{});
    EXPECT_EQ(fresh.ReportFrame(), -1);

    // With a review ID set, the session takes the given record whole, its ID and diagnosis
    // included.
    inputs.ReviewId = 77;
    const TExamSession review(inputs);
    EXPECT_TRUE(review.IsReview());
    EXPECT_EQ(review.Exam().ID, 77);
    EXPECT_EQ(review.Exam().Diagnostico, QStringLiteral("guardado"));
}

TEST(Session, TheFixationSideIsFixedWhenChosenAndResetCaptureEmptiesTheBuffer)
{
    TExamSession session{TExamInputs{}};
    // Choosing hour 10 returns light 6, the same value as in the hour table. The side is fixed
    // with the default eye at that moment: temporal, as in "10h (T)".
    EXPECT_EQ(session.ChooseFixation(10), 6);
    session.SelectEye(kEyeOS);
    EXPECT_EQ(session.Fixation().Side, QStringLiteral("T")) << "changing the eye later keeps the side";

    // A frame is added and marked as the report frame, and the thumbnails are flagged as built, so
    // the reset has something to clear.
    session.FrameBuffer().AddFrame(GreyFrame(100, 0), session.Fixation(), -3, {}, {}, 100, session.Eye());
    session.SetReportFrame(0);
    session.SetThumbnailsBuilt(true);
    // The reset empties the buffer, clears the report frame (-1) and the thumbnail flag, but keeps
    // the eye chosen before it.
    session.ResetCapture();
    EXPECT_FALSE(session.HasFrames());
    EXPECT_EQ(session.ReportFrame(), -1);
    EXPECT_FALSE(session.ThumbnailsBuilt());
    EXPECT_EQ(session.Eye(), kEyeOS);
}

TEST(Workflow, PagesAndButtonsThroughTheExamination)
{
    using namespace ExamWorkflow;
    // There are four tabs and three "Avançar" buttons. A new examination shows only the capture
    // tab, with every button off. A review shows only the results tab, with read-only texts, no
    // save button and the caption "DATABASE".
    const TWorkflowState fresh = Initial(false);
    EXPECT_EQ(fresh.TabVisible, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(fresh.AdvanceEnabled, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(fresh.ActivePage, pgCapture);
    EXPECT_TRUE(fresh.SaveVisible);
    EXPECT_FALSE(fresh.TextsReadOnly);
    EXPECT_EQ(fresh.CaptureTabCaption, QStringLiteral("Captura"));

    const TWorkflowState review = Initial(true);
    EXPECT_EQ(review.TabVisible, (std::array<bool, 4>{false, false, false, true}));
    EXPECT_EQ(review.ActivePage, pgResults);
    EXPECT_FALSE(review.SaveVisible);
    EXPECT_TRUE(review.TextsReadOnly);
    EXPECT_EQ(review.CaptureTabCaption, QStringLiteral("DATABASE"));

    // Starting a capture shows the second tab and enables the first "Avançar".
    TWorkflowState capturing = CaptureStarted(fresh);
    EXPECT_EQ(capturing.TabVisible, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_TRUE(capturing.AdvanceEnabled[0]);

    // "Avançar" of "Imagens capturadas" waits for an analysed frame: "Edição" has nothing before.
    EXPECT_FALSE(SelectionReleased(capturing).AdvanceEnabled[1]) << "a selection without cells";
    // Releasing a selection enables the second "Avançar" only once a frame has been analysed.
    EXPECT_TRUE(SelectionReleased(FrameAnalysed(capturing)).AdvanceEnabled[1]);

    // Later pages shown, then the eye buttons: pages 1 and 2 hide, and the "Avançar" that leads to page 2.
    capturing.TabVisible = {true, true, true, true};
    capturing.AdvanceEnabled = {true, true, true};
    capturing.ActivePage = pgImgProcess;
    // Pressing an eye button hides the two middle tabs and turns off the second "Avançar", the one
    // that leads to them. The active page moves from a hidden page back to capture.
    const TWorkflowState eye = EyeClicked(capturing);
    EXPECT_EQ(eye.TabVisible, (std::array<bool, 4>{true, false, false, true}));
    EXPECT_EQ(eye.AdvanceEnabled, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(eye.ActivePage, pgCapture) << "a hidden page does not stay active";

    // Discarding the capture goes back to the capture tab alone, with every "Avançar" off,
    // whatever was shown before.
    const TWorkflowState discarded = CaptureDiscarded(capturing);
    EXPECT_EQ(discarded.TabVisible, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(discarded.AdvanceEnabled, (std::array<bool, 3>{false, false, false}));

    TWorkflowState saved = capturing;
    saved.ActivePage = pgResults;
    saved.SaveEnabled = false;
    saved.PrintEnabled = true;
    saved.OtherEyeEnabled = true;
    // Starting the other eye from a saved results page re-enables saving, turns printing and
    // "other eye" off, and returns to the capture page alone.
    const TWorkflowState other = OtherEye(saved);
    EXPECT_EQ(other.TabVisible, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(other.AdvanceEnabled, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(other.ActivePage, pgCapture);
    EXPECT_TRUE(other.SaveEnabled);
    EXPECT_FALSE(other.PrintEnabled);
    EXPECT_FALSE(other.OtherEyeEnabled);
}

// A logged-in account of that role; a doctor's account names its doctor of the register.
TSessionUser Account(TRole role, int id, std::optional<int> doctor = std::nullopt)
{
    // The login is "conta" followed by the ID, so each account in the table has its own login.
    TSessionUser user;
    user.Id = id;
    user.Login = QStringLiteral("conta%1").arg(id);
    user.Role = role;
    user.Doctor = doctor;
    return user;
}

// Who may type which text and which commands of "Resultados" are offered: the diagnosis is the doctor's, reports
// leave only with a role that may report, a review is revised only by its own doctor's account until signed, and
// without logins a new examination offers everything, as it always has.
TEST(SeveralPeopleResultsCommands, TextsAndCommandsFollowTheRoleTheRecordAndItsDoctor)
{
    using namespace ExamWorkflow;
    // The states are built through the same steps a real examination takes, so the commands are
    // checked on states that the workflow itself produces.
    const TWorkflowState generated = ReportGenerated(FrameAnalysed(CaptureStarted(Initial(false))));
    const TWorkflowState saved = SaveFinished(generated, true);
    TWorkflowState review = Initial(true);
    review.PrintEnabled = true;
    const TSessionUser nobodyLoggedIn = TSessionUser::WithoutLogin();
    const TSessionUser operatorAccount = Account(TRole::Operator, 7);
    // Ana's account names doctor 3, the doctor set on every record by the facts lambda below.
    // Bruno's names doctor 4, so his reviews are someone else's.
    const TSessionUser ana = Account(TRole::Doctor, 8, 3); // the record's doctor below
    const TSessionUser bruno = Account(TRole::Doctor, 9, 4);
    const TSessionUser administrator = Account(TRole::Administrator, 10);
    // The flags given to each case are the only thing that changes between them; the record's
    // doctor is always 3.
    const auto facts = [](bool reviewing, bool stored, bool textsChanged = false, bool isSigned = false,
                          bool outOfDate = false) {
        TResultsFacts f;
        f.Review = reviewing;
        f.Stored = stored;
        f.TextsChanged = textsChanged;
        f.Signed = isSigned;
        f.OutOfDate = outOfDate;
        f.Doctor = 3;
        return f;
    };
    // Some rows traced: an operator never edits the diagnosis or reports. A doctor's out-of-date
    // results disable report and signing. Once signed, both texts are read-only, signing is off
    // and only the addendum is offered. Another doctor's review hides Save but still allows report
    // and signing. Nobody logged in yet gives a read-only diagnosis and no report, unlike running
    // without logins.
    const struct {
        const char* what;
        TWorkflowState state;
        TResultsFacts facts;
        TSessionUser user;
        bool diagnosisReadOnly, observationsReadOnly, saveVisible, saveEnabled, report, sign, addendum;
    } cases[] = {
        {"operator, results generated", generated, facts(false, false), operatorAccount, true, false, true, true, false,
         false, false},
        {"operator, saved", saved, facts(false, true), operatorAccount, true, false, true, false, false, false, false},
        {"operator, observations changed after saving", saved, facts(false, true, true), operatorAccount, true, false,
         true, true, false, false, false},
        {"no logins, results generated", generated, facts(false, false), nobodyLoggedIn, false, false, true, true,
         false, false, false},
        {"no logins, saved", saved, facts(false, true), nobodyLoggedIn, false, false, true, false, true, true, false},
        {"doctor, saved", saved, facts(false, true), ana, false, false, true, false, true, true, false},
        {"doctor, results out of date", saved, facts(false, true, false, false, true), ana, false, false, true, false,
         false, false, false},
        {"doctor, saved and signed", saved, facts(false, true, true, true), ana, true, true, true, false, true, false,
         true},
        {"review by its doctor", review, facts(true, true), ana, false, false, true, false, true, true, false},
        {"review by its doctor, texts changed", review, facts(true, true, true), ana, false, false, true, true, true,
         true, false},
        {"review by another doctor", review, facts(true, true), bruno, true, true, false, false, true, true, false},
        {"review by an administrator", review, facts(true, true), administrator, true, true, false, false, true, true,
         false},
        {"review by the operator", review, facts(true, true), operatorAccount, true, true, false, false, false, false,
         false},
        {"review without logins", review, facts(true, true), nobodyLoggedIn, true, true, false, false, true, true,
         false},
        {"signed review by its doctor", review, facts(true, true, false, true), ana, true, true, false, false, true,
         false, true},
        {"nobody logged in yet", saved, facts(false, true), TSessionUser::Nobody(), true, false, true, false, false,
         false, false},
    };
    for (const auto& c : cases) {
        // All seven outputs are checked for every row, so a change to one rule shows which roles
        // and records it affects.
        const TResultsCommands got = ResultsCommands(c.state, c.facts, c.user);
        EXPECT_EQ(got.DiagnosisReadOnly, c.diagnosisReadOnly) << c.what;
        EXPECT_EQ(got.ObservationsReadOnly, c.observationsReadOnly) << c.what;
        EXPECT_EQ(got.SaveVisible, c.saveVisible) << c.what;
        EXPECT_EQ(got.SaveEnabled, c.saveEnabled) << c.what;
        EXPECT_EQ(got.ReportEnabled, c.report) << c.what;
        EXPECT_EQ(got.SignEnabled, c.sign) << c.what;
        EXPECT_EQ(got.AddendumEnabled, c.addendum) << c.what;
    }
}

TEST(Workflow, ContinuousCaptionFollowsTheCaptureTypeAndRun)
{
    EXPECT_EQ(ContinuousCaption(QStringLiteral("AUTO"), false), QStringLiteral("Automática"));
    EXPECT_EQ(ContinuousCaption(QStringLiteral("SEQUENCIAL"), false), QStringLiteral("Sequencial"));
    // The type is compared case-sensitively: "auto" is not automatic and gets the sequential
    // caption.
    EXPECT_EQ(ContinuousCaption(QStringLiteral("auto"), false), QStringLiteral("Sequencial"));
    EXPECT_EQ(ContinuousCaption(QStringLiteral("AUTO"), true), QStringLiteral("Parar"));
    // While running, the caption is "Parar" whatever the type, an empty one included.
    EXPECT_EQ(ContinuousCaption(QString(), true), QStringLiteral("Parar"));
}

TEST(CameraPanel, SlidersFollowTheCameraAndTheStoredValues)
{
    const TQualityOffer none;
    const TQualityOffer range{true, 0, 255, 1};
    const TQualityOffer narrow{true, 10, 64, 2};

    // A camera with every adjustment and a manual gain.
    TAdjustmentPanel panel = PrepareAdjustments(range, narrow, range, 128, 200, QStringLiteral("40"));
    // A stored value inside the offered range is kept as it is. The manual gain "40" becomes the
    // slider's value, and "auto" is left clear but offered.
    EXPECT_EQ(panel.Brightness, (TSliderSetup{true, true, 0, 255, 1, 128}));
    // The stored 200 lies above the offered maximum of 64, so the slider starts at 64.
    EXPECT_EQ(panel.Contrast, (TSliderSetup{true, true, 10, 64, 2, 64})) << "the stored value is held in the range";
    EXPECT_EQ(panel.Gain, (TSliderSetup{true, true, 0, 255, 1, 40}));
    EXPECT_FALSE(panel.AutoGain);
    EXPECT_TRUE(panel.AutoGainEnabled);

    // Automatic gain: "auto" ticked, the slider disabled and left where it is, but in the camera's range.
    panel = PrepareAdjustments(range, range, narrow, 128, 128, QStringLiteral("AUTO"));
    EXPECT_TRUE(panel.AutoGain);
    // With "AUTO" stored, the gain slider takes the camera's range but is disabled and has no
    // value.
    EXPECT_EQ(panel.Gain, (TSliderSetup{true, false, 10, 64, 2, std::nullopt}));

    // A camera without gain (or without anything): disabled sliders, "auto" clear and not offered.
    panel = PrepareAdjustments(range, range, none, 128, 128, QStringLiteral("AUTO"));
    // When no gain is offered, the slider is the default setup, and "auto" is neither ticked nor
    // offered, even though "AUTO" is stored.
    EXPECT_EQ(panel.Gain, TSliderSetup{});
    EXPECT_FALSE(panel.AutoGain);
    EXPECT_FALSE(panel.AutoGainEnabled);
    panel = PrepareAdjustments(none, none, range, 128, 128, QStringLiteral("muito"));
    EXPECT_FALSE(panel.Brightness.Enabled);
    // A stored gain that is not a number leaves the slider enabled in its range but without a
    // starting value.
    EXPECT_EQ(panel.Gain, (TSliderSetup{true, true, 0, 255, 1, std::nullopt})) << "a stored gain that is no number";
}

TEST(CameraPanel, OkStoresOnlyWhatTheCameraOffers)
{
    const TQualityOffer none;
    const TQualityOffer range{true, 0, 255, 1};
    const TAdjustmentPanel all = PrepareAdjustments(range, range, range, 1, 2, QStringLiteral("3"));
    // Gain is stored as text: the slider's number, or "AUTO" when the box is ticked, in which case
    // the number is ignored.
    EXPECT_EQ(AdjustmentsToStore(all, 10, 20, 30, false), (TStoredAdjustments{10, 20, QStringLiteral("30")}));
    EXPECT_EQ(AdjustmentsToStore(all, 10, 20, 30, true), (TStoredAdjustments{10, 20, QStringLiteral("AUTO")}));
    // The synthetic camera offers nothing: the stored settings stay as they are.
    const TAdjustmentPanel nothing = PrepareAdjustments(none, none, none, 1, 2, QStringLiteral("3"));
    // With nothing offered, every stored value stays at its default, so OK writes nothing.
    EXPECT_EQ(AdjustmentsToStore(nothing, 0, 0, 0, false), TStoredAdjustments{});
}

TEST(FrameInformationLine, SelectionInMillimetresPachymetryAndFixation)
{
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("polycyte.ini"));
    ASSERT_TRUE(WriteFactorySettings(ini, u'.'));
    IniSettings = std::make_unique<TBIniSettings>(ini); // pixelToPaq 2.5

    TBFrameBuffer buffer;
    // The region spans 200 × 100 pixels. At 0.0014 mm per pixel that is 0.2800 × 0.1400 mm, with
    // an area of 0.0392. The thickness 125 is 50 times the file's 2.5.
    buffer.AddFrame(GreyFrame(100, 0), TFixation{QStringLiteral("N"), 2}, -3, TPachMarks{10, 60, 50, true},
                    TRegion{100, 40, 300, 140}, 100, kEyeOD);
    buffer.AddFrame(GreyFrame(100, 0), TFixation{}, -3, {}, {}, 100, kEyeOD);
    // The first field is the frame's number counted from 1, so index 0 shows "1".
    EXPECT_EQ(FrameInformation(buffer, 0, 0.0014),
              (TFrameInformation{"1", "0.0392", "0.2800 x 0.1400", "125", "2h (N)"}));
    // A frame without a measurement shows no thickness (not the 0 of its empty marks).
    EXPECT_EQ(FrameInformation(buffer, 1, 0.0014), (TFrameInformation{"2", "0.0000", "0.0000 x 0.0000", "", "0h"}));
    // An index beyond the two frames gives an empty line rather than a failure.
    EXPECT_EQ(FrameInformation(buffer, 2, 0.0014), TFrameInformation{});
    IniSettings.reset();
    // Without loaded settings there is no pixel-to-thickness factor, so the thickness is left
    // empty while the rest is still computed.
    EXPECT_TRUE(FrameInformation(buffer, 0, 0.0014).Pachymetry.isEmpty());

    // With no frames the counter shows "#" placeholders. Otherwise the index is shown counted from
    // 1.
    EXPECT_EQ(FrameCounterText(0, 0), QStringLiteral("Imagem # de #"));
    EXPECT_EQ(FrameCounterText(2, 7), QStringLiteral("Imagem 3 de 7"));
}

TEST(StartupMessage, EndsWithTheSupportNumberFromTheSettings)
{
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("polycyte.ini"));
    ASSERT_TRUE(WriteFactorySettings(ini, u'.'));
    const TBIniSettings factory(ini);
    EXPECT_EQ(factory.GetSupportPhone(), QString());
    EXPECT_TRUE(CommunicationProblemText(factory.GetSupportPhone())
                    .endsWith(QStringLiteral("entre em contato com o suporte técnico")));

    // Once a number is stored, the message ends with " - " and the number after the support text.
    TBIniSettings::WriteValue(ini, QStringLiteral("Str"), false, QStringLiteral("(11) 5555-0100"),
                              QStringLiteral("supportPhone"), QStringLiteral("SYSTEM"));
    const QString text = CommunicationProblemText(TBIniSettings(ini).GetSupportPhone());
    EXPECT_EQ(text, QStringLiteral("Problemas de comunicação com o aparelho.\nVerifique se esta ligado e se os cabos "
                                   "estão todos conectados.\nCaso o problema persista, entre em contato com o suporte "
                                   "técnico - (11) 5555-0100"));

    // A settings file from before the key still loads and has no number.
    TBIniSettings::WriteValue(ini, QStringLiteral("Str"), false, QString(), QStringLiteral("supportPhone"),
                              QStringLiteral("SYSTEM"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray content = file.readAll();
    file.close();
    content.replace("supportPhone=\n", "");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // Reading a file without the key gives an empty number instead of failing to load.
    EXPECT_EQ(TBIniSettings(ini).GetSupportPhone(), QString());
}

} // namespace
