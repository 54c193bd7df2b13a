// The preview widget. It paints only; frames come from the camera component on the user-interface thread.
#include "VideoPreview.h"

#include <QEvent>
#include <QPainter>

TVideoPreview::TVideoPreview(QWidget* host) : QWidget(host)
{
    setObjectName(QStringLiteral("VideoPreview"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Watching the host lets eventFilter place the widget again when the host is resized while
    // fill is on.
    if (host)
        host->installEventFilter(this);
    Place();
}

TVideoPreview::~TVideoPreview()
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

void TVideoPreview::SetPictureSize(const QSize& size)
{
    FPictureSize = size;
    Place();
}

void TVideoPreview::SetOrigin(const QPoint& origin)
{
    FOrigin = origin;
    Place();
}

void TVideoPreview::SetFillHost(bool fill)
{
    FFillHost = fill;
    Place();
}

void TVideoPreview::SetZoom(int percent)
{
    // The zoom is held at 1 % or more, so a zero or negative percent cannot give an empty or
    // negative size.
    FZoom = std::max(percent, 1);
    Place();
}

// QSize times a double rounds each side: 640×480 at 150 gives 960×720.
QSize TVideoPreview::ZoomedSize() const { return FPictureSize * (FZoom / 100.0); }

void TVideoPreview::Place()
{
    QSize size = ZoomedSize();
    // With fill, zoom is ignored and the widget runs from the origin to the host's edges, clamped
    // at 0. For a host of 800×600 and origin (100,50), that gives 700×550.
    if (FFillHost && parentWidget())
        size = QSize(std::max(parentWidget()->width() - FOrigin.x(), 0), std::max(parentWidget()->height() - FOrigin.y(), 0));
    setGeometry(QRect(FOrigin, size));
    update();
}

bool TVideoPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && FFillHost)
        Place();
    return QWidget::eventFilter(watched, event);
}

void TVideoPreview::ShowFrame(const QImage& frame)
{
    if (FPaused)
        return;
    FPicture = frame;
    // Only the picture's zoomed rectangle is invalidated, not the whole widget, which may be
    // larger when it fills the host.
    update(QRect(QPoint(0, 0), ZoomedSize()));
}

void TVideoPreview::SetOverlayText(const QString& text)
{
    FOverlayText = text;
    update();
}

void TVideoPreview::SetOverlayShapes(const std::vector<TOverlayShape>& shapes)
{
    FShapes = shapes;
    update();
}

void TVideoPreview::Render(QPainter& painter) const
{
    const QRect target(QPoint(0, 0), ZoomedSize());
    if (FPicture.isNull())
        painter.fillRect(target, Qt::black);
    else if (FPicture.size() == target.size())
        painter.drawImage(QPoint(0, 0), FPicture);
    else
        painter.drawImage(target, FPicture);

    // save and restore keep the overlay scale and pens from staying on a painter that a test
    // passes in.
    painter.save();
    // Shapes are in picture pixels. At 200 % zoom with follow on, a box at (10,10) of 20×20 is
    // drawn at (20,20) as 40×40.
    const double scale = FOverlaysFollowAspect ? FZoom / 100.0 : 1.0;
    painter.scale(scale, scale);
    painter.setBrush(Qt::NoBrush);
    for (const TOverlayShape& shape : FShapes) {
        painter.setPen(QPen(shape.Color, 1));
        const QRect& box = shape.Box;
        // The ellipse box is shrunk by one pixel so the outline stays on the box's pixels. A 50×3
        // box gives a line along its top row from left to left+49, and a square box gives a
        // horizontal line.
        if (shape.Kind == TOverlayShape::TKind::Ellipse)
            painter.drawEllipse(box.adjusted(0, 0, -1, -1));
        else if (box.width() >= box.height())
            painter.drawLine(box.left(), box.top(), box.left() + box.width() - 1, box.top());
        else
            painter.drawLine(box.left(), box.top(), box.left(), box.top() + box.height() - 1);
    }
    if (!FOverlayText.isEmpty()) {
        painter.setPen(Qt::yellow);
        // The text is drawn under the same scale, so it grows with the zoom when shapes follow it.
        painter.drawText(QPoint(6, 16), FOverlayText);
    }
    painter.restore();
}

void TVideoPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Render(painter);
}
