// The examination window offscreen, over scripted cameras and a scripted instrument (or the simulator on a
// pseudo-terminal), on a real database: its state when new, eye and fixation, capture through the window,
// the camera panel, the keyboard, the texts' limit, review mode, start-up failures and closing; the results
// page, saving and the report.
#include "DataRoot.h"
#include "ExamRecovery.h"
#include "ExamSaving.h"
#include "ExamTabBar.h"
#include "ExamWindowFixture.h"
#include "ImageStore.h"
#include "ReportArchive.h"
#include "Sensitivity.h"
#include "SharedFiles.h"
#include "UDExamination.h"

namespace {

TEST_F(ExaminationWindowTest, ANewWindowShowsTheCapturePageAloneAndStartsTheInstrument)
{
    Open();
    EXPECT_EQ(FWindow->objectName(), QStringLiteral("frmExamination"));
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Novo exame"));
    EXPECT_EQ(Text("Lbl_Eye"), QStringLiteral("Olho : OD"));
    // The fixation is written as everywhere else (the frames, a recovered or reviewed examination): "0h".
    EXPECT_EQ(Text("Lbl_Fix"), QStringLiteral("Fixação : 0h"));
    EXPECT_EQ(Text("lblFixStatus"), QStringLiteral("0h"));
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{true, false, false, false}));
    for (const char* advance : {"btnAvanc1", "btnAvanc2", "btnAvanc3"})
        EXPECT_FALSE(Find<QPushButton>(advance)->isEnabled()) << advance;
    EXPECT_EQ(Find<QToolButton>("spbAutoCapture")->text(), QStringLiteral("Sequencial"));
    EXPECT_EQ(Find<QProgressBar>("pgbBufferSize")->maximum(), 300);

    // Header and record: the patient, today's age and record number, the doctor of the inputs.
    EXPECT_EQ(Text("lblPatientName"), QStringLiteral("Maria da Silva"));
    EXPECT_EQ(Find<QLineEdit>("edtDateOfBirth")->text(), QStringLiteral("15/06/1980"));
    EXPECT_EQ(Text("lblDoctorName"), QStringLiteral("Ana Souza"));
    const TExame& exam = FWindow->Session().Exam();
    EXPECT_EQ(exam.ID, -1);
    EXPECT_EQ(exam.Prontuario, 4321);
    EXPECT_EQ(exam.Idade, AgeInYears(QDate(1980, 6, 15), QDate::currentDate()));
    EXPECT_EQ(Text("lblAge"), QStringLiteral("Idade :") + QString::number(*exam.Idade));

    EXPECT_EQ(FInstrument.Commands, (QStringList{"V000", "I001", "C001"}));
    EXPECT_TRUE(FMainSource && FMainSource->IsRunning());
    EXPECT_TRUE(FAuxSource && FAuxSource->IsRunning());
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(ExaminationWindowTest, FixationTextsAndLightsFollowTheEyeChosenAtTheClick)
{
    Open();
    const struct {
        const char* eyeButton;
        const char* hour;
        const char* label;
        const char* command;
    } cases[] = {
        {"spbOD", "rb2h", "Fixação : 2h (N)", "L002"}, {"spbOS", "rb2h", "Fixação : 2h (T)", "L002"},
        {"spbOS", "rb6h", "Fixação : 6h", "L004"},     {"spbOS", "rb12h", "Fixação : 12h", "L001"},
        {"spbOD", "rb0h", "Fixação : 0h", "C001"},     {"spbOD", "rb10h", "Fixação : 10h (T)", "L006"},
    };
    for (const auto& c : cases) {
        QTest::mouseClick(Find<QToolButton>(c.eyeButton), Qt::LeftButton);
        Find<QRadioButton>(c.hour)->click();
        EXPECT_EQ(Text("Lbl_Fix"), QString::fromUtf8(c.label)) << c.hour;
        EXPECT_EQ(FInstrument.Commands.last(), QLatin1String(c.command)) << c.hour;
    }
    // 10h chosen on the right eye, then the left eye: frames keep the side "T" until another fixation.
    QTest::mouseClick(Find<QToolButton>("spbOS"), Qt::LeftButton);
    EXPECT_EQ(Text("Lbl_Eye"), QStringLiteral("Olho : OS"));
    EXPECT_EQ(Text("lblFixLeft"), QStringLiteral("N"));
    EXPECT_EQ(Text("lblFixRight"), QStringLiteral("T"));
    ASSERT_TRUE(CaptureOne());
    const TFrameRecord& frame = FWindow->Session().FrameBuffer().LastFrame();
    EXPECT_EQ(frame.FixSide, QStringLiteral("T"));
    EXPECT_EQ(frame.FixPos, 10);
    EXPECT_EQ(frame.Eye, 1);
}

TEST_F(ExaminationWindowTest, ChangingTheEyeWithFramesAsksAndANoKeepsThem)
{
    Open();
    ASSERT_TRUE(CaptureOne());
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{true, true, false, false}));
    EXPECT_TRUE(Find<QPushButton>("btnAvanc1")->isEnabled());

    FDialogs->Answer(false);
    QTest::mouseClick(Find<QToolButton>("spbOS"), Qt::LeftButton);
    EXPECT_EQ(Shown(TScriptedDialogs::TKind::Question),
              QStringList{"Aviso: Você possui imagens capturadas para OD. Deseja descartá-las?"});
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(FWindow->Session().Eye(), 0);
    EXPECT_EQ(Text("Lbl_Eye"), QStringLiteral("Olho : OD"));
    EXPECT_TRUE(Find<QToolButton>("spbOD")->isChecked()) << "the buttons show the eye that stays";
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{true, false, false, false})) << "pages 1 and 2 hide whatever the answer";

    // Clicking the eye already chosen offers nothing to discard.
    QTest::mouseClick(Find<QToolButton>("spbOD"), Qt::LeftButton);
    EXPECT_EQ(FDialogs->Shown().size(), 1);

    FDialogs->Answer(true);
    QTest::mouseClick(Find<QToolButton>("spbOS"), Qt::LeftButton);
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(FWindow->Session().Eye(), 1);
    EXPECT_EQ(Text("Lbl_Eye"), QStringLiteral("Olho : OS"));
    EXPECT_EQ(Find<QProgressBar>("pgbBufferSize")->value(), 0);
    EXPECT_EQ(FWindow->Session().Exam().ID, -1);
}

TEST_F(ExaminationWindowTest, OtherEyeGoesToTheOppositeEyeWithAnEmptyCapture)
{
    Open();
    for (const auto& [from, to, question] : {std::tuple{0, 1, "Você possui um exame para OD. Deseja fazer um novo?"},
                                             std::tuple{1, 0, "Você possui um exame para OS. Deseja fazer um novo?"}}) {
        ASSERT_TRUE(CaptureOne());
        FWindow->Session().Exam().ID = 42; // as after a save
        FDialogs->Clear();
        FDialogs->Answer(true);
        FWindow->spbOutroOlhoClick();
        EXPECT_EQ(FDialogs->LastText(), QString::fromUtf8(question));
        EXPECT_EQ(FWindow->Session().Eye(), to) << from;
        EXPECT_EQ(Frames(), 0);
        EXPECT_EQ(FWindow->Session().Exam().ID, -1);
        EXPECT_EQ(Tabs(), (std::array<bool, 4>{true, false, false, false}));
        EXPECT_EQ(Find<QTabWidget>("pgExamination")->currentIndex(), 0);
        EXPECT_FALSE(Find<QToolButton>("spbOutroOlho")->isEnabled());
        EXPECT_FALSE(Find<QToolButton>("spbPrintPreview")->isEnabled());
        EXPECT_TRUE(Find<QToolButton>("spb_Save_Exame")->isEnabled());
    }

    // "No" to the question keeps the frames of the examination not stored yet, its eye and its page.
    ASSERT_TRUE(CaptureOne());
    const int eye = FWindow->Session().Eye();
    const int page = Find<QTabWidget>("pgExamination")->currentIndex();
    FDialogs->Clear();
    FDialogs->Answer(false);
    FWindow->spbOutroOlhoClick();
    EXPECT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FWindow->Session().Eye(), eye);
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(Find<QTabWidget>("pgExamination")->currentIndex(), page);
}

TEST_F(ExaminationWindowTest, ABufferOfOneIsFullAfterOneCaptureAndSaysSoOnEveryClick)
{
    Settings.Set("CAPTURE", "maxFrames", QStringLiteral("1"));
    Open();
    ASSERT_TRUE(CaptureOne());
    const QString full = QStringLiteral("AVISO: Número máximo de capturas atingido!");
    ASSERT_TRUE(WaitUntil([&] { return Shown(TScriptedDialogs::TKind::Warning) == QStringList{full}; }));
    QTest::mouseClick(Find<QToolButton>("spbCapture"), Qt::LeftButton);
    EXPECT_EQ(Shown(TScriptedDialogs::TKind::Warning), (QStringList{full, full}));
    EXPECT_EQ(Tabs()[1], true);
    EXPECT_EQ(Frames(), 1);
    EXPECT_FALSE(FWindow->Capture()->DelayTimer().isActive());
}

TEST_F(ExaminationWindowTest, ContinuousCaptureFillsTheBufferAndStopsWithItsCaptionBack)
{
    Settings.Set("CAPTURE", "maxFrames", QStringLiteral("4"));
    Open();
    QTest::mouseClick(Find<QToolButton>("spbAutoCapture"), Qt::LeftButton);
    EXPECT_EQ(Find<QToolButton>("spbAutoCapture")->text(), QStringLiteral("Parar"));
    QTimer camera;
    QObject::connect(&camera, &QTimer::timeout, [this] { FMainSource->Push(kFrame); });
    camera.start(5);
    ASSERT_TRUE(WaitUntil([&] { return !Shown(TScriptedDialogs::TKind::Warning).isEmpty(); }));
    camera.stop();
    EXPECT_EQ(Frames(), 4);
    EXPECT_EQ(Find<QToolButton>("spbAutoCapture")->text(), QStringLiteral("Sequencial"));
    EXPECT_EQ(Find<QProgressBar>("pgbBufferSize")->value(), 4);
    EXPECT_FALSE(Find<QLabel>("imgLastCapturedImage")->pixmap().isNull());
    EXPECT_FALSE(FWindow->MainGrabber()->IsContinuous());

    // "Reiniciar captura": asked, then everything back to the start of the capture.
    FDialogs->Answer(true);
    QTest::mouseClick(Find<QToolButton>("spbUndo"), Qt::LeftButton);
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(Find<QProgressBar>("pgbBufferSize")->value(), 0);
    EXPECT_TRUE(Find<QLabel>("imgLastCapturedImage")->pixmap().isNull());
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{true, false, false, false}));
    EXPECT_FALSE(Find<QPushButton>("btnAvanc1")->isEnabled());
}

TEST_F(ExaminationWindowTest, KeysOfTheCaptureAndFramePages)
{
    Open();
    FWindow->activateWindow();
    QTest::keyClick(Find<QToolButton>("spbUndo"), Qt::Key_Space); // even with a button in focus
    EXPECT_TRUE(FWindow->MainGrabber()->IsSingleRequested());
    FMainSource->Push(GreyFrame(100, 0));
    ASSERT_TRUE(WaitUntil([&] { return Frames() == 1; }));
    QTest::keyClick(FWindow, Qt::Key_Return);
    EXPECT_EQ(Find<QToolButton>("spbAutoCapture")->text(), QStringLiteral("Parar"));
    for (const int grey : {110, 120}) {
        const int before = Frames();
        FMainSource->Push(GreyFrame(grey, 0));
        ASSERT_TRUE(WaitUntil([&] { return Frames() == before + 1; }));
    }
    QTest::keyClick(FWindow, Qt::Key_Return);
    EXPECT_EQ(Find<QToolButton>("spbAutoCapture")->text(), QStringLiteral("Sequencial"));

    QTest::mouseClick(Find<QPushButton>("btnAvanc1"), Qt::LeftButton);
    EXPECT_EQ(Find<QTabWidget>("pgExamination")->currentIndex(), 1);
    EXPECT_EQ(Text("lblImgActual"), QStringLiteral("Imagem 1 de 3"));
    EXPECT_EQ(Text("lblInfoFix"), QStringLiteral("0h"));
    for (const auto& [key, shown] :
         {std::pair{Qt::Key_Up, "Imagem 3 de 3"}, std::pair{Qt::Key_Left, "Imagem 2 de 3"},
          std::pair{Qt::Key_Down, "Imagem 1 de 3"}, std::pair{Qt::Key_Right, "Imagem 2 de 3"}}) {
        QTest::keyClick(FWindow, key);
        EXPECT_EQ(Text("lblImgActual"), QLatin1String(shown));
    }
}

TEST_F(ExaminationWindowTest, FitAndFinishTheFramesPageOffersOnlyWhatItCanDo)
{
    Open();
    for (const int grey : {100, 110}) {
        QTest::mouseClick(Find<QToolButton>("spbCapture"), Qt::LeftButton);
        FMainSource->Push(GreyFrame(grey, 0));
        ASSERT_TRUE(WaitUntil([&] { return Frames() == (grey == 100 ? 1 : 2); }));
    }
    QTest::mouseClick(Find<QPushButton>("btnAvanc1"), Qt::LeftButton);

    // A selection over a frame without cells analyses nothing: "Avançar" has no "Edição" to go to yet.
    auto* view = Find<TFrameView>("imgActual");
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_FALSE(Find<QPushButton>("btnAvanc2")->isEnabled());
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{true, true, false, false}));

    // The explanation follows the pointer over the sensitivity buttons and otherwise the pressed one.
    auto* info = Find<QLabel>("lblSensibilityInfo");
    const auto hover = [](QWidget* widget, QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(widget, &event);
    };
    QTest::mouseClick(Find<QToolButton>("spbLowSensibility"), Qt::LeftButton);
    hover(Find<QToolButton>("spbHighSensibility"), QEvent::Enter);
    EXPECT_EQ(info->text(), SensitivityExplanation(TSensitivityLevel::High));
    hover(Find<QToolButton>("spbHighSensibility"), QEvent::Leave);
    EXPECT_EQ(info->text(), SensitivityExplanation(TSensitivityLevel::Low)) << "back over the group box";
    QTest::keyClick(FWindow, Qt::Key_Right); // the next frame keeps the normal sensitivity
    EXPECT_EQ(info->text(), SensitivityExplanation(TSensitivityLevel::Normal));
}

TEST(ExamPageControl, FitAndFinishTheActivePageTabIsMarked)
{
    TExamPageControl pages;
    for (const char* caption : {"Captura", "Imagens capturadas", "Edição"})
        pages.addTab(new QWidget, QString::fromUtf8(caption));
    pages.resize(800, 300);
    pages.setCurrentIndex(1);
    pages.show();
    QTabBar* bar = pages.tabBar();
    const QImage drawn = bar->grab().toImage();
    // The foot of each tab: the active one carries the bar, the others their plain background.
    const auto foot = [&](int index) {
        const QRect tab = bar->tabRect(index);
        return QColor(drawn.pixel(tab.center().x(), tab.bottom() - 1));
    };
    EXPECT_EQ(foot(1), TExamTabBar::kCaption);
    EXPECT_EQ(foot(0), TExamTabBar::kBackground);
    EXPECT_EQ(foot(2), TExamTabBar::kBackground);
}

TEST_F(ExaminationWindowTest, FitAndFinishTheCountAndTheGoToFieldFollowTheFrames)
{
    Open();
    for (const int grey : {100, 110, 120}) {
        QTest::mouseClick(Find<QToolButton>("spbCapture"), Qt::LeftButton);
        FMainSource->Push(GreyFrame(grey, 0));
        ASSERT_TRUE(WaitUntil([&] { return Frames() == (grey - 90) / 10; }));
    }
    EXPECT_EQ(Find<QProgressBar>("pgbBufferSize")->text(), QStringLiteral("3 de 300"));

    QTest::mouseClick(Find<QPushButton>("btnAvanc1"), Qt::LeftButton);
    auto* goTo = Find<QLineEdit>("edtGoToImg2");
    EXPECT_EQ(goTo->text(), QStringLiteral("1"));
    QTest::keyClick(FWindow, Qt::Key_Up);
    EXPECT_EQ(Text("lblImgActual"), QStringLiteral("Imagem 3 de 3"));
    EXPECT_EQ(goTo->text(), QStringLiteral("3"));
    // Back from "Captura", the page starts again at the first frame, and so does the field.
    Find<QTabWidget>("pgExamination")->setCurrentIndex(0);
    QTest::mouseClick(Find<QPushButton>("btnAvanc1"), Qt::LeftButton);
    EXPECT_EQ(Text("lblImgActual"), QStringLiteral("Imagem 1 de 3"));
    EXPECT_EQ(goTo->text(), QStringLiteral("1"));
    // What the operator types is left as typed.
    goTo->setFocus();
    goTo->clear();
    QTest::keyClicks(goTo, QStringLiteral("2"));
    EXPECT_EQ(Text("lblImgActual"), QStringLiteral("Imagem 2 de 3"));
    EXPECT_EQ(goTo->text(), QStringLiteral("2"));
}

// A frame of cells made softer: shrunk by the factor and grown back, smoothly.
QImage Softened(const QImage& frame, int factor)
{
    return frame
        .scaled(frame.width() / factor, frame.height() / factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TEST_F(ExaminationWindowTest, MeasurementTrustTheSharpestFramesAreFoundRankedAndAnalysed)
{
    Settings.Set("ANALYSIS", "bestFrames", QStringLiteral("2"));
    Open();
    const QImage sharp = EndotheliumFrame();
    // Frames 1 and 3 are the sharp ones, then frame 2; frames 0 and 4 are the softest.
    const QImage frames[] = {Softened(sharp, 4), sharp, Softened(sharp, 2), sharp, Softened(sharp, 3)};
    for (const QImage& frame : frames) {
        const int before = Frames();
        QTest::mouseClick(Find<QToolButton>("spbCapture"), Qt::LeftButton);
        FMainSource->Push(frame);
        ASSERT_TRUE(WaitUntil([&] { return Frames() == before + 1; }));
    }
    QTest::mouseClick(Find<QPushButton>("btnAvanc1"), Qt::LeftButton);
    auto* analyseBest = Find<QToolButton>("spbAnalyseSharpest");
    ASSERT_TRUE(WaitUntil([&] { return analyseBest->isEnabled(); })) << "every frame scored off the window's thread";
    EXPECT_TRUE(Text("lblQuality").endsWith(QStringLiteral("(5ª de 5)"))) << Text("lblQuality").toStdString();

    // "Próxima mais nítida" walks the frames from the sharpest.
    QStringList walked;
    for (int k = 0; k < 5; ++k) {
        Find<QToolButton>("spbNextSharpest")->click();
        walked << Text("lblImgActual");
    }
    EXPECT_EQ(walked.mid(0, 3), (QStringList{"Imagem 2 de 5", "Imagem 4 de 5", "Imagem 3 de 5"}));

    // The two sharpest are analysed over a predefined region and put in use; the others are left alone.
    analyseBest->click();
    const TBFrameBuffer& buffer = FWindow->Session().FrameBuffer();
    for (int i = 0; i < 5; ++i) {
        const bool best = i == 1 || i == 3;
        EXPECT_EQ(FWindow->Analysis().IsAnalysed(i), best) << i << ": " << FDialogs->LastText().toStdString();
        EXPECT_EQ(buffer.GetUseInReport(i), best) << i;
        if (best) {
            const TRegion r = buffer.GetRegion(i);
            EXPECT_EQ(std::pair(r.Right - r.Left, r.Bottom - r.Top), std::pair(100, 240)) << i;
        }
    }
    EXPECT_EQ(Text("lblImgActual"), QStringLiteral("Imagem 2 de 5")) << "the sharpest is shown";
    EXPECT_TRUE(Find<QPushButton>("btnAvanc2")->isEnabled());
    EXPECT_EQ(Tabs()[2], true);
}

TEST_F(ExaminationWindowTest, CameraPanelWithAndWithoutGain)
{
    FRanges = {{vqBrightness, {true, 0, 255, 1, false}}, {vqContrast, {true, 0, 100, 5, false}}};
    Settings.Set("VIDEO", "Contrast", QStringLiteral("40"));
    Open();
    QTest::mouseClick(Find<QToolButton>("spbCameraSettings"), Qt::LeftButton);
    EXPECT_TRUE(Find("pnlCamSettings")->isVisible());
    EXPECT_TRUE(Find<QSlider>("trbBrightness")->isEnabled());
    EXPECT_EQ(Find<QSlider>("trbContrast")->value(), 40);
    EXPECT_FALSE(Find<QSlider>("trbGain")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>("chkAutoGain")->isChecked());
    using TSet = TScriptedVideoSource::TSetting;
    EXPECT_EQ(FMainSource->Settings, (std::vector<TSet>{{vqBrightness, 128, false}, {vqContrast, 40, false}}));
    Find<QSlider>("trbBrightness")->setValue(90);
    EXPECT_EQ(FMainSource->Settings.back(), (TSet{vqBrightness, 90, false}));
    QTest::mouseClick(Find<QToolButton>("spbOkCamSettings"), Qt::LeftButton);
    EXPECT_FALSE(Find("pnlCamSettings")->isVisible());
    EXPECT_EQ(IniSettings->GetBrightness(), 90);
    EXPECT_EQ(IniSettings->GetGain(), QStringLiteral("AUTO")) << "a camera without gain leaves the gain stored";
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
}

TEST_F(ExaminationWindowTest, CameraPanelWithAutomaticGain)
{
    FRanges = {{vqGain, {true, 0, 64, 1, true}}};
    Open();
    QTest::mouseClick(Find<QToolButton>("spbCameraSettings"), Qt::LeftButton);
    EXPECT_TRUE(Find<QCheckBox>("chkAutoGain")->isChecked());
    EXPECT_FALSE(Find<QSlider>("trbGain")->isEnabled());
    EXPECT_FALSE(Find<QSlider>("trbBrightness")->isEnabled());
    using TSet = TScriptedVideoSource::TSetting;
    EXPECT_EQ(FMainSource->Settings.back(), (TSet{vqGain, 0, true}));
    QTest::mouseClick(Find<QCheckBox>("chkAutoGain"), Qt::LeftButton);
    EXPECT_TRUE(Find<QSlider>("trbGain")->isEnabled());
    Find<QSlider>("trbGain")->setValue(33);
    EXPECT_EQ(FMainSource->Settings.back(), (TSet{vqGain, 33, false}));
    QTest::mouseClick(Find<QToolButton>("spbOkCamSettings"), Qt::LeftButton);
    EXPECT_EQ(IniSettings->GetGain(), QStringLiteral("33"));
    EXPECT_EQ(IniSettings->GetBrightness(), 128) << "no brightness on this camera: the stored one stays";
}

TEST_F(ExaminationWindowTest, FitAndFinishAutomaticGainStillTakesTheCameraRange)
{
    // A camera whose gain runs from 100 to 400, with "AUTO" stored: clearing "auto" must apply a gain the
    // camera accepts, not a position of the slider's default range.
    FRanges = {{vqGain, {true, 100, 400, 1, true}}};
    Open();
    QTest::mouseClick(Find<QToolButton>("spbCameraSettings"), Qt::LeftButton);
    auto* gain = Find<QSlider>("trbGain");
    EXPECT_FALSE(gain->isEnabled());
    EXPECT_EQ(std::pair(gain->minimum(), gain->maximum()), std::pair(100, 400));
    QTest::mouseClick(Find<QCheckBox>("chkAutoGain"), Qt::LeftButton);
    using TSet = TScriptedVideoSource::TSetting;
    const TSet applied = FMainSource->Settings.back();
    EXPECT_EQ(applied.Property, vqGain);
    EXPECT_FALSE(applied.Automatic);
    EXPECT_GE(applied.Value, 100);
    EXPECT_LE(applied.Value, 400);
    QTest::mouseClick(Find<QToolButton>("spbOkCamSettings"), Qt::LeftButton);
    EXPECT_EQ(IniSettings->GetGain(), QString::number(applied.Value));
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
}

TEST_F(ExaminationWindowTest, DiagnosisAcceptsAtMost245Characters)
{
    Open();
    auto* diagnosis = Find<QPlainTextEdit>("memDiag");
    diagnosis->setPlainText(QString(244, QLatin1Char('a')));
    EXPECT_EQ(Text("lblDiagLength"), QStringLiteral("1"));
    diagnosis->moveCursor(QTextCursor::End);
    QTest::keyClicks(diagnosis, QStringLiteral("bc"));
    EXPECT_EQ(diagnosis->toPlainText(), QString(244, QLatin1Char('a')) + QLatin1Char('b'));
    EXPECT_EQ(Text("lblDiagLength"), QStringLiteral("0"));
    // A paste in the middle keeps the text around it and loses only what does not fit.
    auto* notes = Find<QPlainTextEdit>("memOBS");
    notes->setPlainText(QString(240, QLatin1Char('x')) + QStringLiteral("FIM"));
    QTextCursor cursor = notes->textCursor();
    cursor.setPosition(10);
    notes->setTextCursor(cursor);
    notes->insertPlainText(QStringLiteral("0123456789"));
    EXPECT_EQ(notes->toPlainText(), QString(10, QLatin1Char('x')) + QStringLiteral("01") +
                                        QString(230, QLatin1Char('x')) + QStringLiteral("FIM"));
    EXPECT_EQ(Text("lblOBSLength"), QStringLiteral("0"));
}

TEST_F(ExaminationWindowTest, ReviewShowsTheResultsAloneWithoutCamerasOrLink)
{
    TExame stored;
    stored.ID = 5;
    stored.PacienteID = 1;
    stored.Data = QStringLiteral("02/03/2021");
    stored.Hora = QStringLiteral("10:20:30");
    stored.Idade = 40;
    stored.MedicoNome = QStringLiteral("Beatriz Lima");
    stored.FixPos = 8;
    stored.FixSide = QStringLiteral("N");
    Open(5, stored);
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Rever exame"));
    EXPECT_EQ(Text("Lbl_Fix"), QStringLiteral("Fixação : 8h (N)"));
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{false, false, false, true}));
    EXPECT_EQ(Find<QTabWidget>("pgExamination")->tabText(0), QStringLiteral("DATABASE"));
    EXPECT_EQ(Find<QTabWidget>("pgExamination")->currentIndex(), 3);
    EXPECT_FALSE(Find<QToolButton>("spb_Save_Exame")->isVisibleTo(FWindow));
    EXPECT_TRUE(Find<QPlainTextEdit>("memDiag")->isReadOnly());
    EXPECT_EQ(Text("lblDate"), QStringLiteral("02/03/2021 - 10:20:30"));
    EXPECT_EQ(Text("lblAge"), QStringLiteral("Idade : 40 Anos"));
    EXPECT_EQ(Text("lblDoctorName"), QStringLiteral("Beatriz Lima"));
    EXPECT_EQ(FWindow->Session().Exam().ID, 5);
    EXPECT_EQ(FWindow->MainGrabber(), nullptr);
    EXPECT_EQ(FWindow->Link(), nullptr);
    EXPECT_TRUE(FInstrument.Commands.isEmpty());
    EXPECT_FALSE(FMainSource);
}

// A review holds no instrument: it does not count as the examination window that blocks "Novo Exame" and the
// launcher's closing.
TEST_F(ExaminationWindowTest, FitAndFinishAReviewIsNotTheExaminationWindow)
{
    TExame stored;
    stored.ID = 5;
    stored.PacienteID = 1;
    stored.Data = QStringLiteral("02/03/2021");
    Open(5, stored);
    EXPECT_FALSE(FShell.IsFormOpen(kExaminationWindowName));
    EXPECT_TRUE(FShell.IsFormOpen(kReviewWindowName));
    delete FWindow;
    Open();
    EXPECT_TRUE(FShell.IsFormOpen(kExaminationWindowName));
}

TEST_F(ExaminationWindowTest, ClosingStopsTheCamerasBeforeSendingTheEnd)
{
    Open();
    ASSERT_TRUE(CaptureOne());
    bool camerasGoneAtStop = false;
    FInstrument.OnCommand = [&](const QString& command) {
        if (command == QLatin1String("S000"))
            camerasGoneAtStop = !FMainSource && !FAuxSource;
    };
    bool closedSignal = false;
    QObject::connect(FWindow, &TfrmExamination::ExaminationClosed, [&] { closedSignal = true; });
    FDialogs->Answer(true); // the frames are not saved: discarding them is confirmed
    QTest::mouseClick(Find<QToolButton>("SpbSair"), Qt::LeftButton);
    EXPECT_EQ(FInstrument.Commands.last(), QStringLiteral("S000"));
    EXPECT_TRUE(camerasGoneAtStop);
    EXPECT_TRUE(closedSignal);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Descartar o exame não salvo?"));
    EXPECT_TRUE(WaitUntil([&] { return !FWindow; })) << "destroyed once closed";
}

// Start-up failures end the program cleanly: the window shuts down, the session's work is committed and the
// end is asked for once.
// An instrument that cannot be reached at start-up (its port, no answer at all, not the instrument) is said to
// be so in the link's own words, and only the examination window closes: the program and its other windows go on.
TEST_F(ExaminationWindowTest, FitAndFinishAnInstrumentThatCannotBeReachedClosesOnlyTheExamination)
{
    const struct {
        const char* what;
        bool failOpen;
        bool silent;
        QString version;
        QString message;
        QStringList commands;
    } cases[] = {
        {"port", true, false, QStringLiteral("01.00 15/03/2010"), QStringLiteral("ERRO AO ABRIR A PORTA"), {}},
        {"identification", false, false, QStringLiteral("versao?"), QStringLiteral("HARDWARE INVÁLIDO!"),
         {"V000", "S000"}},
        {"no answer", false, true, QStringLiteral("01.00 15/03/2010"), QStringLiteral("O HARDWARE NÃO RESPONDEU!"),
         {"V000", "S000"}},
    };
    for (const auto& c : cases) {
        FDialogs->Clear();
        FInstrument.Commands.clear();
        FInstrument.FailOpen = c.failOpen;
        FInstrument.Version = c.version;
        FInstrument.Silent = c.silent;
        Open();
        EXPECT_TRUE(FDialogs->LastText().startsWith(c.message)) << c.what << ": " << FDialogs->LastText().toStdString();
        EXPECT_EQ(FInstrument.Commands, c.commands) << c.what;
        EXPECT_FALSE(FMainSource) << c.what;
        EXPECT_TRUE(WaitUntil([&] { return !FWindow; })) << c.what;
        EXPECT_TRUE(QCoreApplication::instance()) << "the program goes on";
    }
    FInstrument.Silent = false;
}

TEST_F(ExaminationWindowTest, AnErrorTalkingToTheInstrumentGivesTheSupportNumber)
{
    Settings.Set("SYSTEM", "supportPhone", QStringLiteral("0800 555 0100"));
    FInstrument.Throw = true;
    Open();
    // Offered with OK and Cancel; either answer goes on the same way.
    EXPECT_EQ(Shown(TScriptedDialogs::TKind::ErrorOkCancel).value(0),
              QStringLiteral("ERRO: Problemas de comunicação com o aparelho.\nVerifique se esta ligado e se os cabos "
                             "estão todos conectados.\nCaso o problema persista, entre em contato com o suporte "
                             "técnico - 0800 555 0100"));
    // The window goes on with its cameras; closing it still ends cleanly.
    EXPECT_TRUE(FMainSource);
    FInstrument.Throw = false;
    FWindow->close();
    EXPECT_TRUE(WaitUntil([&] { return !FWindow; }));
}

// A new examination with one frame of cells captured, selected and analysed through the window, shown on
// "Edição".
class EditingWindowTest : public ExaminationWindowTest {
protected:
    void SetUp() override
    {
        ExaminationWindowTest::SetUp();
        Open();
        QTest::mouseClick(Find<QToolButton>("spbCapture"), Qt::LeftButton);
        FMainSource->Push(EndotheliumFrame());
        ASSERT_TRUE(WaitUntil([&] { return Frames() == 1; }));
        QTest::mouseClick(Find<QPushButton>("btnAvanc1"), Qt::LeftButton);
        auto* view = Find<TFrameView>("imgActual");
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(kCellsLeft, kCellsTop));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(kCellsRight, kCellsBottom));
        QTest::mouseClick(Find<QPushButton>("btnAvanc2"), Qt::LeftButton);
        ASSERT_EQ(Find<QTabWidget>("pgExamination")->currentIndex(), 2);
    }
    int Markers() { return FWindow->Session().FrameBuffer().GetMatrix(0)->MarkerCount(); }
};

TEST_F(EditingWindowTest, FitAndFinishCtrlZAndCtrlYUndoAndRedoTheLastEdits)
{
    auto* undo = Find<QToolButton>("spbUndoEdit");
    auto* redo = Find<QToolButton>("spbRedoEdit");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    const int detected = Markers();
    auto* plot = Find<TFrameView>("imgFrameToPlot");
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(200, 300));
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(120, 200));
    ASSERT_EQ(Markers(), detected + 2);
    EXPECT_TRUE(undo->isEnabled());

    QTest::keyClick(plot, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Markers(), detected + 1);
    EXPECT_EQ(Text("lblCellCount"), QString::number(FWindow->Session().FrameBuffer().GetCellCount(0)));
    undo->click();
    EXPECT_EQ(Markers(), detected);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    QTest::keyClick(plot, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Markers(), detected + 1);

    // Another page's Ctrl+Z is not the page's, and leaving for "Imagens capturadas" ends the history.
    Find<QTabWidget>("pgExamination")->setCurrentIndex(1);
    QTest::keyClick(Find<TFrameView>("imgActual"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Markers(), detected + 1);
    Find<QPushButton>("btnAvanc2")->click();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
}

TEST_F(EditingWindowTest, FitAndFinishAFrameSetAsideIsSaidToBeBackInUse)
{

    // Every redraw puts the frame back in use, as before (here or on "Imagens capturadas"); the page now says
    // so until the operator answers with "Usar" or "Não usar".
    auto* notice = Find<QLabel>("lblBackInUse");
    const TBFrameBuffer& buffer = FWindow->Session().FrameBuffer();
    const std::function<void()> redraws[] = {
        [&] { Find<QToolButton>("spbCellsColor")->click(); },
        [&] { Find<QSlider>("TranspBar")->setValue(55); },
        [&] { Find<QToolButton>("spbRestoreCell")->click(); },
        [&] { // a look at the frame on "Imagens capturadas", and back
            Find<QTabWidget>("pgExamination")->setCurrentIndex(1);
            Find<QPushButton>("btnAvanc2")->click();
        },
    };
    for (const auto& redraw : redraws) {
        Find<QToolButton>("spbDontUseIt")->click();
        EXPECT_FALSE(buffer.GetUseInReport(0));
        EXPECT_FALSE(notice->isVisibleTo(FWindow));
        redraw();
        EXPECT_TRUE(buffer.GetUseInReport(0));
        EXPECT_TRUE(Find<QToolButton>("spbUseIt")->isChecked());
        EXPECT_TRUE(notice->isVisibleTo(FWindow));
    }
    EXPECT_TRUE(notice->text().contains(QStringLiteral("voltou a ser usada")));
    Find<QToolButton>("spbUseIt")->click();
    EXPECT_FALSE(notice->isVisibleTo(FWindow)) << "the operator has answered";
    Find<QToolButton>("spbCellsBW")->click();
    EXPECT_FALSE(notice->isVisibleTo(FWindow)) << "a frame the operator kept in use";

    // Unanswered, "Gerar relatório" asks before averaging it; No sets it aside again.
    Find<QToolButton>("spbDontUseIt")->click();
    Find<QToolButton>("spbCellsColor")->click();
    Find<QToolButton>("spbPrintIt")->click();
    FDialogs->Answer(false);
    Find<QToolButton>("spbGenerateReport")->click();
    ASSERT_GE(FDialogs->Shown().size(), 2);
    EXPECT_EQ(FDialogs->Shown()[FDialogs->Shown().size() - 2].text, BackInUseQuestion({0}));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral(" Não existem imagens selecionadas "));
    EXPECT_FALSE(buffer.GetUseInReport(0));
    EXPECT_TRUE(Find<QToolButton>("spbDontUseIt")->isChecked());
    EXPECT_FALSE(notice->isVisibleTo(FWindow));
}

TEST_F(ExaminationWindowTest, ASelectedRegionIsAnalysedEditedAndChosenForTheReport)
{
    Open();
    QTest::mouseClick(Find<QToolButton>("spbCapture"), Qt::LeftButton);
    FMainSource->Push(EndotheliumFrame());
    ASSERT_TRUE(WaitUntil([&] { return Frames() == 1; }));
    QTest::mouseClick(Find<QPushButton>("btnAvanc1"), Qt::LeftButton);

    // A drag from the bottom-right to the top-left corner of the cells.
    auto* view = Find<TFrameView>("imgActual");
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(kCellsRight, kCellsBottom));
    QTest::mouseMove(view, QPoint(300, 150));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(kCellsLeft, kCellsTop));
    const TBFrameBuffer& buffer = FWindow->Session().FrameBuffer();
    ASSERT_NE(buffer.GetMatrix(0), nullptr) << FDialogs->LastText().toStdString();
    EXPECT_EQ(buffer.GetRegion(0), (TRegion{kCellsLeft, kCellsTop, kCellsRight, kCellsBottom}));
    EXPECT_EQ(view->Picture(), FWindow->Analysis().View().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(Text("lblInfoArea"), QStringLiteral("0.1185")); // 216 x 280 pixels of 0.0014 mm
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{true, true, true, false}));
    EXPECT_TRUE(Find<QPushButton>("btnAvanc2")->isEnabled());

    QTest::mouseClick(Find<QPushButton>("btnAvanc2"), Qt::LeftButton);
    EXPECT_EQ(Find<QTabWidget>("pgExamination")->currentIndex(), 2);
    QTest::mouseClick(Find<TFrameView>("img0"), Qt::LeftButton);
    auto* plot = Find<TFrameView>("imgFrameToPlot");
    EXPECT_EQ(plot->size(), QSize(518, 672)); // the region x 2 x 1.2
    EXPECT_EQ(plot->Picture(), buffer.Frame(0).ProcessedImage.convertToFormat(QImage::Format_RGB32));

    // The view position of a marker in the middle of the region.
    const TDistMatrix& matrix = *buffer.GetMatrix(0);
    QPoint at;
    for (int k = 1; k <= matrix.MarkerCount() && at.isNull(); ++k)
        if (matrix.Cells()[k].Area > 0 && matrix.Cells()[k].Row >= 160)
            at = QPoint(2 * static_cast<int>(std::nearbyint((matrix.Cells()[k].Col - kCellsLeft) * 1.2)),
                        2 * static_cast<int>(std::nearbyint((matrix.Cells()[k].Row - kCellsTop) * 1.2)));
    const int detected = matrix.MarkerCount();
    QTest::mouseClick(Find<QToolButton>("spbDeleteCell"), Qt::LeftButton);
    QTest::mouseClick(plot, Qt::LeftButton, {}, at);
    EXPECT_EQ(buffer.GetMatrix(0)->MarkerCount(), detected - 1);
    EXPECT_EQ(Text("lblCellCount"), QString::number(buffer.GetCellCount(0)));
    QTest::mouseClick(plot, Qt::LeftButton, Qt::ControlModifier, at); // Ctrl adds under "Remover células"
    EXPECT_EQ(buffer.GetMatrix(0)->MarkerCount(), detected);
    EXPECT_EQ(plot->Picture(), buffer.Frame(0).ProcessedImage.convertToFormat(QImage::Format_RGB32));

    // "Não usar", then a display change: the frame is back in use and its indicator lime.
    const auto indicator = [&] { return Find<QFrame>("shpSelected")->palette().color(QPalette::Window); };
    QTest::mouseClick(Find<QToolButton>("spbDontUseIt"), Qt::LeftButton);
    EXPECT_FALSE(buffer.GetUseInReport(0));
    EXPECT_EQ(indicator(), QColor(Qt::red));
    QTest::mouseClick(Find<QToolButton>("spbCellAll"), Qt::LeftButton);
    EXPECT_TRUE(buffer.GetUseInReport(0));
    EXPECT_EQ(indicator(), QColor(Qt::green));
    EXPECT_TRUE(Find<QToolButton>("spbUseIt")->isChecked());

    auto* generate = Find<QToolButton>("spbGenerateReport");
    EXPECT_FALSE(generate->isEnabled());
    QTest::mouseClick(Find<QToolButton>("spbPrintIt"), Qt::LeftButton);
    EXPECT_EQ(FWindow->Session().ReportFrame(), 0);
    EXPECT_TRUE(generate->isEnabled());
    QTest::mouseClick(Find<QToolButton>("spbDontPrintIt"), Qt::LeftButton);
    EXPECT_FALSE(generate->isEnabled());
    QTest::mouseClick(Find<QToolButton>("spbPrintIt"), Qt::LeftButton);
    FDialogs->Answer(true); // the frame put back in use by the redraw is kept in use
    QTest::mouseClick(generate, Qt::LeftButton);
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{true, true, true, true}));
    EXPECT_TRUE(Find<QPushButton>("btnAvanc3")->isEnabled());
    EXPECT_EQ(buffer.Results().FrameCount, 1);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->LastText(), BackInUseQuestion({0}));
}

// The buttons and labels of a page that are shown smaller than they need (narrower or lower than their
// minimum, or a wrapped label lower than its text at its width) or not whole (cut off or covered).
QStringList Squashed(QWidget* page)
{
    QStringList squashed;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(widget);
        if ((!label && !qobject_cast<QAbstractButton*>(widget)) || !widget->isVisibleTo(page))
            continue;
        QSize needed = widget->minimumSizeHint();
        if (label && label->wordWrap())
            needed.setHeight(label->heightForWidth(label->width()));
        const QString name = widget->objectName() + QStringLiteral(" \"") +
                             (label ? label->text().left(20) : qobject_cast<QAbstractButton*>(widget)->text()) +
                             QStringLiteral("\"");
        if (widget->width() < needed.width() || widget->height() < needed.height())
            squashed << QStringLiteral("%1 %2x%3 < %4x%5")
                            .arg(name)
                            .arg(widget->width())
                            .arg(widget->height())
                            .arg(needed.width())
                            .arg(needed.height());
        else if (widget->visibleRegion().boundingRect() != widget->rect())
            squashed << name + QStringLiteral(" out of sight");
    }
    return squashed;
}

TEST_F(ResultsWindowTest, FitAndFinishEveryPageIsReadableFrom1280x800Up)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    auto* pages = Find<QTabWidget>("pgExamination");
    for (int page = 0; page < 4; ++page)
        pages->setTabVisible(page, true);
    // The examination window fills the main window's area below its menu and above its status line.
    for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
        FWindow->window()->resize(screen.width(), screen.height() - 80);
        for (int page = 0; page < 4; ++page) {
            pages->setCurrentIndex(page);
            for (const char* display : {"spbCellsBW", "spbCellsColor"}) {
                Find<QToolButton>(display)->click();
                QCoreApplication::processEvents();
                EXPECT_EQ(Squashed(pages->widget(page)), QStringList())
                    << screen.width() << "x" << screen.height() << ", page " << page << ", " << display;
            }
        }
    }
}

// The joystick through the simulator on a pseudo-terminal: the button's messages come as the instrument
// sends them, with the camera running at its own pace.
class JoystickTest : public ExaminationWindowTest {
protected:
    void SetUp() override
    {
        ExaminationWindowTest::SetUp();
        const QString link = FLinkFolder.Path(FLinkFolder.UniqueName() + QStringLiteral(".tty"));
        FSim = std::make_unique<TInstrumentSim>(link);
        ASSERT_TRUE(FSim->Started());
        Settings.Set("HARDWARE", "comPort", link);
        FRealLink = std::make_unique<TExamLinkMakerScope>([] { return std::make_unique<TSerial>(); });
        Open();
        ASSERT_EQ(FSim->Received(3), (QStringList{"V000", "I001", "C001"}));
        QObject::connect(&FCamera, &QTimer::timeout, [this] {
            if (FMainSource)
                FMainSource->Push(kFrame);
        });
        FCamera.start(33);
    }
    void TearDown() override
    {
        FCamera.stop();
        ExaminationWindowTest::TearDown();
    }

    TLinkFolder FLinkFolder;
    std::unique_ptr<TInstrumentSim> FSim;
    std::unique_ptr<TExamLinkMakerScope> FRealLink;
    QTimer FCamera;
};

TEST_F(JoystickTest, AClickStoresOneFrameAndAHoldStartsContinuousCapture)
{
    ASSERT_TRUE(FSim->Control(QStringLiteral("click")));
    ASSERT_TRUE(WaitUntil([&] { return Frames() == 1; }));
    QTest::qWait(TCaptureController::kJoystickHoldMs + 300);
    EXPECT_EQ(Frames(), 1) << "released at once: no continuous capture";
    EXPECT_EQ(Find<QToolButton>("spbAutoCapture")->text(), QStringLiteral("Sequencial"));
    EXPECT_EQ(Tabs()[1], true);

    ASSERT_TRUE(FSim->Control(QStringLiteral("hold 1800")));
    ASSERT_TRUE(WaitUntil([&] { return Frames() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return FWindow->Capture()->IsContinuousRunning(); }, 4000));
    EXPECT_EQ(Find<QToolButton>("spbAutoCapture")->text(), QStringLiteral("Parar"));
    EXPECT_TRUE(WaitUntil([&] { return Frames() > 4; }));
    EXPECT_TRUE(FDialogs->Shown().isEmpty());

    FDialogs->Answer(true);
    QTest::mouseClick(Find<QToolButton>("SpbSair"), Qt::LeftButton);
    EXPECT_EQ(FSim->Received(4).value(3), QStringLiteral("S000"));
}

// A stored examination as the loader hands it over: figures, texts, eye, fixation, pictures.
// Its pictures are in the examination's own folder below the image root of the settings the window loads.
TExame StoredExamination(const TCameraSettings& settings)
{
    IniSettings = std::make_unique<TBIniSettings>(settings.Path);
    const QString folder = ImageStore::ExaminationFolder(ImageStore::WorkstationRoot(), 7);
    QDir().mkpath(folder);
    TExame stored;
    stored.ID = 7;
    stored.PacienteID = 1;
    stored.Data = QStringLiteral("14/06/2020");
    stored.Hora = QStringLiteral("09:00:00");
    stored.Idade = 99; // whatever the record says, the window shows the age on the examination date
    stored.Olho = 1;
    stored.FixSide = QStringLiteral("N");
    stored.FixPos = 8;
    stored.Figures.CellCount = 100;
    stored.Figures.Sides6 = 5;
    stored.Figures.Density = 2450;
    stored.Figures.AnalysedArea = 0.125;
    stored.Figures.AreaSD = 12.5;
    stored.Figures.MinArea = 100.25;
    stored.Figures.MeanArea = 400.5;
    stored.Figures.MaxArea = 900.75;
    stored.Figures.AreaCV = 0.35;
    stored.TotalIMG = 3;
    stored.PaqMed = 540;
    stored.Diagnostico = QString(250, QLatin1Char('d')); // longer than the typing limit: shown whole
    stored.Observacao = QStringLiteral("Sem nota");
    QImage crop(196, 254, QImage::Format_RGB888);
    crop.fill(Qt::red);
    stored.ImgCropOrig = folder + QStringLiteral("/Crop.bmp");
    crop.save(stored.ImgCropOrig, "BMP");
    stored.ImgCropProc = folder + QStringLiteral("/Process.bmp"); // never written: missing
    return stored;
}

TEST_F(ExaminationWindowTest, AStoredExaminationShowsItsRecordWithTheAgeAtItsDateAndNamesAMissingPicture)
{
    const TExame stored = StoredExamination(Settings);
    Open(7, stored);
    EXPECT_EQ(Text("lblAge"), QStringLiteral("Idade : 39 Anos")) << "born 15/06/1980, examined 14/06/2020";
    EXPECT_EQ(FWindow->Session().Exam().Idade, 39);
    EXPECT_EQ(Text("Lbl_Eye"), QStringLiteral("Olho : OS"));
    EXPECT_EQ(Text("Lbl_Fix"), QStringLiteral("Fixação : 8h (N)"));
    EXPECT_EQ(FWindow->Session().Eye(), 1);
    EXPECT_TRUE(Find<QToolButton>("spbPrintPreview")->isEnabled());
    EXPECT_EQ(Find<QPlainTextEdit>("memDiag")->toPlainText(), stored.Diagnostico);
    EXPECT_EQ(Find<QPlainTextEdit>("memOBS")->toPlainText(), QStringLiteral("Sem nota"));
    const std::pair<const char*, const char*> figures[] = {
        {"lblTotalCellsValue", "100"}, {"lblTotalAreaValue", "0.125"}, {"lblDensityValue", "2450"},
        {"lblSDValue", "12.50"},       {"lblMinSizeValue", "100.25"},   {"lblAvgSizeValue", "400.50"},
        {"lblMaxSizeValue", "900.75"}, {"lblHexCellsValue", "05"},      {"lblCVValue", "35"},
        {"lblImgsQttyUsedValue", "3"}, {"lblAvgPaqValue", "540"}};
    for (const auto& [label, text] : figures)
        EXPECT_EQ(Text(label), QString::fromUtf8(text)) << label;
    EXPECT_FALSE(Find<QLabel>("imgCropped")->pixmap().isNull()) << "the picture that exists is shown";
    EXPECT_TRUE(Find<QLabel>("imgCroppedProcessed")->pixmap().isNull());
    const QStringList warnings = Shown(TScriptedDialogs::TKind::Warning);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.first().contains(stored.ImgCropProc)) << warnings.first().toStdString();
    EXPECT_FALSE(warnings.first().contains(stored.ImgCropOrig));
}

TEST_F(ExaminationWindowTest, AStoredExaminationOfAPatientWithoutBirthDateOpensWithTheAgeUnknown)
{
    FDatabase->Execute({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (4322, 'Sem Data')")});
    TExame stored = StoredExamination(Settings);
    stored.PacienteID = 2;
    stored.Figures.CellCount = 0; // no cells: no hexagonal share, and no division error
    stored.Figures.Sides6 = 0;
    Open(7, stored);
    EXPECT_EQ(Text("lblAge"), QStringLiteral("Idade : desconhecida"));
    EXPECT_TRUE(Find<QLineEdit>("edtDateOfBirth")->text().isEmpty());
    EXPECT_EQ(Text("lblHexCellsValue"), QStringLiteral("00"));
    EXPECT_EQ(Text("Lbl_Fix"), QStringLiteral("Fixação : 8h (N)"));
    EXPECT_TRUE(Shown(TScriptedDialogs::TKind::Information)
                    .contains(QStringLiteral("Polycyte: Não será possível plotar o gráfico de densidade até que uma "
                                             "data de nascimento válida seja inserida!")));
    EXPECT_TRUE(Shown(TScriptedDialogs::TKind::Error).isEmpty());
}

TEST_F(ExaminationWindowTest, HexagonalShareOfAStoredExaminationIsAPercentageOfAtLeastTwoDigits)
{
    const struct {
        std::uint16_t cells;
        std::uint16_t hexagonal;
        const char* shown;
    } cases[] = {{10, 7, "70"}, {100, 5, "05"}, {3, 3, "100"}};
    for (const auto& c : cases) {
        TExame stored;
        stored.ID = 8;
        stored.PacienteID = 1;
        stored.Data = QStringLiteral("14/06/2020");
        stored.Figures.CellCount = c.cells;
        stored.Figures.Sides6 = c.hexagonal;
        Open(8, stored);
        EXPECT_EQ(Text("lblHexCellsValue"), QLatin1String(c.shown)) << c.cells << " " << c.hexagonal;
        delete FWindow;
    }
}

} // namespace

// ---- Results, saving and the report ----


TEST_F(ResultsWindowTest, GenerateSaveAndPrintAfterTheCaptureWasEmptied)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    ASSERT_TRUE(FWindow->Session().Generated());
    const TExamResults results = FWindow->Session().Generated()->Results;
    ASSERT_GT(results.FrameCount, 0);
    EXPECT_EQ(Page()->ShownSummary(), SummaryOf(RecordToSave(FWindow->Session(), {}, {})));
    EXPECT_EQ(Page()->Charts().Polymegathism.size(), 7u);
    EXPECT_FALSE(Page()->Charts().Polymorphism.empty());
    EXPECT_EQ(Page()->Charts().Density[3].Points.size(), 1u); // the patient has a plausible birth date
    EXPECT_FALSE(Page()->CroppedPicture().isNull());
    EXPECT_FALSE(Page()->imgCroppedProcessed->pixmap().isNull());
    EXPECT_TRUE(Tabs()[3]);
    EXPECT_TRUE(Find<QPushButton>("btnAvanc3")->isEnabled());
    EXPECT_EQ(Find<QTabWidget>("pgExamination")->currentIndex(), pgResults) << "the results are shown at once";

    Page()->memDiag->setPlainText(QStringLiteral("linha 1\nlinha 2"));
    FWindow->spb_Save_ExameClick();
    const TExame& exam = FWindow->Session().Exam();
    ASSERT_GT(exam.ID, 0) << FDialogs->LastText().toStdString();
    FSaved.push_back(exam.ID);
    EXPECT_EQ(Shown(TScriptedDialogs::TKind::Information).last(), QStringLiteral("Polycyte: Exame Salvo com Sucesso!"));
    EXPECT_EQ(exam.Figures.Sides6, results.Figures.Sides6);
    EXPECT_EQ(exam.Diagnostico, QStringLiteral("linha 1\nlinha 2\n"));
    EXPECT_TRUE(Find<QWidget>("Pnl_Exm_Time")->isVisibleTo(FWindow));
    EXPECT_EQ(Text("Lbl_ExmDate"), exam.Data + QStringLiteral(" - ") + exam.Hora);
    EXPECT_FALSE(Find<QToolButton>("spb_Save_Exame")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("spbPrintPreview")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("spbOutroOlho")->isEnabled());
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{false, false, false, true}));

    // The report, with the capture emptied: the saved figures as the page shows them, the charts rebuilt from
    // the record, the pictures of the report frame.
    FWindow->spbPrintPreviewClick();
    ASSERT_NE(FWindow->Report(), nullptr) << FDialogs->LastText().toStdString();
    const TReportContent& report = FWindow->Report()->Content();
    EXPECT_EQ(report.Figures, Page()->ShownSummary());
    EXPECT_EQ(report.Charts.Polymorphism, Page()->Charts().Polymorphism);
    EXPECT_EQ(report.Charts.Polymegathism, Page()->Charts().Polymegathism);
    EXPECT_EQ(report.Diagnosis, QStringLiteral("linha 1\nlinha 2"));
    EXPECT_EQ(report.Fixation, QStringLiteral("0 (Central)"));
    EXPECT_EQ(report.Cropped.convertToFormat(QImage::Format_RGB888),
              Page()->CroppedPicture().convertToFormat(QImage::Format_RGB888));
    ASSERT_NE(FWindow->Report()->PreviewDialog(), nullptr);
    EXPECT_EQ(FWindow->Report()->PreviewDialog()->windowTitle(), QStringLiteral("Relatório"));
    FWindow->Report()->PreviewDialog()->close();

    // "Salvar PDF": a file named after the patient, eye and date in the folder picked, remembered.
    QTemporaryDir folder;
    FDialogs->AnswerPath(folder.path());
    FWindow->spbSavePDFClick();
    const QString pdf =
        QDir(folder.path()).filePath(ReportFileName(QStringLiteral("Maria da Silva"), 0, exam.Data, exam.Hora));
    EXPECT_TRUE(QFile::exists(pdf)) << FDialogs->LastText().toStdString();
    EXPECT_EQ(IniSettings->GetReportFolder(), folder.path());
    FDialogs->AnswerPath(folder.path());
    FWindow->spbSavePDFClick();
    const QString offered = FDialogs->Choices().last().offered;
    EXPECT_EQ(offered, folder.path());

    // The page's command writes the stored examination as it is now, not an earlier preview's (which may be of
    // the other eye): texts changed since the save are saved first. The preview's own command writes what the
    // preview shows.
    Page()->memDiag->setPlainText(QStringLiteral("escrito depois"));
    FDialogs->Answer(true);
    FDialogs->AnswerPath(folder.path());
    FWindow->spbSavePDFClick();
    const TExame& resaved = FWindow->Session().Exam();
    EXPECT_EQ(resaved.ID, exam.ID);
    const QString again = QDir(folder.path())
                              .filePath(ReportFileName(QStringLiteral("Maria da Silva"), 0, resaved.Data, resaved.Hora));
    EXPECT_TRUE(PdfText(again).contains(QStringLiteral("escrito depois"))) << FDialogs->LastText().toStdString();
    FDialogs->AnswerPath(folder.path());
    emit FWindow->Report()->SavePdfRequested();
    EXPECT_FALSE(PdfText(pdf).contains(QStringLiteral("escrito depois")));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("linha 2")));
}

TEST_F(ResultsWindowTest, AFailedSaveKeepsSalvarUsableAndASecondTryStores)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    FWindow->Session().Exam().MedicoID = 0;
    FWindow->spb_Save_ExameClick();
    EXPECT_EQ(Shown(TScriptedDialogs::TKind::Error).last(), QStringLiteral("ERRO: Selecione um Médico Responsável!"));
    EXPECT_EQ(FWindow->Session().Exam().ID, -1);
    EXPECT_TRUE(FWindow->Session().Exam().Data.isEmpty());
    EXPECT_TRUE(Find<QToolButton>("spb_Save_Exame")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("Pnl_Exm_Time")->isVisibleTo(FWindow));
    EXPECT_EQ(Frames(), 1); // the capture is kept for the next try

    // Printing a failed save has nothing saved to print.
    FWindow->spbPrintPreviewClick();
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Salve o Exame Antes de Imprimir!"));
    EXPECT_EQ(FWindow->Report(), nullptr);

    FWindow->Session().Exam().MedicoID = 3;
    FWindow->spb_Save_ExameClick();
    ASSERT_GT(FWindow->Session().Exam().ID, 0) << FDialogs->LastText().toStdString();
    FSaved.push_back(FWindow->Session().Exam().ID);
    EXPECT_FALSE(Find<QToolButton>("spb_Save_Exame")->isEnabled());
}

// A commit the database refuses after the row was written: no success is announced, the row and its new
// pictures are undone, the capture and "Salvar" stay, and a second try stores the examination.
TEST_F(ResultsWindowTest, ACommitTheDatabaseRefusesIsNoSuccessAndKeepsTheCapture)
{
    FDatabase->Execute({QStringLiteral("create exception E_COMMIT_RECUSADO 'commit recusado'"),
                        QStringLiteral("create trigger T_COMMIT_RECUSADO on transaction commit as begin "
                                       "if (exists(select 1 from EXAME where EXM_OBSERVACAO starting with 'recusar')) "
                                       "then exception E_COMMIT_RECUSADO; end")});
    FModule = FDatabase->Connect(); // a connection sees the database's triggers as they were when it attached
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    Page()->memOBS->setPlainText(QStringLiteral("recusar"));
    FWindow->spb_Save_ExameClick();
    EXPECT_TRUE(Shown(TScriptedDialogs::TKind::Information).filter(QStringLiteral("Salvo")).isEmpty());
    ASSERT_FALSE(Shown(TScriptedDialogs::TKind::Error).isEmpty());
    EXPECT_TRUE(Shown(TScriptedDialogs::TKind::Error).last().contains(QStringLiteral("não foi gravado")))
        << FDialogs->LastText().toStdString();
    EXPECT_EQ(FWindow->Session().Exam().ID, -1);
    EXPECT_EQ(Frames(), 1);
    EXPECT_TRUE(Find<QToolButton>("spb_Save_Exame")->isEnabled());
    // The pictures of the undone row go with it, and the record has nothing saved to print.
    const QRegularExpression refused(QStringLiteral("O exame (\\d+) não foi gravado"));
    const QRegularExpressionMatch match = refused.match(Shown(TScriptedDialogs::TKind::Error).last());
    ASSERT_TRUE(match.hasMatch());
    const TExaminationStore store(*FModule, ProgramFolder::Path(), IniSettings->GetImagesPath());
    EXPECT_FALSE(QFileInfo::exists(store.Folder(match.captured(1).toInt())));
    EXPECT_TRUE(FWindow->Session().Exam().Data.isEmpty());
    EXPECT_TRUE(FWindow->Session().Exam().ImgCropOrig.isEmpty());
    FWindow->spbPrintPreviewClick();
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Salve o Exame Antes de Imprimir!"));
    const auto other = FDatabase->Connect();
    EXPECT_TRUE(SelectRows(*other, QStringLiteral("select EXM_ID from EXAME where EXM_OBSERVACAO starting with "
                                                  "'recusar'"))
                    .isEmpty());

    Page()->memOBS->setPlainText(QStringLiteral("aceitar"));
    FWindow->spb_Save_ExameClick();
    ASSERT_GT(FWindow->Session().Exam().ID, 0) << FDialogs->LastText().toStdString();
    FSaved.push_back(FWindow->Session().Exam().ID);
    EXPECT_EQ(Shown(TScriptedDialogs::TKind::Information).last(), QStringLiteral("Polycyte: Exame Salvo com Sucesso!"));
    EXPECT_EQ(Frames(), 0);
    FDatabase->Execute(
        {QStringLiteral("drop trigger T_COMMIT_RECUSADO"), QStringLiteral("drop exception E_COMMIT_RECUSADO")});
}

TEST_F(ResultsWindowTest, GeneratingWithoutFramesInUseSaysSoAndLeavesThePage)
{
    Open();
    AnalysedFrame();
    FWindow->Session().FrameBuffer().SetUseInReport(0, false);
    FWindow->spbGenerateReportClick();
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral(" Não existem imagens selecionadas "));
    EXPECT_EQ(Page()->lblTotalCellsValue->text(), QString());
    EXPECT_TRUE(Page()->Charts().Polymorphism.empty());
    EXPECT_TRUE(Tabs()[3]);
}

namespace {

// A stored picture path rewritten to lead outside the examination's own folder is neither shown by the review
// nor embedded in an archived report: both say which examination's picture was refused.
TEST_F(ResultsWindowTest, HardeningTwoAPictureOutsideItsFolderIsNeitherShownNorArchived)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    FWindow->spb_Save_ExameClick();
    const std::int32_t id = FWindow->Session().Exam().ID;
    ASSERT_GT(id, 0) << FDialogs->LastText().toStdString();
    FSaved.push_back(id);
    delete FWindow;

    QTemporaryDir outside;
    const QString foreign = outside.filePath(QStringLiteral("segredo.bmp"));
    ASSERT_TRUE(GreyFrame(10, 10).save(foreign, "BMP"));
    FModule->Execute(QStringLiteral("update EXAME set EXM_IMG_CROP_ORIG = '%1' where EXM_ID = %2").arg(foreign).arg(id));
    FModule->Commit();

    const TStoredReport report = ReportArchive::Load(*FModule, id, QDateTime::currentDateTime());
    EXPECT_TRUE(report.Build.Content.Cropped.isNull()) << "nothing of it is embedded";
    const QString dicom = outside.filePath(QStringLiteral("relatorio.dcm"));
    const QString refusal = ReportArchive::WriteDicom(report, dicom, QStringLiteral("1.2.826.0.1.3680043.10.1234"));
    EXPECT_TRUE(refusal.contains(QStringLiteral("exame %1").arg(id))) << refusal.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dicom));

    TExame stored;
    ASSERT_TRUE(TDExamination(*FModule).LoadExamination(id, stored));
    FDialogs->Clear();
    Open(id, stored);
    EXPECT_TRUE(Page()->CroppedPicture().isNull());
    EXPECT_FALSE(Page()->ProcessedPicture().isNull()) << "the picture inside its folder is still shown";
    const QStringList warnings = Shown(TScriptedDialogs::TKind::Warning);
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.join(QLatin1Char('\n')).contains(QStringLiteral("exame %1").arg(id)))
        << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace {

// Ended by the system with frames not saved: the window closes without asking anything, stops the cameras and
// the instrument, and keeps the frames, their choices and the texts where the next start finds them; reopened
// from there, the examination is back on "Imagens capturadas", and discarding it removes what was kept.
TEST_F(ResultsWindowTest, HardeningTwoAnExaminationEndedByTheSystemIsKeptAndReopened)
{
    Open();
    ASSERT_TRUE(CaptureOne());
    AnalysedFrame(); // frame 1, analysed and chosen for the report
    Page()->memDiag->setPlainText(QStringLiteral("guardado ao encerrar"));
    const TRegion region = FWindow->Session().FrameBuffer().GetRegion(1);
    const TCellFigures figures = FWindow->Session().FrameBuffer().GetFigures(1);
    for (const QString& folder : ExamRecovery::Pending(DataRoot::Path()))
        ExamRecovery::Discard(folder);

    FShell.FEnding = true;
    FDialogs->Clear();
    FWindow->close();
    EXPECT_TRUE(WaitUntil([&] { return !FWindow; }));
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(FInstrument.Commands.last(), QStringLiteral("S000"));
    const QStringList kept = ExamRecovery::Pending(DataRoot::Path());
    ASSERT_EQ(kept.size(), 1);
    const TRecoveredExam recovered = ExamRecovery::Read(kept.first());
    EXPECT_EQ(recovered.PatientId, 1);
    EXPECT_EQ(recovered.DoctorId, 3);
    ASSERT_EQ(recovered.Frames.size(), 2u);
    EXPECT_EQ(recovered.ReportFrame, 1);
    EXPECT_EQ(recovered.Diagnosis, QStringLiteral("guardado ao encerrar"));

    FShell.FEnding = false;
    Open();
    FWindow->RestoreRecovered(recovered);
    EXPECT_EQ(Frames(), 2);
    EXPECT_EQ(FWindow->Session().FrameBuffer().GetRegion(1), region);
    EXPECT_EQ(FWindow->Session().FrameBuffer().GetFigures(1), figures) << "analysed again as it was";
    EXPECT_EQ(FWindow->Session().ReportFrame(), 1);
    EXPECT_EQ(Tabs(), (std::array<bool, 4>{true, true, true, false}));
    EXPECT_EQ(Text("Lbl_Fix"), QStringLiteral("Fixação : 0h")) << "as a new examination shows it";
    EXPECT_EQ(Page()->memDiag->toPlainText(), QStringLiteral("guardado ao encerrar"));

    FDialogs->Answer(true); // "Descartar o exame não salvo?"
    FWindow->close();
    EXPECT_TRUE(WaitUntil([&] { return !FWindow; }));
    EXPECT_TRUE(ExamRecovery::Pending(DataRoot::Path()).isEmpty());
}

// The system ends the program while "Descartar o exame não salvo?" waits for the operator: whatever the box answers
// as it goes away, the examination is kept for the next start of the same user, in a folder only that user opens.
TEST_F(ResultsWindowTest, SeveralPeopleAnExaminationIsKeptWhenTheProgramEndsDuringAQuestion)
{
    Open();
    ASSERT_TRUE(CaptureOne());
    for (const QString& folder : ExamRecovery::Pending(DataRoot::Path()))
        ExamRecovery::Discard(folder);

    FDialogs->Clear();
    FDialogs->WhileAsking([this] { FShell.FEnding = true; });
    FDialogs->Answer(true); // the box went away as if "Sim" had been pressed
    FWindow->close();
    EXPECT_TRUE(WaitUntil([&] { return !FWindow; }));
    const QStringList kept = ExamRecovery::Pending(DataRoot::Path());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(kept.first()).absolutePath(), ExamRecovery::UserFolder(DataRoot::Path()));
    EXPECT_EQ(SharedFiles::Mode(ExamRecovery::UserFolder(DataRoot::Path())), SharedFiles::kPersonalFolderMode);
    EXPECT_EQ(SharedFiles::Mode(ExamRecovery::RootFolder(DataRoot::Path())), SharedFiles::kFolderMode);
    EXPECT_EQ(ExamRecovery::Read(kept.first()).Frames.size(), 1u);
    FShell.FEnding = false;
    ExamRecovery::Discard(kept.first());
}

// An examination that cannot be kept when the system ends the program is said in a message box, not only on the
// error output: it is the last chance anyone hears of it.
TEST_F(ResultsWindowTest, SeveralPeopleAnExaminationThatCannotBeKeptIsSaidInADialog)
{
    Open();
    ASSERT_TRUE(CaptureOne());
    const QString root = ExamRecovery::RootFolder(DataRoot::Path());
    QDir(root).removeRecursively();
    QFile blocker(root); // a file where the folder should be: nothing can be made below it, not even by root
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(ExamRecovery::KeepRefusal(DataRoot::Path()).isEmpty());

    FShell.FEnding = true;
    FDialogs->Clear();
    FWindow->close();
    EXPECT_TRUE(WaitUntil([&] { return !FWindow; }));
    FShell.FEnding = false;
    QFile::remove(root);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().first().kind, TScriptedDialogs::TKind::Error);
    EXPECT_TRUE(FDialogs->LastText().startsWith(QStringLiteral("O exame não salvo não pôde ser guardado")))
        << FDialogs->LastText().toStdString();
}

} // namespace
