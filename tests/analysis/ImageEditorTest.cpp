// The rubber-band selection aid without a screen: corners, area, calibration factor, the inverted band and the
// backup that each press puts back.
#include "UBTImageEditor.h"

#include <gtest/gtest.h>

namespace {

// The pixels of `view` that differ from `backup`; each must be the inverse of the backup's pixel.
int InvertedPixels(const QImage& view, const QImage& backup)
{
    int count = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            if (view.pixel(x, y) != backup.pixel(x, y)) {
                const QRgb b = backup.pixel(x, y);
                EXPECT_EQ(view.pixel(x, y), qRgb(255 - qRed(b), 255 - qGreen(b), 255 - qBlue(b))) << x << "," << y;
                ++count;
            }
    return count;
}

struct TImageEditor : ::testing::Test {
    QImage view{100, 80, QImage::Format_RGB888};
    void SetUp() override
    {
        view.fill(qRgb(100, 120, 140));
        view.setPixel(30, 30, qRgb(1, 2, 3));
    }
};

} // namespace

// A drag leaves its corners, area and width; moves after the release change nothing; a drag out of the view is
// held at its edge.
TEST_F(TImageEditor, DragCornersAreaAndLimits)
{
    TBImage32Editor editor(view, TShapeMode::Rectangle);
    editor.MouseDown(10, 20);
    EXPECT_TRUE(editor.Dragging());
    editor.MouseMove(50, 60);
    editor.MouseMove(40, 70);
    editor.MouseUp(40, 70);
    EXPECT_FALSE(editor.Dragging());
    editor.MouseMove(90, 5);
    EXPECT_EQ((std::array{editor.StartX(), editor.StartY(), editor.LastX(), editor.LastY()}),
              (std::array{10, 20, 40, 70}));
    EXPECT_EQ(editor.SelectionArea(), 30 * 50);
    EXPECT_EQ(editor.SelectionWidth(), 30);

    editor.MouseDown(90, 70);
    editor.MouseMove(70000, -70000);
    EXPECT_EQ((std::array{editor.LastX(), editor.LastY()}), (std::array{99, 0}));
    editor.MouseMove(-5, 500);
    EXPECT_EQ((std::array{editor.LastX(), editor.LastY()}), (std::array{0, 79}));
    EXPECT_EQ(editor.SelectionArea(), 90 * 9);
}

TEST(ImageEditorFactor, MillimetresPerPixel)
{
    QImage view(640, 480, QImage::Format_RGB888);
    view.fill(Qt::black);
    struct Case {
        int startX, lastX;
        double expected;
    };
    for (const Case c : {Case{100, 400, 0.003}, Case{400, 100, 0.003}, Case{250, 250, 0.0}, Case{0, 9, 0.1}}) {
        TBImage32Editor editor(view, TShapeMode::Rectangle);
        editor.MouseDown(c.startX, 10);
        editor.MouseMove(c.lastX, 90);
        EXPECT_DOUBLE_EQ(editor.MillimetresPerPixel(), c.expected) << c.startX << ".." << c.lastX;
    }
}

// Only the last shape stays inverted (the one before is erased by drawing it again); a press puts the backup
// back.
TEST_F(TImageEditor, RubberBandInvertsTheLastShapeOnly)
{
    const QImage backup = view.copy();
    TBImage32Editor editor(view, TShapeMode::Rectangle);
    editor.MouseDown(10, 10);
    EXPECT_EQ(view, backup);
    editor.MouseMove(50, 40);
    editor.MouseMove(60, 50);
    EXPECT_EQ(InvertedPixels(view, backup), 2 * 51 + 2 * 41 - 4); // the outline 10..60 x 10..50
    EXPECT_NE(view.pixel(10, 10), backup.pixel(10, 10));
    EXPECT_NE(view.pixel(60, 30), backup.pixel(60, 30));
    EXPECT_EQ(view.pixel(50, 25), backup.pixel(50, 25)); // the erased band's right side
    EXPECT_EQ(view.pixel(30, 30), backup.pixel(30, 30));
    editor.MouseMove(10, 10); // back on the start: no shape
    EXPECT_EQ(view, backup);
    editor.MouseMove(30, 30);
    editor.MouseUp(30, 30);
    EXPECT_NE(view, backup);
    editor.MouseDown(0, 0);
    EXPECT_EQ(view, backup);
    EXPECT_EQ(editor.Backup(), backup);

    TBImage32Editor ellipse(view, TShapeMode::Ellipse);
    ellipse.MouseDown(10, 10);
    ellipse.MouseMove(60, 50);
    EXPECT_GT(InvertedPixels(view, backup), 100);
    EXPECT_EQ(view.pixel(10, 10), backup.pixel(10, 10)); // an ellipse does not reach the corners
    ellipse.MouseMove(10, 10);
    EXPECT_EQ(view, backup);
}
