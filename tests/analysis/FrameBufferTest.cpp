// The frame buffer: regions, grey images, adding frames, crops, the quality gate and the release of frames.
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "UBFrameBuffer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QScopeGuard>

namespace {

QImage Filled(QRgb colour, QImage::Format format = QImage::Format_RGB888)
{
    QImage image(kFrameWidth, kFrameHeight, format);
    image.fill(colour);
    return image;
}

// A buffer holding one black frame.
struct TOneFrame : ::testing::Test {
    TBFrameBuffer buffer;
    void SetUp() override { ASSERT_TRUE(buffer.AddFrame(Filled(qRgb(0, 0, 0)), {}, -3.0, {}, {}, 100, 0)); }
};

// A picture of the gate example: half the pixels at `low`, half at `high` grey.
QImage Halves(int low, int high)
{
    QImage image = Filled(qRgb(low, low, low));
    for (int y = 0; y < kFrameHeight / 2; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            image.setPixel(x, y, qRgb(high, high, high));
    return image;
}

} // namespace

using FrameBufferRegion = TOneFrame;

// More than 50 square pixels is a region; the drag direction does not matter; a small one clears the old.
TEST_F(FrameBufferRegion, KeepsOnlyRegionsAbove50SquarePixelsNormalised)
{
    struct Case {
        int x1, y1, x2, y2;
        TRegion stored;
    };
    const Case cases[] = {
        {10, 10, 17, 17, {}},                     // 7 x 7 = 49
        {10, 10, 15, 20, {}},                     // 5 x 10 = 50
        {10, 10, 13, 27, {10, 10, 13, 27}},       // 3 x 17 = 51
        {540, 420, 100, 60, {100, 60, 540, 420}}, // dragged from bottom-right to top-left
        {100, 420, 540, 60, {100, 60, 540, 420}}, // from bottom-left
        {200, 200, 200, 200, {}},                 // a plain click
    };
    for (const Case& c : cases) {
        buffer.SetRegion(0, 300, 300, 400, 400);
        buffer.SetRegion(0, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(buffer.GetRegion(0), c.stored) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_EQ(buffer.HasValidRegion(0), !(c.stored == TRegion{}));
    }
}

// grey = (R + G + B) / 3 rounded to nearest, whatever the picture's pixel format; the transposed image holds
// the same values column-major.
TEST(FrameBufferGrey, ConvertsEveryPixelFormatAndTransposes)
{
    struct Case {
        QRgb colour;
        uint8_t grey;
    };
    const Case cases[] = {{qRgb(0, 0, 0), 0},     {qRgb(1, 1, 2), 1},         {qRgb(1, 2, 2), 2},
                          {qRgb(10, 20, 30), 20}, {qRgb(255, 255, 254), 255}, {qRgb(255, 255, 255), 255}};
    for (QImage::Format format :
         {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB16}) {
        QImage image = Filled(qRgb(0, 0, 0), format);
        for (int k = 0; k < static_cast<int>(std::size(cases)); ++k)
            image.setPixel(100 + k, 7, cases[k].colour);
        TBFrameBuffer buffer;
        ASSERT_TRUE(buffer.AddFrame(image, {}, -3.0, {}, {}, 100, 0));
        const std::vector<uint8_t> grey = buffer.GreyImage(0);
        const std::vector<uint8_t> transposed = buffer.GreyImageTransposed(0);
        ASSERT_EQ(grey.size(), std::size_t(kFramePixels));
        for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
            // RGB16 keeps 5-6-5 bits: compare with what that format holds.
            const QRgb held = image.pixel(100 + k, 7);
            const int expected = (qRed(held) + qGreen(held) + qBlue(held) + 1) / 3;
            if (format != QImage::Format_RGB16) {
                EXPECT_EQ(grey[7 * kFrameWidth + 100 + k], cases[k].grey) << format << " " << k;
            }
            EXPECT_EQ(grey[7 * kFrameWidth + 100 + k], expected) << format << " " << k;
            EXPECT_EQ(transposed[(100 + k) * kFrameHeight + 7], grey[7 * kFrameWidth + 100 + k]);
        }
    }
}

// The frame gets its own 640x480 24-bit copy and the given values unchanged; a smaller picture is padded
// with black.
TEST(FrameBufferAdd, StoresACopyAndTheValuesAsGiven)
{
    TBFrameBuffer buffer;
    QImage picture = Filled(qRgb(90, 90, 90), QImage::Format_RGB32);
    ASSERT_TRUE(buffer.AddFrame(picture, {"Temporal", 4}, -2.5, {12, 30, 18}, {50, 40, 10, 20}, 100, 1));
    picture.fill(qRgb(200, 0, 0));
    const TFrameRecord& f = buffer.LastFrame();
    EXPECT_EQ(buffer.FrameCount(), 1);
    EXPECT_EQ(f.Image.format(), QImage::Format_RGB888);
    EXPECT_EQ(f.Image.size(), QSize(640, 480));
    EXPECT_EQ(f.Image.pixel(5, 5), qRgb(90, 90, 90));
    EXPECT_EQ(buffer.GetFixation(0), (TFixation{"T", 4}));
    EXPECT_EQ(f.Eye, 1);
    EXPECT_EQ(f.Score, 100);
    EXPECT_EQ(buffer.GetRegion(0), (TRegion{50, 40, 10, 20})); // not normalised when added
    EXPECT_EQ(buffer.GetPach(0), (TPachMarks{12, 30, 18}));
    EXPECT_EQ(buffer.GetSensitivity(0), -2.5);
    EXPECT_EQ(buffer.GetMatrix(0), nullptr);
    EXPECT_FALSE(buffer.GetUseInReport(0));

    QImage small(100, 50, QImage::Format_RGB888);
    small.fill(qRgb(255, 255, 255));
    ASSERT_TRUE(buffer.AddFrame(small, {}, -3.0, {}, {}, 100, 0));
    EXPECT_EQ(buffer.FrameCount(), 2);
    EXPECT_EQ(buffer.Frame(1).Image.pixel(99, 49), qRgb(255, 255, 255));
    EXPECT_EQ(buffer.Frame(1).Image.pixel(100, 49), qRgb(0, 0, 0));
    EXPECT_THROW(buffer.Frame(2), std::out_of_range);
}

TEST(FrameBufferAdd, OutOfMemoryShowsTheErrorAndAddsNothing)
{
    TScriptedDialogsScope dialogs;
    TBFrameBuffer buffer;
    ASSERT_TRUE(buffer.AddFrame(Filled(qRgb(1, 2, 3)), {}, -3.0, {}, {}, 100, 0));
    TBFrameBuffer::SimulateOutOfMemory(true);
    const bool added = buffer.AddFrame(Filled(qRgb(1, 2, 3)), {}, -3.0, {}, {}, 100, 0);
    TBFrameBuffer::SimulateOutOfMemory(false);
    EXPECT_FALSE(added);
    EXPECT_EQ(buffer.FrameCount(), 1);
    ASSERT_EQ(dialogs->Shown().size(), 1);
    EXPECT_EQ(dialogs->Shown()[0].kind, TScriptedDialogs::TKind::Error);
    EXPECT_EQ(dialogs->Shown()[0].caption, "Erro");
    EXPECT_EQ(dialogs->LastText(), "Memória insuficiente para concluir o processo!");
}

// The frame count is 16 bits wide: the 65535th frame is the last one taken, and the next is refused as memory
// running out instead of wrapping the count to 0.
TEST(FrameBufferAdd, The65535thFrameIsTheLastOneTaken)
{
    TScriptedDialogsScope dialogs;
    TBFrameBuffer::ShareOnePicture(true);
    const auto copyAgain = qScopeGuard([] { TBFrameBuffer::ShareOnePicture(false); });
    TBFrameBuffer buffer;
    for (int k = 0; k < 65535; ++k)
        ASSERT_TRUE(buffer.AddFrame(QImage(), {}, -3.0, {}, {}, 100, 0)) << k;
    EXPECT_EQ(buffer.FrameCount(), 65535);
    EXPECT_TRUE(dialogs->Shown().isEmpty());

    EXPECT_FALSE(buffer.AddFrame(QImage(), {}, -3.0, {}, {}, 100, 0));
    EXPECT_EQ(buffer.FrameCount(), 65535);
    ASSERT_EQ(dialogs->Shown().size(), 1);
    EXPECT_EQ(dialogs->LastText(), kOutOfMemoryMessage);
}

// The example of the capture settings: average 120, SD 20, tolerance 0.1 (mean 108..132, SD 18..22,
// variance 360..440); with tolerance 0 only the exact figures pass.
TEST(FrameBufferGate, AcceptsWithinTheToleranceOfMeanSdAndVariance)
{
    struct Case {
        int low, high;
        double tolerance;
        bool accepted;
        double mean, sd;
    };
    const Case cases[] = {
        {90, 130, 0.1, true, 110, 20},   // mean 110, SD 20
        {87, 127, 0.1, false, 107, 20},  // mean 107 below 108
        {99, 141, 0.1, false, 120, 21},  // SD 21 inside 18..22 but variance 441 above 440
        {102, 138, 0.1, false, 120, 18}, // SD 18 on its lower bound, but variance 324 under 360
        {100, 140, 0.0, true, 120, 20},  // exactly the reference
        {100, 141, 0.0, false, 120.5, 20.5},
    };
    TBFrameBuffer buffer;
    for (const Case& c : cases) {
        const bool accepted = buffer.AcceptForAutoCapture(Halves(c.low, c.high), c.tolerance, 400.0, 20.0, 120.0);
        EXPECT_DOUBLE_EQ(buffer.GreyMean(), c.mean) << c.low << "/" << c.high;
        EXPECT_DOUBLE_EQ(buffer.GreySD(), c.sd) << c.low << "/" << c.high;
        EXPECT_DOUBLE_EQ(buffer.GreyVariance(), c.sd * c.sd);
        EXPECT_EQ(buffer.Histogram()[c.low] + buffer.Histogram()[c.high], uint32_t(kFramePixels));
        EXPECT_EQ(accepted, c.accepted) << c.low << "/" << c.high;
    }
}

using FrameBufferCrop = TOneFrame;

TEST_F(FrameBufferCrop, CopiesTheRectangleAndReplacesTheOldOne)
{
    QImage source = Filled(qRgb(10, 10, 10));
    source.setPixel(100, 60, qRgb(200, 100, 50));
    buffer.MakeCrop(0, source, 100, 60, 540, 420, false);
    buffer.MakeCrop(0, source, 100, 60, 110, 80, true);
    const TFrameRecord& f = buffer.Frame(0);
    EXPECT_EQ(f.CropImage.size(), QSize(440, 360));
    EXPECT_EQ(f.CropImage.format(), QImage::Format_RGB888);
    EXPECT_EQ(f.CropImage.pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_EQ(f.ProcessedImage.size(), QSize(10, 20));
    buffer.MakeCrop(0, source, 101, 61, 111, 66, false);
    EXPECT_EQ(f.CropImage.size(), QSize(10, 5));
    EXPECT_EQ(f.CropImage.pixel(0, 0), qRgb(10, 10, 10));
}

// The outline runs through both corners only for a rectangle above 50 square pixels, and the painter is left
// in not-XOR mode for the rubber band.
TEST(FrameBufferDraw, DrawsTheRegionOutlineThenLeavesNotXor)
{
    QImage canvas = Filled(qRgb(0, 0, 0), QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        TBFrameBuffer::DrawRegion(painter, {10, 10, 17, 17}, Qt::red); // 49: nothing
        EXPECT_EQ(canvas.pixel(10, 10), qRgb(0, 0, 0));
        TBFrameBuffer::DrawRegion(painter, {300, 200, 100, 50}, Qt::red);
        EXPECT_EQ(painter.compositionMode(), QPainter::RasterOp_NotSourceXorDestination);
    }
    for (const QPoint p : {QPoint(100, 50), QPoint(300, 200), QPoint(100, 200), QPoint(300, 50), QPoint(200, 50)})
        EXPECT_EQ(canvas.pixel(p), qRgb(255, 0, 0)) << p.x() << "," << p.y();
    EXPECT_EQ(canvas.pixel(200, 100), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(301, 200), qRgb(0, 0, 0));
}

// Destroying the buffer drops its one reference to every bitmap, analysed frame or not.
TEST(FrameBufferRelease, DestructionReleasesEveryBitmapOnce)
{
    QImage held[3];
    {
        TBFrameBuffer buffer;
        ASSERT_TRUE(buffer.AddFrame(Filled(qRgb(5, 5, 5)), {}, -3.0, {}, {}, 100, 0));
        ASSERT_TRUE(buffer.AddFrame(Filled(qRgb(6, 6, 6)), {}, -3.0, {}, {}, 100, 0));
        buffer.MakeCrop(1, buffer.Frame(1).Image, 0, 0, 20, 20, false);
        buffer.MakeCrop(1, buffer.Frame(1).Image, 0, 0, 20, 20, true);
        held[0] = buffer.Frame(0).Image;
        held[1] = buffer.Frame(1).CropImage;
        held[2] = buffer.Frame(1).ProcessedImage;
        for (const QImage& image : held)
            EXPECT_FALSE(image.isDetached());
    }
    for (const QImage& image : held)
        EXPECT_TRUE(image.isDetached());
}
