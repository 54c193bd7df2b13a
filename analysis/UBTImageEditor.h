// A rubber-band selection aid over the bitmap of an image view: press, drag and release draw an inverted
// rectangle or ellipse and leave its corners, area and calibration factor to read.
#pragma once

#include <QImage>
#include <cstdint>

// The reference width of the calibration target, millimetres.
inline constexpr double kCalibrationTargetMm = 0.9;

enum class TShapeMode : uint8_t { Rectangle = 0, Ellipse = 1 };

class TBImage32Editor {
public:
    // Attaches to the view's bitmap, which must outlive the editor, and keeps a copy of it in memory as the
    // backup that each press puts back.
    TBImage32Editor(QImage& view, TShapeMode mode);

    // Puts the backup back into the view and starts a drag at (x, y).
    void MouseDown(int x, int y);
    // While dragging: erases the shape to the last corner and draws the one to (x, y), both inverted (not-XOR
    // with a black pen, so drawing a shape twice leaves the bitmap as it was).
    void MouseMove(int x, int y);
    // Ends the drag; the corners stay.
    void MouseUp(int x, int y);

    bool Dragging() const { return FDragging; }
    int StartX() const { return FStartX; }
    int StartY() const { return FStartY; }
    int LastX() const { return FLastX; }
    int LastY() const { return FLastY; }
    TShapeMode ShapeMode() const { return FShapeMode; }
    const QImage& Backup() const { return FBackup; }

    // Width times height of the selection in square pixels.
    int SelectionArea() const;
    // |LastX - StartX| in pixels.
    int SelectionWidth() const;
    // 0.9 mm over the selection width; 0 when the width is 0.
    double MillimetresPerPixel() const;

private:
    // Inverts the outline of the shape from the start corner to (x, y); nothing when the two corners coincide.
    void InvertShape(int x, int y);
    // A position limited to the view's pixels.
    int16_t LimitX(int x) const;
    int16_t LimitY(int y) const;

    QImage& FView;
    QImage FBackup;
    TShapeMode FShapeMode;
    bool FDragging = false;
    int16_t FStartX = 0;
    int16_t FStartY = 0;
    int16_t FLastX = 0;
    int16_t FLastY = 0;
    QImage FMask; // the outline pixels of one shape, as the pen lays them
};
