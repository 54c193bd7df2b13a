// The live picture of one camera inside its host panel: the newest frame at the requested size and place,
// with a text and outline shapes drawn over it, frozen while paused.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <vector>

// An outline drawn over the picture, in picture pixels. A line runs along the longer side of its box.
struct TOverlayShape {
    enum class TKind { Ellipse, Line };
    TKind Kind = TKind::Ellipse;
    QRect Box;
    QColor Color;
    bool operator==(const TOverlayShape&) const = default;
};

class TVideoPreview : public QWidget {
    Q_OBJECT
public:
    // A child of the host, named "VideoPreview"; it shows black until the first frame.
    explicit TVideoPreview(QWidget* host);
    ~TVideoPreview() override;

    // The picture's size at 100 % zoom.
    void SetPictureSize(const QSize& size);
    QSize PictureSize() const { return FPictureSize; }
    // The picture's top-left corner inside the host.
    void SetOrigin(const QPoint& origin);
    // With fill on, the preview reaches from its origin to the host's right and bottom edges and follows the
    // host's size; the picture keeps its own size.
    void SetFillHost(bool fill);
    void SetZoom(int percent);
    // Shapes are scaled with the zoom when on, drawn at their pixel sizes when off.
    void SetOverlaysFollowAspect(bool follow) { FOverlaysFollowAspect = follow; update(); }

    // Shows the frame, unless paused: a paused preview keeps the frame it had.
    void ShowFrame(const QImage& frame);
    void SetPaused(bool paused) { FPaused = paused; }
    bool IsPaused() const { return FPaused; }
    // The frame on show.
    QImage Picture() const { return FPicture; }

    void SetOverlayText(const QString& text);
    QString OverlayText() const { return FOverlayText; }
    void SetOverlayShapes(const std::vector<TOverlayShape>& shapes);
    const std::vector<TOverlayShape>& OverlayShapes() const { return FShapes; }

    // Draws the picture and its overlays as the widget shows them, for the widget and for tests.
    void Render(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    QSize ZoomedSize() const;

    QSize FPictureSize{640, 480};
    QPoint FOrigin;
    bool FFillHost = false;
    int FZoom = 100;
    bool FOverlaysFollowAspect = true;
    bool FPaused = false;
    QImage FPicture;
    QString FOverlayText;
    std::vector<TOverlayShape> FShapes;
};
