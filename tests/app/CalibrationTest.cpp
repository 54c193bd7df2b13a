// Calibration: the factor and area of a selection, the capture button's steps, and the window offscreen over a
// scripted main camera, from the live picture to the factor written to the settings.
#include "CalibrationSteps.h"
#include "CameraTestSupport.h"
#include "FrameView.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "ScriptedVideoSource.h"
#include "UBVideoGrabber_Espec_C.h"
#include "UFrmCalibracao.h"
#include "VideoPreview.h"
#include "VideoSourceFactory.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

TEST(CalibrationFiguresTest, TheFactorIsTheTargetWidthOverTheSelectionWidth)
{
    // Each row gives the signed selection width and its pixel area. The expected texts fit factor
    // = 0.9 / |width| and area = pixels × factor². For example, 300 gives 0.9 / 300 = 0.003000 and
    // 60000 × 0.000009 = 0.5400, while 640 gives 0.00140625, printed as 0.001406.
    struct TCase {
        int width;
        std::int64_t area;
        const char* factor;
        const char* areaMm2;
        bool accepted;
    };
    const TCase cases[] = {
        {300, 300 * 200, "0.003000", "0.5400", true},
        {-300, 300 * 200, "0.003000", "0.5400", true}, // dragged right to left
        {1, 1, "0.900000", "0.8100", true},
        {640, 640 * 480, "0.001406", "0.6075", true},
        {450, 450 * 450, "0.002000", "0.8100", true},
        {0, 0, "0.000000", "0.0000", false},
    };
    for (const TCase& c : cases) {
        const TCalibrationFigures figures = CalibrationFigures(c.width, c.area);
        EXPECT_EQ(CalibrationFactorText(figures), QString::fromLatin1(c.factor)) << c.width;
        EXPECT_EQ(CalibrationAreaText(figures), QString::fromLatin1(c.areaMm2)) << c.width;
        // A selection counts as accepted exactly when its refusal text is empty.
        EXPECT_EQ(CalibrationRefusal(figures).isEmpty(), c.accepted) << c.width;
    }
}

TEST(CalibrationCaptureTest, TheButtonGoesFromLiveToFrozenAndBack)
{
    using S = TCalibrationCapture::TState;
    using C = TCalibrationCapture::TClickAction;
    using T = TCalibrationCapture::TTickAction;
    TCalibrationCapture capture;
    // The opening caption is "Captura", while every later return to live shows "Capturar". The
    // table below checks the later one.
    EXPECT_EQ(capture.Caption(), QStringLiteral("Captura"));
    // A tick that finds a frame ready does nothing until a click has asked for one.
    EXPECT_EQ(capture.Tick(true, 0), T::Wait) << "no frame was asked for";

    // Each step: a click (or a tick with the frame's state and the time waited) and what follows.
    struct TStep {
        bool click;
        bool frameReady;
        std::int64_t waitedMs;
        // Click and Tick return different enums, so the expected action is kept as an int to fit
        // both in one column.
        int action; // a C or a T
        S state;
        const char* caption;
        bool canSelect;
    };
    // Trace: a click asks for a frame; ticks wait until one is ready, then freeze it and allow a
    // selection; a second click resumes live. A click during the wait also resumes live, and the
    // frame that arrives late is ignored. Finally, a wait of kFrameWaitMs - 1 still waits, and
    // exactly kFrameWaitMs gives up and returns to live.
    const TStep steps[] = {
        {true, false, 0, int(C::RequestFrame), S::Waiting, "Ao Vivo", false},
        {false, false, 10, int(T::Wait), S::Waiting, "Ao Vivo", false},
        {false, true, 20, int(T::Freeze), S::Frozen, "Ao Vivo", true},
        {false, true, 30, int(T::Wait), S::Frozen, "Ao Vivo", true},
        {true, false, 0, int(C::ResumeLive), S::Live, "Capturar", false},
        {true, false, 0, int(C::RequestFrame), S::Waiting, "Ao Vivo", false},
        {true, false, 0, int(C::ResumeLive), S::Live, "Capturar", false}, // left before the frame came
        {false, true, 40, int(T::Wait), S::Live, "Capturar", false},      // ... so it freezes nothing
        {true, false, 0, int(C::RequestFrame), S::Waiting, "Ao Vivo", false},
        {false, false, TCalibrationCapture::kFrameWaitMs - 1, int(T::Wait), S::Waiting, "Ao Vivo", false},
        {false, false, TCalibrationCapture::kFrameWaitMs, int(T::GiveUp), S::Live, "Capturar", false},
    };
    int index = 0;
    for (const TStep& step : steps) {
        // Clicks and ticks act on the same capture object, so each row starts from the state the
        // previous row left.
        const int action = step.click ? int(capture.Click()) : int(capture.Tick(step.frameReady, step.waitedMs));
        EXPECT_EQ(action, step.action) << "step " << index;
        EXPECT_EQ(capture.State(), step.state) << "step " << index;
        EXPECT_EQ(capture.Caption(), QString::fromUtf8(step.caption)) << "step " << index;
        EXPECT_EQ(capture.CanSelect(), step.canSelect) << "step " << index;
        ++index;
    }
}

// The window over a scripted main camera and a copy of the factory settings.
class CalibrationWindowTest : public ::testing::Test {
protected:
    // The factory hook keeps a pointer to each source it makes, so the tests can push frames to
    // the camera the window opened. FSource is declared before FCameras, so it already exists when
    // the hook writes it.
    CalibrationWindowTest()
        : FCameras([this](TCameraRole) {
              auto source = std::make_unique<TScriptedVideoSource>();
              FSource = source.get();
              return source;
          })
    {
    }

    void Open()
    {
        // WA_DeleteOnClose makes close() delete the window, which nulls the QPointer that the
        // tests wait on.
        FWindow = new TfrmCalibration;
        FWindow->setAttribute(Qt::WA_DeleteOnClose);
        FWindow->show();
        ASSERT_TRUE(FWindow->Grabber());
        ASSERT_TRUE(FSource);
        // Events the window queued while opening are delivered here, so the checks after Open see
        // the window fully started.
        DeliverQueued();
    }
    // If the window has already closed itself, the QPointer is null and this delete does nothing.
    void TearDown() override { delete FWindow; }

    template <typename T = QWidget>
    T* Find(const char* name)
    {
        // A missing child is reported by its object name, so a renamed widget points straight to
        // the failing lookup.
        T* found = FWindow->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString Text(const char* name) { return Find<QLabel>(name)->text(); }
    void Click(const char* name) { QTest::mouseClick(Find<QToolButton>(name), Qt::LeftButton); }
    TFrameView* View() { return Find<TFrameView>("imgCalibration"); }

    // Asks for a frame and lets the camera deliver it; true once the window shows it frozen.
    bool Freeze(const QImage& frame)
    {
        Click("spbCapture");
        FSource->Push(frame);
        // The comparison uses an RGB32 copy of the frame because that is the form the view holds
        // its picture in.
        return WaitUntil(
            [&] { return View()->isVisible() && View()->Picture() == frame.convertToFormat(QImage::Format_RGB32); });
    }
    void Drag(QPoint from, QPoint to)
    {
        // The press, the move through the midpoint and the release give the view the same run of
        // mouse events a real drag would.
        QTest::mousePress(View(), Qt::LeftButton, {}, from);
        QTest::mouseMove(View(), (from + to) / 2);
        QTest::mouseMove(View(), to);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, to);
    }
    QString StoredFactor()
    {
        // The value is read straight from the file, so it shows what was written rather than what
        // the program has loaded.
        return TBIniSettings::ReadValue(FSettings.Path, QStringLiteral("Str"), QStringLiteral("METRICS"),
                                        QStringLiteral("pixelToMM"));
    }

    TCameraSettings FSettings;
    // The scripted dialogs record every message box the window shows, so a test can require that
    // none appeared.
    TScriptedDialogsScope FDialogs;
    QPointer<TScriptedVideoSource> FSource;
    QPointer<TfrmCalibration> FWindow;

private:
    TVideoSourceMakerScope FCameras;
};

// The frame has the same 640 × 480 size that the camera reports, so view coordinates match frame
// pixels.
const QImage kTarget = FlatPicture(QColor(90, 90, 90), QSize(640, 480));

TEST_F(CalibrationWindowTest, OpensLiveOnTheMainChannelWithNothingToSelectOrAccept)
{
    // The channel must be stored before Open, because the window reads it when it opens the
    // camera.
    FSettings.Set("CAMERA", "mainCamChannel", QStringLiteral("2"));
    Open();
    EXPECT_EQ(FSource->OpenedIndex, 2);
    EXPECT_EQ(FSource->FrameSize(), QSize(640, 480));
    EXPECT_TRUE(FSource->IsRunning());
    EXPECT_EQ(Find<QToolButton>("spbCapture")->text(), QStringLiteral("Captura"));
    EXPECT_FALSE(Find<QToolButton>("spbMeasure")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("spbAcceptCalibration")->isEnabled());
    EXPECT_EQ(Text("lblAreaValue"), QStringLiteral("-"));
    EXPECT_EQ(Text("lblFactorValue"), QStringLiteral("-"));
    EXPECT_FALSE(View()->isVisible());
    // The 10 ms capture timer and the 500 ms read timer both exist from the start, but neither
    // runs while the picture is live.
    EXPECT_EQ(Find<QTimer>("tmrCalibration")->interval(), 10);
    EXPECT_EQ(Find<QTimer>("tmrReadValues")->interval(), 500);
    EXPECT_FALSE(Find<QTimer>("tmrCalibration")->isActive());
    EXPECT_FALSE(Find<QTimer>("tmrReadValues")->isActive());
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();

    FWindow->close();
    ASSERT_TRUE(WaitUntil([this] { return !FWindow; }));
    // After the window is deleted, the source is either gone or stopped.
    EXPECT_TRUE(!FSource || !FSource->IsRunning()) << "the camera stops with the window";
}

TEST_F(CalibrationWindowTest, ASelectionInEitherDirectionGivesTheFactorAndAcceptingWritesItAtOnce)
{
    Open();
    ASSERT_TRUE(Freeze(kTarget));
    EXPECT_EQ(Find<QToolButton>("spbCapture")->text(), QStringLiteral("Ao Vivo"));
    EXPECT_TRUE(Find<QToolButton>("spbMeasure")->isEnabled());
    EXPECT_TRUE(FWindow->Grabber()->Component()->Preview()->IsPaused());
    EXPECT_FALSE(Find<QTimer>("tmrCalibration")->isActive());

    Click("spbMeasure");
    // Each of the three drags spans 300 × 200 pixels: corner to corner, the same drag reversed,
    // and along the other diagonal. All three give 0.003000 and 0.5400.
    for (const auto& [from, to] :
         {std::pair{QPoint(100, 100), QPoint(400, 300)}, std::pair{QPoint(400, 300), QPoint(100, 100)},
          std::pair{QPoint(400, 100), QPoint(100, 300)}}) {
        Drag(from, to);
        ASSERT_TRUE(WaitUntil([this] { return Text("lblFactorValue") == QStringLiteral("0.003000"); }, 2000))
            << Text("lblFactorValue").toStdString();
        EXPECT_EQ(Text("lblAreaValue"), QStringLiteral("0.5400"));
        // The label is overwritten with "?" so the next wait sees a freshly computed value and not
        // the text left by the previous drag.
        FWindow->findChild<QLabel*>(QStringLiteral("lblFactorValue"))->setText(QStringLiteral("?"));
    }
    // The "?" set after the last drag is replaced again, so the window rewrites the figures while
    // the selection stands, not only on release.
    ASSERT_TRUE(WaitUntil([this] { return Text("lblFactorValue") == QStringLiteral("0.003000"); }, 2000));
    EXPECT_TRUE(Find<QToolButton>("spbAcceptCalibration")->isEnabled());
    // The rubber band is drawn over the frozen frame.
    EXPECT_NE(View()->Picture().pixelColor(250, 100), View()->Picture().pixelColor(250, 200));

    Click("spbAcceptCalibration");
    EXPECT_EQ(StoredFactor(), QStringLiteral("0.003000"));
    // The loaded factor stays at its start-up value of 0.0014. Accepting changes only the file.
    EXPECT_EQ(IniSettings->GetPixelToMM(), 0.0014) << "measurements keep the factor loaded at start-up";
    // Accepting stops the read timer, so the figures are no longer refreshed.
    EXPECT_FALSE(Find<QTimer>("tmrReadValues")->isActive());
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(CalibrationWindowTest, AZeroWidthSelectionIsRefusedAndNothingIsWritten)
{
    Open();
    ASSERT_TRUE(Freeze(kTarget));
    Click("spbMeasure");
    // This vertical drag has width 0 and height 200, so both figures come out as zero.
    Drag(QPoint(200, 100), QPoint(200, 300));
    // The Accept button is enabled even for a zero selection; the refusal comes only when it is
    // clicked.
    ASSERT_TRUE(WaitUntil([this] { return Find<QToolButton>("spbAcceptCalibration")->isEnabled(); }, 2000));
    EXPECT_EQ(Text("lblFactorValue"), QStringLiteral("0.000000"));
    EXPECT_EQ(Text("lblAreaValue"), QStringLiteral("0.0000"));

    Click("spbAcceptCalibration");
    // The file keeps its 0.001400 factory factor.
    EXPECT_EQ(StoredFactor(), QStringLiteral("0.001400"));
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().back().kind, TScriptedDialogs::TKind::Warning);
    // The warning shows the same text CalibrationRefusal produces for a zero selection.
    EXPECT_EQ(FDialogs->LastText(), CalibrationRefusal(CalibrationFigures(0, 0)));
    EXPECT_TRUE(Find<QTimer>("tmrReadValues")->isActive()) << "the operator may drag again";
}

TEST_F(CalibrationWindowTest, CaptureTwiceReturnsToTheLivePictureAndKeepsTheValuesShown)
{
    Open();
    ASSERT_TRUE(Freeze(kTarget));
    Click("spbMeasure");
    Drag(QPoint(10, 10), QPoint(310, 210));
    ASSERT_TRUE(WaitUntil([this] { return Text("lblFactorValue") == QStringLiteral("0.003000"); }, 2000));

    // The second click on the capture button leaves the frozen frame, so the preview is shown
    // again and is no longer paused.
    Click("spbCapture");
    EXPECT_EQ(Find<QToolButton>("spbCapture")->text(), QStringLiteral("Capturar"));
    EXPECT_FALSE(Find<QToolButton>("spbMeasure")->isEnabled());
    EXPECT_FALSE(View()->isVisible());
    EXPECT_FALSE(FWindow->Grabber()->Component()->Preview()->IsPaused());
    EXPECT_TRUE(FWindow->Grabber()->Component()->Preview()->isVisible());
    // Going back to live leaves the last figures on screen.
    EXPECT_EQ(Text("lblFactorValue"), QStringLiteral("0.003000"));
    EXPECT_EQ(Text("lblAreaValue"), QStringLiteral("0.5400"));
}

TEST_F(CalibrationWindowTest, ASelectionOverANewFrameStartsFromThatFrame)
{
    Open();
    ASSERT_TRUE(Freeze(kTarget));
    Click("spbMeasure");
    Drag(QPoint(10, 10), QPoint(310, 210));
    Click("spbCapture"); // live again

    const QImage second = FlatPicture(QColor(200, 30, 30), QSize(640, 480));
    ASSERT_TRUE(Freeze(second));
    Click("spbMeasure");
    // This selection, from (500, 400) to (600, 450), stays clear of the point (50, 50) checked
    // below.
    Drag(QPoint(500, 400), QPoint(600, 450));
    // A press puts back the picture the selection was started over: the new frame, never the first one.
    EXPECT_EQ(View()->Picture().pixelColor(50, 50), QColor(200, 30, 30));
}

TEST_F(CalibrationWindowTest, ACameraThatSendsNoFrameIsReportedAndTheWindowStillCloses)
{
    Open();
    Click("spbCapture");
    // The wait allows the whole frame timeout plus some margin before the warning is due.
    ASSERT_TRUE(WaitUntil([this] { return !FDialogs->Shown().isEmpty(); }, TCalibrationCapture::kFrameWaitMs + 3000));
    EXPECT_EQ(FDialogs->Shown().back().kind, TScriptedDialogs::TKind::Warning);
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("não enviou nenhuma imagem")))
        << FDialogs->LastText().toStdString();
    // After giving up, the capture timer is stopped and the window is back in the live state.
    EXPECT_FALSE(Find<QTimer>("tmrCalibration")->isActive());
    EXPECT_EQ(Find<QToolButton>("spbCapture")->text(), QStringLiteral("Capturar"));
    EXPECT_FALSE(Find<QToolButton>("spbMeasure")->isEnabled());

    // The next request takes the next frame.
    ASSERT_TRUE(Freeze(kTarget));
    // The later successful capture adds no dialog, so the count stays at the one warning.
    EXPECT_EQ(FDialogs->Shown().size(), 1);
    FWindow->close();
    ASSERT_TRUE(WaitUntil([this] { return !FWindow; }));
}

} // namespace
