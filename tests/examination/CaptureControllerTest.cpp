// Capture over a scripted main camera: single and continuous capture, the frame limit, the quality gate, the
// values stored with each frame, the joystick messages, "Reiniciar captura" and a closing window.
#include "CaptureController.h"
#include "ExamSession.h"
#include "FixationRules.h"
#include "GreyFrames.h"
#include "InstrumentProtocol.h"
#include "JoystickMessages.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <random>

namespace {

// A main camera whose frames the test delivers, following the grabber's rules: a single request takes the
// next frame once; continuous grabbing takes every frame.
class TScriptedGrabber : public IMainGrabber {
public:
    void StartGrab(bool continuous) override
    {
        Continuous = continuous;
        Ready = false;
        Single = !continuous;
    }
    void SetContinuous(bool continuous) override { Continuous = continuous; }
    bool IsContinuous() const override { return Continuous; }
    bool IsFrameReady() const override { return Ready; }
    QImage GetGrabbedFrame() const override { return Frame; }
    void SetFrameReady(bool ready) override { Ready = ready; }

    void Deliver(const QImage& frame)
    {
        if (!Continuous && !Single)
            return;
        Single = false;
        Frame = frame;
        Ready = true;
    }

    bool Continuous = false;
    bool Single = false;
    bool Ready = false;
    QImage Frame;
};

TCaptureSettings Settings(const char* type, int maxFrames)
{
    TCaptureSettings settings;
    settings.CaptureType = QLatin1String(type);
    settings.MaxFrames = static_cast<std::uint16_t>(maxFrames);
    settings.Average = 120;
    settings.StdDev = 20;
    settings.Variance = 400;
    settings.Tolerance = 0.1;
    return settings;
}

// The two bytes the instrument sends for one message of its own.
QByteArray Message(const char* text)
{
    static std::mt19937 random(7);
    return QByteArray::fromStdString(InstrumentProtocol::Scramble(text, random).bytes);
}

class CaptureTest : public ::testing::Test {
protected:
    void Make(const char* type, int maxFrames)
    {
        FController = std::make_unique<TCaptureController>(FSession, Settings(type, maxFrames));
        FController->SetGrabber(&FGrabber);
    }
    int Frames() const { return FSession.FrameBuffer().FrameCount(); }
    QStringList Warnings()
    {
        QStringList texts;
        for (const auto& shown : FDialogs->Shown())
            if (shown.kind == TScriptedDialogs::TKind::Warning && shown.caption == QLatin1String("AVISO"))
                texts << shown.text;
        return texts;
    }

    TScriptedDialogsScope FDialogs;
    TExamSession FSession{TExamInputs{}};
    TScriptedGrabber FGrabber;
    std::unique_ptr<TCaptureController> FController;
};

const QImage kFrame = GreyFrame(120, 40);

TEST_F(CaptureTest, OneFrameFillsABufferOfOneAndTheNextTickSaysSo)
{
    Make("SEQUENCIAL", 1);
    QSignalSpy requested(FController.get(), &TCaptureController::CaptureRequested);
    FController->SingleCapture();
    EXPECT_TRUE(FController->DelayTimer().isActive());
    EXPECT_EQ(FController->DelayTimer().interval(), 1);
    FController->CaptureTick(); // nothing grabbed yet
    EXPECT_EQ(Frames(), 0);
    FGrabber.Deliver(kFrame);
    FController->CaptureTick();
    EXPECT_EQ(Frames(), 1);
    EXPECT_FALSE(FGrabber.Ready);
    EXPECT_TRUE(Warnings().isEmpty());

    FController->CaptureTick();
    EXPECT_EQ(Warnings(), QStringList{kMaxFramesMessage});
    EXPECT_FALSE(FController->DelayTimer().isActive());

    // A second click with the buffer full says it again, grabs nothing, and still counts as a capture request.
    FController->SingleCapture();
    EXPECT_EQ(Warnings().size(), 2);
    EXPECT_FALSE(FGrabber.Single);
    EXPECT_EQ(requested.count(), 2);
    EXPECT_EQ(Frames(), 1);
}

TEST_F(CaptureTest, ContinuousCaptureStopsAtTheLimitWithItsIdleCaption)
{
    for (const auto& [type, idle] : {std::pair{"AUTO", "Automática"}, std::pair{"SEQUENCIAL", "Sequencial"}}) {
        FSession.ResetCapture();
        FDialogs->Clear();
        Make(type, 3);
        EXPECT_EQ(FController->ContinuousCaption(), QString::fromUtf8(idle));
        QSignalSpy captions(FController.get(), &TCaptureController::ContinuousCaptionChanged);
        FController->ToggleContinuous();
        EXPECT_EQ(FController->ContinuousCaption(), QStringLiteral("Parar"));
        EXPECT_TRUE(FGrabber.Continuous);
        // The timer's ticks, for as long as it runs.
        for (int i = 0; i < 10 && FController->DelayTimer().isActive(); ++i) {
            FGrabber.Deliver(GreyFrame(120, 40)); // sd 20: passes the gate
            FController->CaptureTick();
        }
        EXPECT_EQ(Frames(), 3) << type;
        EXPECT_FALSE(FGrabber.Continuous) << type;
        EXPECT_FALSE(FController->IsContinuousRunning()) << type;
        EXPECT_EQ(captions.last().at(0).toString(), QString::fromUtf8(idle)) << type;
        EXPECT_EQ(Warnings(), QStringList{kMaxFramesMessage}) << type;
        EXPECT_FALSE(FController->DelayTimer().isActive()) << type;
    }
}

TEST_F(CaptureTest, TheQualityGateTestsMeanThenDeviationThenVariance)
{
    // Average 120, deviation 20, tolerance 0.1: mean 108..132, deviation 18..22, variance 360..440.
    const struct {
        int mean;
        int step; // deviation step/2
        bool stored;
    } cases[] = {
        {110, 41, true},  // deviation 20.5, variance 420.25
        {107, 41, false}, // the mean is below 108
        {110, 42, false}, // deviation 21 passes, variance 441 does not
        {108, 40, true},  // both bounds of the mean are included
        {132, 40, true},
        {133, 40, false},
    };
    Make("AUTO", 300);
    EXPECT_EQ(FController->DelayTimer().interval(), 30);
    for (const auto& c : cases) {
        FSession.ResetCapture();
        FController->ToggleContinuous();
        FGrabber.Deliver(GreyFrame(c.mean, c.step));
        FController->CaptureTick();
        EXPECT_EQ(Frames(), c.stored ? 1 : 0) << c.mean << "/" << c.step;
        // A rejected frame keeps its ready flag, so the next tick examines the grabber's frame again; the timer
        // runs on either way.
        EXPECT_EQ(FGrabber.Ready, !c.stored) << c.mean << "/" << c.step;
        EXPECT_TRUE(FController->DelayTimer().isActive());
        FController->StopSequential();
    }
    EXPECT_EQ(FController->GateTests(), std::size(cases));
}

TEST_F(CaptureTest, AStoredFrameCarriesTheEyeFixationAndCaptureValues)
{
    Make("SEQUENCIAL", 300);
    FSession.SelectEye(kEyeOS);
    FSession.ChooseFixation(8);
    FController->SingleCapture();
    FGrabber.Deliver(kFrame);
    QSignalSpy stored(FController.get(), &TCaptureController::FrameStored);
    FController->CaptureTick();
    ASSERT_EQ(Frames(), 1);
    const TFrameRecord& frame = FSession.FrameBuffer().LastFrame();
    EXPECT_EQ(frame.Eye, kEyeOS);
    EXPECT_EQ(frame.FixPos, 8);
    EXPECT_EQ(frame.FixSide, QStringLiteral("N"));
    EXPECT_EQ(frame.Sensitivity, -3.0);
    EXPECT_EQ(frame.Score, 100);
    EXPECT_EQ(FSession.FrameBuffer().GetRegion(0), TRegion{});
    EXPECT_EQ(FSession.FrameBuffer().GetPach(0), TPachMarks{});
    EXPECT_EQ(frame.Image, kFrame);
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(stored.at(0).at(0).toInt(), 1);
}

TEST_F(CaptureTest, AFrameThatCannotBeStoredStopsTheTimer)
{
    Make("SEQUENCIAL", 300);
    FController->ToggleContinuous();
    FGrabber.Deliver(kFrame);
    TBFrameBuffer::SimulateOutOfMemory(true);
    FController->CaptureTick();
    TBFrameBuffer::SimulateOutOfMemory(false);
    EXPECT_EQ(Frames(), 0);
    EXPECT_FALSE(FController->DelayTimer().isActive());
    EXPECT_EQ(FDialogs->LastText(), kOutOfMemoryMessage);
}

TEST_F(CaptureTest, JoystickPressTakesOneFrameAndAHoldStartsContinuousCapture)
{
    Make("SEQUENCIAL", 300);
    // Pressed and released in one read: one frame, and the hold timer stopped.
    FController->LinkBytes(Message("J") + Message("K"));
    EXPECT_TRUE(FGrabber.Single);
    EXPECT_FALSE(FController->JoystickTimer().isActive());
    FGrabber.Deliver(kFrame);
    FController->CaptureTick();
    EXPECT_EQ(Frames(), 1);

    // Held: the press grabs a frame and the hold timer runs; its tick starts continuous capture.
    FController->LinkBytes(Message("J"));
    EXPECT_TRUE(FController->JoystickTimer().isActive());
    EXPECT_EQ(FController->JoystickTimer().interval(), 1500);
    FController->JoystickTick();
    EXPECT_FALSE(FController->JoystickTimer().isActive());
    EXPECT_TRUE(FController->IsContinuousRunning());
    EXPECT_TRUE(FGrabber.Continuous);

    // A press during continuous capture stops it and grabs one frame.
    FController->LinkBytes(Message("J"));
    EXPECT_FALSE(FGrabber.Continuous);
    EXPECT_TRUE(FGrabber.Single);
    EXPECT_EQ(FController->ContinuousCaption(), QStringLiteral("Sequencial"));
}

TEST_F(CaptureTest, JoystickMessagesAreFoundAcrossReadsAndNoise)
{
    const QByteArray press = Message("J"), release = Message("K");
    const struct {
        const char* what;
        QList<QByteArray> reads;
        QStringList messages;
    } cases[] = {
        {"one message", {press}, {"J"}},
        {"two in one read", {press + release}, {"J", "K"}},
        {"split across reads", {press.left(1), press.mid(1) + release.left(1), release.mid(1)}, {"J", "K"}},
        {"noise before and between", {QByteArray("\x01\xff", 2) + press + QByteArray(1, '\x05') + release}, {"J", "K"}},
        {"an unknown message", {Message("X") + press}, {"J"}},
        {"nothing", {QByteArray()}, {}},
    };
    for (const auto& c : cases) {
        QByteArray pending;
        QStringList found;
        for (const QByteArray& read : c.reads) {
            pending += read;
            found += TakeJoystickMessages(pending);
        }
        EXPECT_EQ(found, c.messages) << c.what;
        EXPECT_LE(pending.size(), 1) << c.what;
    }
}

TEST_F(CaptureTest, ReiniciarCapturaAsksOnlyWithFramesAndKeepsThemOnNo)
{
    Make("SEQUENCIAL", 300);
    QSignalSpy discarded(FController.get(), &TCaptureController::CaptureDiscarded);
    EXPECT_TRUE(FController->UndoCapture());
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << "nothing to discard, nothing asked";

    FController->ToggleContinuous();
    FGrabber.Deliver(kFrame);
    FController->CaptureTick();
    ASSERT_EQ(Frames(), 1);
    FDialogs->Answer(false);
    EXPECT_FALSE(FController->UndoCapture());
    EXPECT_EQ(Frames(), 1);
    EXPECT_TRUE(FController->IsContinuousRunning()) << "No changes nothing";
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Você possui imagens capturadas. Deseja descartá-las?"));

    FDialogs->Answer(true);
    EXPECT_TRUE(FController->UndoCapture());
    EXPECT_EQ(Frames(), 0);
    EXPECT_FALSE(FController->IsContinuousRunning());
    EXPECT_FALSE(FGrabber.Continuous);
    EXPECT_EQ(discarded.count(), 2);
}

TEST_F(CaptureTest, AfterShutdownNeitherTicksNorJoystickReachTheCamera)
{
    Make("SEQUENCIAL", 300);
    FController->ToggleContinuous();
    FController->LinkBytes(Message("J"));
    FController->Shutdown();
    EXPECT_FALSE(FController->DelayTimer().isActive());
    EXPECT_FALSE(FController->JoystickTimer().isActive());
    // The camera may be gone by now: a late tick or message must not touch it.
    FGrabber.Frame = QImage();
    FGrabber.Ready = true;
    FController->CaptureTick();
    FController->LinkBytes(Message("J"));
    FController->JoystickTick();
    EXPECT_EQ(Frames(), 0);
    EXPECT_FALSE(FController->DelayTimer().isActive());
    EXPECT_FALSE(FController->JoystickTimer().isActive());
}

} // namespace
