// The grabbers over a scripted camera: grab modes, frame count, mirroring, pause, adjustments, the reticle,
// and a missing device.
#include "CameraTestSupport.h"
#include "ScriptedDialogs.h"
#include "ScriptedVideoSource.h"
#include "UBVideoGrabber_Espec_C.h"
#include "UBVideoGrabber_Espec_L.h"
#include "VideoSourceFactory.h"

#include <QPainter>
#include <QSlider>
#include <QWidget>

namespace {

class GrabberTest : public ::testing::Test {
protected:
    // Each grabber gets a scripted source that copies Ranges when the grabber is made, so a test
    // must fill Ranges before calling Make.
    GrabberTest()
        : FMaker([this](TCameraRole) {
              auto source = std::make_unique<TScriptedVideoSource>();
              source->Ranges = Ranges;
              return source;
          })
    {
        // This size fixes the preview geometry the placement test expects: 560 high minus the 20
        // above the preview leaves 540.
        Host.resize(700, 560);
    }

    template <typename Grabber>
    std::unique_ptr<Grabber> Make(std::uint16_t width, std::uint16_t height, bool mirrorLR = false,
                                  bool mirrorTB = false)
    {
        auto grabber = std::make_unique<Grabber>(&Host, width, height, 20, 0, 100, mirrorLR, mirrorTB);
        // Points into the newest grabber's component and is replaced by each Make. After a second
        // Make it refers to the second grabber's source, and it dangles once that grabber is gone.
        Source = static_cast<TScriptedVideoSource*>(grabber->Component()->Source());
        // Without this, the notice would arrive during the first Frame and disturb that test's
        // checks.
        DeliverQueued(); // the preview-started notice
        return grabber;
    }

    // One frame from the camera, delivered as the capture thread delivers it.
    void Frame(const QImage& picture)
    {
        Source->Push(picture);
        // Pushed frames travel queued, so the grabber sees one only after the event loop runs.
        DeliverQueued();
    }

    std::map<int, TQualityRange> Ranges;
    // Members are built in declaration order, so the settings and the scripted dialogs are in
    // place before FMaker and before any grabber a test makes.
    TCameraSettings Settings;
    TScriptedDialogsScope Dialogs;
    QWidget Host;
    TScriptedVideoSource* Source = nullptr;

private:
    TVideoSourceMakerScope FMaker;
};

// Three 8x6 single-colour frames that compare unequal to each other.
const QImage kRed = FlatPicture(Qt::red);
const QImage kGreen = FlatPicture(Qt::green);
const QImage kBlue = FlatPicture(Qt::blue);

// Channels are read from the settings when each grabber is constructed, so they must be set before
// Make.
TEST_F(GrabberTest, MainCameraOpensTheMainChannelAndAuxiliaryTheAuxiliaryOne)
{
    Settings.Set("CAMERA", "mainCamChannel", QStringLiteral("3"));
    Settings.Set("CAMERA", "auxCamChannel", QStringLiteral("5"));
    auto main = Make<TVGrabber_Espec_C>(640, 480);
    EXPECT_EQ(Source->OpenedIndex, 3);
    EXPECT_EQ(Source->FrameSize(), QSize(640, 480));
    auto aux = Make<TVGrabber_Espec_L>(320, 240);
    EXPECT_EQ(Source->OpenedIndex, 5);
    EXPECT_TRUE(Source->IsRunning());
    EXPECT_TRUE(Dialogs->Shown().isEmpty());
}

// A single grab keeps its frame until SetFrameReady(false). After that, a frame with no grab
// pending leaves a null picture.
TEST_F(GrabberTest, SingleGrabTakesOneFrameAndKeepsItUntilTaken)
{
    auto grabber = Make<TVGrabber_Espec_C>(640, 480);
    grabber->StartGrab(false);
    EXPECT_TRUE(grabber->IsSingleRequested());
    EXPECT_FALSE(grabber->IsFrameReady());

    Frame(kRed);
    EXPECT_TRUE(grabber->IsFrameReady());
    EXPECT_FALSE(grabber->IsSingleRequested());
    EXPECT_EQ(grabber->GetGrabbedFrame(), kRed);

    // Later frames neither grab again nor empty the frame that waits for the capture timer.
    Frame(kGreen);
    Frame(kBlue);
    EXPECT_TRUE(grabber->IsFrameReady());
    EXPECT_EQ(grabber->GetGrabbedFrame(), kRed);

    // Once taken, the next frame leaves an empty picture: nothing is being grabbed.
    grabber->SetFrameReady(false);
    Frame(kGreen);
    EXPECT_FALSE(grabber->IsFrameReady());
    EXPECT_TRUE(grabber->GetGrabbedFrame().isNull());
}

// In continuous mode every frame replaces the grabbed one and sets it ready again. Switching it
// off keeps the last frame until it is taken.
TEST_F(GrabberTest, ContinuousGrabReplacesTheFrameEveryTimeUntilSwitchedOff)
{
    auto grabber = Make<TVGrabber_Espec_C>(640, 480);
    grabber->StartGrab(true);
    EXPECT_TRUE(grabber->IsContinuous());
    EXPECT_FALSE(grabber->IsSingleRequested());
    for (const QImage& picture : {kRed, kGreen, kBlue}) {
        Frame(picture);
        EXPECT_TRUE(grabber->IsFrameReady());
        EXPECT_EQ(grabber->GetGrabbedFrame(), picture);
    }
    grabber->SetFrameReady(false);
    Frame(kRed);
    EXPECT_TRUE(grabber->IsFrameReady()) << "ready again whether or not the consumer took the last frame";

    grabber->SetContinuous(false);
    Frame(kGreen);
    EXPECT_EQ(grabber->GetGrabbedFrame(), kRed) << "the last grabbed frame still waits";
    grabber->SetFrameReady(false);
    Frame(kBlue);
    EXPECT_TRUE(grabber->GetGrabbedFrame().isNull());
}

// With nothing grabbed the preview still shows each frame, and its overlay counts them: two frames
// give "2".
TEST_F(GrabberTest, IdleGrabberHoldsAnEmptyPictureAndCountsFramesOnThePicture)
{
    auto grabber = Make<TVGrabber_Espec_C>(640, 480);
    Frame(kRed);
    Frame(kGreen);
    EXPECT_FALSE(grabber->IsFrameReady());
    EXPECT_TRUE(grabber->GetGrabbedFrame().isNull());
    EXPECT_EQ(grabber->Component()->Preview()->OverlayText(), QStringLiteral("2"));
    EXPECT_EQ(grabber->Component()->Preview()->Picture(), kGreen);
}

TEST_F(GrabberTest, MirrorFlagsTurnTheGrabbedFrameAndThePicture)
{
    // A 2x2 picture with a different colour in each corner.
    QImage corners(2, 2, QImage::Format_RGB888);
    corners.setPixelColor(0, 0, Qt::red);
    corners.setPixelColor(1, 0, Qt::green);
    corners.setPixelColor(0, 1, Qt::blue);
    corners.setPixelColor(1, 1, Qt::white);
    struct TCase {
        bool LeftRight;
        bool TopBottom;
        QColor TopLeft;
    };
    // Left-right flips x, so green from (1,0) lands at (0,0). Top-bottom flips y and brings blue
    // from (0,1). Both flips bring white from (1,1).
    for (const TCase& c : {TCase{false, false, Qt::red}, TCase{true, false, Qt::green},
                           TCase{false, true, Qt::blue}, TCase{true, true, Qt::white}}) {
        auto grabber = Make<TVGrabber_Espec_C>(640, 480, c.LeftRight, c.TopBottom);
        grabber->StartGrab(false);
        Frame(corners);
        EXPECT_EQ(grabber->GetGrabbedFrame(), corners.mirrored(c.LeftRight, c.TopBottom));
        EXPECT_EQ(grabber->GetGrabbedFrame().pixelColor(0, 0), c.TopLeft) << c.LeftRight << c.TopBottom;
        EXPECT_EQ(grabber->Component()->Preview()->Picture().pixelColor(0, 0), c.TopLeft);
    }
}

TEST_F(GrabberTest, PausedPreviewKeepsItsPictureWhileFramesGoOn)
{
    auto grabber = Make<TVGrabber_Espec_C>(640, 480);
    TVideoPreview* preview = grabber->Component()->Preview();
    Frame(kRed);
    grabber->PausePreview();
    grabber->StartGrab(false);
    Frame(kGreen);
    EXPECT_EQ(preview->Picture(), kRed);
    // Pausing freezes only the preview's picture. The grab is still served from the live frame.
    EXPECT_EQ(grabber->GetGrabbedFrame(), kGreen) << "grabbing goes on under a frozen picture";
    grabber->ResumePreview();
    // On resume the preview jumps to the latest frame, not to the one it froze on.
    EXPECT_EQ(preview->Picture(), kGreen);

    grabber->SetVisible(false);
    EXPECT_FALSE(preview->isVisible());
    grabber->SetVisible(true);
    // isVisible is true only when every ancestor is shown, so the host must be shown as well.
    Host.show();
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(GrabberTest, HostClosedBeforeTheGrabberLeavesNothingDangling)
{
    auto host = std::make_unique<QWidget>();
    auto grabber = std::make_unique<TVGrabber_Espec_C>(host.get(), 640, 480, 20, 0, 100, false, false);
    Source = static_cast<TScriptedVideoSource*>(grabber->Component()->Source());
    grabber->StartGrab(true);
    // The frame is pushed while the host lives but delivered after it is gone. Every call after
    // that must work without the preview.
    Source->Push(kRed);
    host.reset(); // the window's panel goes first, taking the picture with it
    DeliverQueued();
    EXPECT_EQ(grabber->GetGrabbedFrame(), kRed) << "grabbing goes on without a picture";
    grabber->PausePreview();
    grabber->SetVisible(true);
    grabber->Stop();
    grabber.reset();
}

TEST_F(GrabberTest, PreviewSitsAtItsPlaceAndFillsTheHost)
{
    auto grabber = Make<TVGrabber_Espec_C>(640, 480);
    TVideoPreview* preview = grabber->Component()->Preview();
    EXPECT_EQ(preview->parentWidget(), &Host);
    // The preview sits 20 below the host's top and takes the rest: 700x560 gives (0,20,700,540),
    // and 800x620 gives height 600.
    EXPECT_EQ(preview->geometry(), QRect(0, 20, 700, 540));
    Host.show(); // a hidden host gets its resize only when shown
    Host.resize(800, 620);
    EXPECT_EQ(preview->geometry(), QRect(0, 20, 800, 600));
    // The picture keeps the camera's size whatever the widget's geometry.
    EXPECT_EQ(preview->PictureSize(), QSize(640, 480));
}

TEST_F(GrabberTest, RangesComeFromTheCameraAndAMissingGainIsUnavailable)
{
    // Contrast's step of 5 comes through as given, and gain, left out of Ranges, reads as
    // unavailable.
    Ranges[vqBrightness] = {true, -64, 64, 1, false};
    Ranges[vqContrast] = {true, 0, 95, 5, false};
    auto grabber = Make<TVGrabber_Espec_C>(640, 480);
    EXPECT_TRUE(grabber->IsQualityAvailable(vqBrightness));
    EXPECT_EQ((std::array{grabber->BrightnessMin(), grabber->BrightnessMax(), grabber->BrightnessStep()}),
              (std::array{-64, 64, 1}));
    EXPECT_EQ((std::array{grabber->ContrastMin(), grabber->ContrastMax(), grabber->ContrastStep()}),
              (std::array{0, 95, 5}));
    EXPECT_FALSE(grabber->IsQualityAvailable(vqGain));
}

TEST_F(GrabberTest, RejectedAdjustmentShowsTheMessageAndLeavesTheCameraAlone)
{
    Ranges[vqBrightness] = {true, 0, 255, 1, false};
    // The last field is true only for gain, and only gain's automatic case is accepted below while
    // brightness's is refused.
    Ranges[vqGain] = {true, 0, 100, 1, true};
    auto grabber = Make<TVGrabber_Espec_C>(640, 480);
    QSlider brightness, contrast, gain, untagged;
    brightness.setProperty(TVGrabber::kQualityTag, vqBrightness);
    contrast.setProperty(TVGrabber::kQualityTag, vqContrast);
    gain.setProperty(TVGrabber::kQualityTag, vqGain);

    struct TCase {
        const QSlider* Slider;
        int Value;
        bool Automatic;
        bool Accepted;
    };
    // Brightness accepts its bounds 0 and 255 and refuses 256 and -1. Contrast, absent from
    // Ranges, is refused, and so are a slider with no tag and a null slider.
    const TCase cases[] = {
        {&brightness, 128, false, true},  {&brightness, 0, false, true},    {&brightness, 255, false, true},
        {&brightness, 256, false, false}, {&brightness, -1, false, false},  {&brightness, 10, true, false},
        {&contrast, 50, false, false},    {&gain, 40, false, true},         {&gain, 0, true, true},
        {&gain, 101, false, false},       {&untagged, 10, false, false},    {nullptr, 10, false, false},
    };
    for (const TCase& c : cases) {
        Dialogs->Clear();
        // Cleared each round so that every case is judged alone.
        Source->Settings.clear();
        grabber->SetVideoQuality(c.Slider, c.Value, c.Automatic);
        // A null slider reports -1. The untagged slider's missing property reads as 0, which is
        // only used in failure messages.
        const int property = c.Slider ? c.Slider->property(TVGrabber::kQualityTag).toInt() : -1;
        if (c.Accepted) {
            EXPECT_TRUE(Dialogs->Shown().isEmpty()) << property << " " << c.Value;
            // An accepted change reaches the source as exactly one setting: the slider's tag, the
            // value and the automatic flag.
            EXPECT_EQ(Source->Settings, (std::vector<TScriptedVideoSource::TSetting>{{property, c.Value, c.Automatic}}));
        } else {
            ASSERT_EQ(Dialogs->Shown().size(), 1) << property << " " << c.Value;
            EXPECT_EQ(Dialogs->Shown().front().caption, QStringLiteral("ERRO"));
            EXPECT_EQ(Dialogs->LastText(), QStringLiteral("Parâmetros inválidos de controle de câmera!"));
            EXPECT_TRUE(Source->Settings.empty()) << property << " " << c.Value;
        }
    }
}

TEST(ReticleTest, GeometryForTheAuxiliaryCamera)
{
    using K = TOverlayShape::TKind;
    const QColor lime(0, 255, 0);
    // Centre (160,120): a 40-pixel circle spans 100..139. Each 20-pixel tick starts 10 pixels
    // beyond it, so the top tick runs 70..89 and the bottom one 150..169. The side ticks follow
    // the same pattern, left 110..129 and right 190..209.
    const std::vector<TOverlayShape> expected = {
        {K::Ellipse, QRect(140, 100, 40, 40), lime}, {K::Line, QRect(160, 70, 1, 20), lime},
        {K::Line, QRect(160, 150, 1, 20), lime},     {K::Line, QRect(110, 120, 20, 1), lime},
        {K::Line, QRect(190, 120, 20, 1), lime},
    };
    EXPECT_EQ(TVGrabber_Espec_L::Reticle(320, 240), expected);
}

TEST_F(GrabberTest, AuxiliaryCameraDrawsTheReticleOnceThePictureRuns)
{
    auto grabber = Make<TVGrabber_Espec_L>(320, 240);
    TVideoPreview* preview = grabber->Component()->Preview();
    // The shapes are in place as soon as the grabber is made, before any frame.
    EXPECT_EQ(preview->OverlayShapes(), TVGrabber_Espec_L::Reticle(320, 240));
    Frame(FlatPicture(Qt::black, QSize(320, 240)));
    EXPECT_TRUE(preview->OverlayText().isEmpty()) << "the auxiliary camera shows no frame count";

    QImage drawn(320, 240, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    QPainter painter(&drawn);
    preview->Render(painter);
    painter.end();
    const QColor lime(0, 255, 0);
    // Both ends of each tick, and the 10 pixels of gap between tick and circle.
    for (const QPoint& p : {QPoint(160, 70), QPoint(160, 89), QPoint(160, 150), QPoint(160, 169), QPoint(110, 120),
                            QPoint(129, 120), QPoint(190, 120), QPoint(209, 120), QPoint(140, 120), QPoint(179, 120),
                            QPoint(160, 100), QPoint(160, 139)})
        EXPECT_EQ(drawn.pixelColor(p), lime) << p.x() << "," << p.y();
    // Misses: 69 and 90 lie just beyond the top tick, 95 and 130 lie in the gaps, and the centre
    // shows the circle is not filled.
    for (const QPoint& p : {QPoint(160, 69), QPoint(160, 90), QPoint(160, 95), QPoint(130, 120), QPoint(160, 120)})
        EXPECT_NE(drawn.pixelColor(p), lime) << p.x() << "," << p.y();
}

TEST(MissingCameraTest, DeviceThatIsNotThereIsReportedAndTheGrabberStaysUsable)
{
    TCameraSettings settings;
    settings.Set("CAMERA", "source", QStringLiteral("device"));
    // With the device source, channel 63 names /dev/video63, which the message below quotes.
    settings.Set("CAMERA", "mainCamChannel", QStringLiteral("63"));
    TScriptedDialogsScope dialogs;
    QWidget host;
    TVGrabber_Espec_C grabber(&host, 640, 480, 20, 0, 100, false, false);
    ASSERT_EQ(dialogs->Shown().size(), 1);
    EXPECT_EQ(dialogs->Shown().front().caption, QStringLiteral("ERRO"));
    EXPECT_EQ(dialogs->LastText(), QStringLiteral("Câmera não encontrada: não há o dispositivo /dev/video63."));
    // With no camera, no quality is available and every range reads 0. Grab and preview calls do
    // nothing and report no frame.
    EXPECT_FALSE(grabber.IsQualityAvailable(vqBrightness));
    EXPECT_EQ(grabber.GainMax(), 0);
    grabber.StartGrab(false);
    grabber.PausePreview();
    grabber.ResumePreview();
    grabber.Stop();
    EXPECT_FALSE(grabber.IsFrameReady());
}

TEST(MissingCameraTest, UnknownSourceSettingIsReported)
{
    TCameraSettings settings;
    settings.Set("CAMERA", "source", QStringLiteral("webcam"));
    TScriptedDialogsScope dialogs;
    QWidget host;
    TVGrabber_Espec_L grabber(&host, 320, 240, 20, 0, 100, false, false);
    ASSERT_EQ(dialogs->Shown().size(), 1);
    // The unrecognised source value is quoted in the message. No source means no reticle is drawn,
    // even for the auxiliary camera.
    EXPECT_TRUE(dialogs->LastText().contains(QStringLiteral("\"webcam\""))) << dialogs->LastText().toStdString();
    EXPECT_TRUE(grabber.Component()->Preview()->OverlayShapes().empty());
}

} // namespace
