// The rubber-band selection aid of the calibration picture.
#include "UBTImageEditor.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

TBImage32Editor::TBImage32Editor(QImage& view, TShapeMode mode) : FView(view), FBackup(view.copy()), FShapeMode(mode) {}

int16_t TBImage32Editor::LimitX(int x) const
{
    // The pointer may leave the view while the button is held; a corner off the picture would measure a
    // width that is not on it (and would not fit the 16-bit corners).
    return static_cast<int16_t>(std::clamp(x, 0, std::clamp(FView.width() - 1, 0, 32767)));
}

int16_t TBImage32Editor::LimitY(int y) const
{
    return static_cast<int16_t>(std::clamp(y, 0, std::clamp(FView.height() - 1, 0, 32767)));
}

void TBImage32Editor::MouseDown(int x, int y)
{
    // The backup stays in memory: nothing else reads it, so no file is written.
    FView = FBackup.copy();
    FDragging = true;
    FStartX = FLastX = LimitX(x);
    FStartY = FLastY = LimitY(y);
}

void TBImage32Editor::MouseMove(int x, int y)
{
    if (!FDragging)
        return;
    const int16_t limitedX = LimitX(x), limitedY = LimitY(y);
    InvertShape(limitedX, limitedY);
    InvertShape(FLastX, FLastY);
    FLastX = limitedX;
    FLastY = limitedY;
}

void TBImage32Editor::MouseUp(int, int) { FDragging = false; }

void TBImage32Editor::InvertShape(int x, int y)
{
    if (x == FStartX && y == FStartY)
        return;
    const int left = std::min<int>(FStartX, x), right = std::max<int>(FStartX, x);
    const int top = std::min<int>(FStartY, y), bottom = std::max<int>(FStartY, y);
    if (FMask.size() != FView.size())
        FMask = QImage(FView.size(), QImage::Format_ARGB32);
    FMask.fill(Qt::transparent);
    {
        QPainter pen(&FMask);
        pen.setPen(QPen(Qt::black, 1));
        pen.setBrush(Qt::NoBrush);
        // A one-pixel pen paints columns left..right and rows top..bottom: the outline runs through both corners.
        if (FShapeMode == TShapeMode::Ellipse)
            pen.drawEllipse(left, top, right - left, bottom - top);
        else
            pen.drawRect(left, top, right - left, bottom - top);
    }
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px)
            if (qAlpha(FMask.pixel(px, py)) != 0) {
                const QRgb v = FView.pixel(px, py);
                FView.setPixel(px, py, qRgb(255 - qRed(v), 255 - qGreen(v), 255 - qBlue(v)));
            }
}

int TBImage32Editor::SelectionArea() const
{
    return (std::max(FStartX, FLastX) - std::min(FStartX, FLastX)) *
           (std::max(FStartY, FLastY) - std::min(FStartY, FLastY));
}

int TBImage32Editor::SelectionWidth() const { return std::abs(FLastX - FStartX); }

double TBImage32Editor::MillimetresPerPixel() const
{
    const int width = SelectionWidth();
    return width == 0 ? 0.0 : kCalibrationTargetMm / width;
}
