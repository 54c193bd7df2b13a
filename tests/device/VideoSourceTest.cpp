// The video sources: V4L2 against a fake camera and a missing device, the replayed folder, the synthetic
// scenes, and the choice among them from the settings.
#include "CameraTestSupport.h"
#include "FakeV4L2Api.h"
#include "ReplayVideoSource.h"
#include "ScriptedVideoSource.h"
#include "SyntheticVideoSource.h"
#include "V4L2VideoSource.h"
#include "VideoSourceFactory.h"

#include <QDir>
#include <QSignalSpy>

namespace {

// Collects the frames a source delivers.
struct TFrames {
    // The source is the connection's context object, so the connection ends when the source is
    // destroyed. The frame number is ignored here.
    explicit TFrames(TVideoSource& source)
    {
        QObject::connect(&source, &TVideoSource::FrameArrived, &source,
                         [this](const QImage& frame, quint64) { Frames.push_back(frame); });
    }
    std::vector<QImage> Frames;
};

// An interface thread that falls behind has at most two frames waiting for it; newer ones are dropped until it
// catches up, and then arrive again.
TEST(VideoSourceTest, AtMostTwoFramesWaitForTheInterface)
{
    // Five frames are pushed before any queued delivery runs. Only the first two, numbered 1 and
    // 2, are delivered, and three are counted as dropped.
    TScriptedVideoSource source;
    ASSERT_TRUE(source.Open(0, QSize(8, 6)));
    std::vector<quint64> numbers;
    QObject::connect(&source, &TVideoSource::FrameArrived, &source,
                     [&](const QImage&, quint64 number) { numbers.push_back(number); });
    for (int k = 0; k < 5; ++k)
        source.Push(FlatPicture(Qt::red));
    DeliverQueued();
    EXPECT_EQ(numbers, (std::vector<quint64>{1, 2}));
    EXPECT_EQ(source.FramesDropped(), 3u);

    // Numbering counts every pushed frame, dropped ones included, so the sixth push arrives as 6.
    // Delivered is then 3: 1, 2 and 6.
    source.Push(FlatPicture(Qt::red));
    DeliverQueued();
    EXPECT_EQ(numbers, (std::vector<quint64>{1, 2, 6}));
    EXPECT_EQ(source.FramesDelivered(), 3u);
}

// Index 63 names /dev/video63. After the failed Open, Start also fails and no quality property is
// available.
TEST(V4L2SourceTest, MissingDeviceIsAClearMessage)
{
    TV4L2VideoSource source;
    EXPECT_FALSE(source.Open(63, QSize(640, 480)));
    EXPECT_EQ(source.ErrorText(), QStringLiteral("Câmera não encontrada: não há o dispositivo /dev/video63."));
    EXPECT_FALSE(source.Start());
    EXPECT_FALSE(source.QualityRange(vqBrightness).Available);
}

// Each case breaks one thing in a fresh fake before a source opens it as /dev/video2. Messages are
// compared by prefix, since the permission case continues after its ": ".
TEST(V4L2SourceTest, DevicesThatCannotServeAreRefusedWithTheirReason)
{
    struct TCase {
        const char* Name;
        void (*Break)(TFakeV4L2Api&);
        const char* Message;
    };
    const TCase cases[] = {
        {"no permission", [](TFakeV4L2Api& api) { api.OpenErrno = EACCES; },
         "Não foi possível abrir a câmera /dev/video2: "},
        {"not a capture device", [](TFakeV4L2Api& api) { api.Caps = V4L2_CAP_VIDEO_OUTPUT; },
         "O dispositivo /dev/video2 não é uma câmera de captura de vídeo."},
        {"no RGB", [](TFakeV4L2Api& api) { api.RefusesRGB24 = true; },
         "A câmera /dev/video2 não fornece imagens RGB de 640×480."},
    };
    for (const TCase& c : cases) {
        auto api = std::make_unique<TFakeV4L2Api>();
        c.Break(*api);
        TV4L2VideoSource source(std::move(api));
        EXPECT_FALSE(source.Open(2, QSize(640, 480))) << c.Name;
        EXPECT_TRUE(source.ErrorText().startsWith(QString::fromUtf8(c.Message))) << source.ErrorText().toStdString();
    }
}

// camera stays a valid reference after the move, because the fake lives on inside source.
TEST(V4L2SourceTest, QualityPropertiesMapToTheDeviceControls)
{
    auto api = std::make_unique<TFakeV4L2Api>();
    TFakeV4L2Api& camera = *api;
    camera.Controls[V4L2_CID_BRIGHTNESS] = {-64, 64, 1, 0};
    camera.Controls[V4L2_CID_CONTRAST] = {0, 95, 5, 32};
    camera.Controls[V4L2_CID_GAIN] = {0, 100, 2, 10};
    camera.Controls[V4L2_CID_AUTOGAIN] = {0, 1, 1, 1};
    TV4L2VideoSource source(std::move(api));
    ASSERT_TRUE(source.Open(0, QSize(640, 480))) << source.ErrorText().toStdString();
    EXPECT_EQ(camera.OpenedPath, "/dev/video0");

    const TQualityRange brightness = source.QualityRange(vqBrightness);
    EXPECT_TRUE(brightness.Available);
    EXPECT_EQ((std::array{brightness.Min, brightness.Max, brightness.Step}), (std::array{-64, 64, 1}));
    // Brightness has no automatic control in the fake, while gain has V4L2_CID_AUTOGAIN, hence the
    // two AutoAvailable results.
    EXPECT_FALSE(brightness.AutoAvailable);
    EXPECT_EQ(source.QualityRange(vqContrast).Step, 5);
    EXPECT_TRUE(source.QualityRange(vqGain).AutoAvailable);
    // Property 4 maps to no control.
    EXPECT_FALSE(source.QualityRange(4).Available);

    EXPECT_TRUE(source.SetQuality(vqBrightness, -10, false));
    EXPECT_TRUE(source.SetQuality(vqGain, 0, true));
    EXPECT_TRUE(source.SetQuality(vqGain, 40, false));
    // Automatic gain writes AUTOGAIN 1. Going back to a manual value writes AUTOGAIN 0 first and
    // the value after it, and the order is part of the check.
    const std::vector<std::pair<unsigned, int>> expected = {
        {V4L2_CID_BRIGHTNESS, -10}, {V4L2_CID_AUTOGAIN, 1}, {V4L2_CID_AUTOGAIN, 0}, {V4L2_CID_GAIN, 40}};
    EXPECT_EQ(camera.Set, expected);

    // Outside the range, or an automatic mode the camera lacks: refused before reaching the camera.
    camera.Set.clear();
    // 96 exceeds contrast's maximum of 95, contrast has no automatic control, and 65 exceeds
    // brightness's maximum of 64. None of them may reach the camera.
    EXPECT_FALSE(source.SetQuality(vqContrast, 96, false));
    EXPECT_FALSE(source.SetQuality(vqContrast, 50, true));
    EXPECT_FALSE(source.SetQuality(vqBrightness, 65, false));
    EXPECT_TRUE(camera.Set.empty());
}

TEST(V4L2SourceTest, CameraWithoutGainLeavesGainAlone)
{
    // First pass: no gain control at all. Second pass: a gain control whose fifth field is set. In
    // both, gain reads as unavailable and both manual and automatic settings are refused.
    for (bool disabled : {false, true}) {
        auto api = std::make_unique<TFakeV4L2Api>();
        TFakeV4L2Api& camera = *api;
        camera.Controls[V4L2_CID_BRIGHTNESS] = {0, 255, 1, 128};
        if (disabled)
            camera.Controls[V4L2_CID_GAIN] = {0, 100, 1, 0, true};
        TV4L2VideoSource source(std::move(api));
        ASSERT_TRUE(source.Open(1, QSize(640, 480)));
        EXPECT_FALSE(source.QualityRange(vqGain).Available) << disabled;
        EXPECT_FALSE(source.SetQuality(vqGain, 10, false));
        EXPECT_FALSE(source.SetQuality(vqGain, 0, true));
        EXPECT_TRUE(camera.Set.empty());
    }
}

// The fake delivers 320×240. The frames must arrive at the requested 640×480 in RGB888, with the
// fake's uniform colour at a sample pixel.
TEST(V4L2SourceTest, StreamsFramesScaledToTheRequestedSizeAndStopsStreaming)
{
    auto api = std::make_unique<TFakeV4L2Api>();
    TFakeV4L2Api& camera = *api;
    camera.Width = 320;
    camera.Height = 240;
    TV4L2VideoSource source(std::move(api));
    ASSERT_TRUE(source.Open(0, QSize(640, 480)));
    TFrames received(source);
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(WaitUntil([&] { return received.Frames.size() >= 3; }));
    source.Stop();
    EXPECT_FALSE(camera.Streaming);
    const QImage& frame = received.Frames.front();
    EXPECT_EQ(frame.size(), QSize(640, 480));
    EXPECT_EQ(frame.format(), QImage::Format_RGB888);
    EXPECT_EQ(frame.pixelColor(100, 100), QColor(0x40, 0x40, 0x40));
}

// Unplugging mid-stream must raise Failed exactly once. front().front() is the first argument of
// the first emission, the message text. Stop must still end streaming afterwards.
TEST(V4L2SourceTest, CameraPulledOutWhileRunningEndsCaptureWithAMessage)
{
    auto api = std::make_unique<TFakeV4L2Api>();
    TFakeV4L2Api& camera = *api;
    TV4L2VideoSource source(std::move(api));
    ASSERT_TRUE(source.Open(0, QSize(640, 480)));
    QSignalSpy failed(&source, &TVideoSource::Failed);
    ASSERT_TRUE(source.Start());
    camera.Unplugged = true;
    ASSERT_TRUE(WaitUntil([&] { return failed.count() == 1; }));
    EXPECT_TRUE(failed.front().front().toString().startsWith(QStringLiteral("A câmera /dev/video0 deixou de responder: ")));
    source.Stop();
    EXPECT_FALSE(camera.Streaming);
}

// A folder of pictures named out of order, with a text file and a broken picture among them.
class ReplayTest : public ::testing::Test {
protected:
    // Written in the order b, a, c so that name order differs from creation order. frame_c is
    // 20×10, unlike the others. frame_ab.png is not a decodable picture, and notes.txt is not a
    // picture.
    void SetUp() override
    {
        FlatPicture(Qt::green, QSize(10, 10)).save(Folder.filePath(QStringLiteral("frame_b.png")));
        FlatPicture(Qt::red, QSize(10, 10)).save(Folder.filePath(QStringLiteral("frame_a.png")));
        FlatPicture(Qt::blue, QSize(20, 10)).save(Folder.filePath(QStringLiteral("frame_c.bmp")));
        Write(QStringLiteral("notes.txt"), "not a picture");
        Write(QStringLiteral("frame_ab.png"), "\x89PNG broken");
    }
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(Folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir Folder;
};

TEST_F(ReplayTest, LoopsThePicturesInNameOrderScaledToTheRequestedSize)
{
    TReplayVideoSource source(Folder.path());
    ASSERT_TRUE(source.Open(0, QSize(64, 48))) << source.ErrorText().toStdString();
    QStringList names;
    for (const QString& file : source.Files())
        names << QFileInfo(file).fileName();
    // The text file and the broken picture are left out, and the rest are sorted by name.
    EXPECT_EQ(names, (QStringList{"frame_a.png", "frame_b.png", "frame_c.bmp"}));
    EXPECT_FALSE(source.QualityRange(vqBrightness).Available);
    EXPECT_FALSE(source.QualityRange(vqGain).Available);

    TFrames received(source);
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(WaitUntil([&] { return received.Frames.size() >= 7; }));
    source.Stop();
    // Seven frames over three pictures: a, b, c, a, b, c, a shows that the list wraps around.
    // Every frame is scaled to 64×48, the 20×10 one included.
    const QColor expected[] = {Qt::red, Qt::green, Qt::blue, Qt::red, Qt::green, Qt::blue, Qt::red};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(received.Frames[i].size(), QSize(64, 48));
        EXPECT_EQ(received.Frames[i].format(), QImage::Format_RGB888);
        EXPECT_EQ(received.Frames[i].pixelColor(32, 24), expected[i]) << i;
    }
}

TEST_F(ReplayTest, PacesThirtyFramesASecond)
{
    TReplayVideoSource source(Folder.path());
    ASSERT_TRUE(source.Open(0, QSize(64, 48)));
    TFrames received(source);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(source.Start());
    // 16 frames span 15 periods of 33 ms, about 495 ms. The bound of 450 leaves a margin, and only
    // a lower bound is checked, so a slow machine cannot fail it.
    ASSERT_TRUE(WaitUntil([&] { return received.Frames.size() >= 16; }));
    source.Stop();
    // 15 periods of 33 ms after the first frame; generous on a loaded machine, but never a burst.
    EXPECT_GE(clock.elapsed(), 450);
}

// A folder that does not exist and one that exists but is empty give different messages.
TEST(ReplayFolderTest, MissingOrEmptyFolderIsAClearMessage)
{
    QTemporaryDir empty;
    TReplayVideoSource missing(empty.filePath(QStringLiteral("nowhere")));
    EXPECT_FALSE(missing.Open(0, QSize(640, 480)));
    EXPECT_TRUE(missing.ErrorText().startsWith(QStringLiteral("Pasta de imagens para reprodução não encontrada: ")));
    TReplayVideoSource nothing(empty.path());
    EXPECT_FALSE(nothing.Open(0, QSize(640, 480)));
    EXPECT_EQ(nothing.ErrorText(), QStringLiteral("A pasta %1 não contém imagens para reprodução.").arg(empty.path()));
}

TEST(SyntheticSourceTest, EndotheliumDriftsAndBreathesButIsRepeatable)
{
    TSyntheticVideoSource source(TSyntheticVideoSource::TScene::Endothelium);
    ASSERT_TRUE(source.Open(0, QSize(640, 480)));
    // The same argument gives an equal image, so composition is repeatable. Argument 90 gives a
    // different image.
    const QImage first = source.ComposeEndothelium(0);
    EXPECT_EQ(first.size(), QSize(640, 480));
    EXPECT_EQ(first.format(), QImage::Format_RGB888);
    EXPECT_EQ(source.ComposeEndothelium(0), first);
    EXPECT_NE(source.ComposeEndothelium(90), first);
    // Grey, lit in the middle band and dark at the sides, like a specular microscope's field.
    const QColor centre = first.pixelColor(320, 240);
    EXPECT_EQ(centre.red(), centre.green());
    EXPECT_EQ(centre.green(), centre.blue());
    // The mean red value over the 480 rows of one column. Red alone suffices because the centre
    // check shows the picture is grey.
    auto columnMean = [&](int x) {
        int sum = 0;
        for (int y = 0; y < 480; ++y)
            sum += first.pixelColor(x, y).red();
        return sum / 480;
    };
    EXPECT_GT(columnMean(320), 80);
    EXPECT_LT(columnMean(10), 30);
    EXPECT_FALSE(source.QualityRange(vqBrightness).Available);
}

TEST(SyntheticSourceTest, BothScenesDeliverFramesOfTheirSize)
{
    struct TCase {
        TSyntheticVideoSource::TScene Scene;
        QSize Size;
    };
    // The Eye scene is requested at 320×240 to show that the size comes from Open, not from the
    // scene.
    for (const TCase& c : {TCase{TSyntheticVideoSource::TScene::Endothelium, QSize(640, 480)},
                           TCase{TSyntheticVideoSource::TScene::Eye, QSize(320, 240)}}) {
        TSyntheticVideoSource source(c.Scene);
        ASSERT_TRUE(source.Open(0, c.Size));
        TFrames received(source);
        QSignalSpy started(&source, &TVideoSource::Started);
        ASSERT_TRUE(source.Start());
        // A longer wait of 5000 is passed here. Started must have been emitted once per Start.
        ASSERT_TRUE(WaitUntil([&] { return received.Frames.size() >= 3; }, 5000));
        source.Stop();
        EXPECT_EQ(started.count(), 1);
        EXPECT_EQ(received.Frames.back().size(), c.Size);
    }
}

TEST(VideoSourceChoiceTest, SettingNamesTheSource)
{
    struct TCase {
        const char* Setting;
        const char* Class; // null: refused
    };
    // Leading and trailing spaces and letter case are ignored (" Synthetic "). "replay:" with no
    // path is refused, while a path after a space is accepted. The empty setting is refused too.
    const TCase cases[] = {
        {"device", "TV4L2VideoSource"},    {"synthetic", "TSyntheticVideoSource"},
        {" Synthetic ", "TSyntheticVideoSource"}, {"replay:/tmp/frames", "TReplayVideoSource"},
        {"replay: frames", "TReplayVideoSource"}, {"replay:", nullptr},
        {"webcam", nullptr},                {"", nullptr},
    };
    for (const TCase& c : cases) {
        QString error;
        auto source = CreateVideoSource(QString::fromUtf8(c.Setting), TCameraRole::Main, error);
        if (c.Class) {
            ASSERT_TRUE(source) << c.Setting;
            // className reads the concrete type through the meta-object. On success, error must
            // stay empty.
            EXPECT_STREQ(source->metaObject()->className(), c.Class);
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_FALSE(source) << c.Setting;
            EXPECT_TRUE(error.startsWith(QStringLiteral("Fonte de vídeo inválida em CAMERA/source: "))) << c.Setting;
        }
    }
}

TEST(VideoSourceChoiceTest, SettingIsReadEachTimeAndDefaultsToTheDevice)
{
    TCameraSettings settings;
    // A fresh TCameraSettings holds the factory settings, which name the synthetic source.
    EXPECT_EQ(CameraSourceSetting(), QStringLiteral("synthetic")) << "the factory settings show the demo camera";
    settings.Set("CAMERA", "source", QStringLiteral("replay:frames"));
    EXPECT_EQ(CameraSourceSetting(), QStringLiteral("replay:frames"));

    // A settings file from before the key existed keeps using the capture devices.
    QFile file(settings.Path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // This depends on Set having written the key as exactly this line. If it is not found, nothing
    // is removed and the last expectation fails.
    text.replace("source=replay:frames\n", "");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    EXPECT_EQ(CameraSourceSetting(), QStringLiteral("device"));
}

} // namespace
