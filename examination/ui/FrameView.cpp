/*
 * Shows a picture over the window colour and hands mouse presses, moves and releases on as signals
 * in widget coordinates; Clicked follows a left release that ends inside the view.
 */
#include "FrameView.h"

#include <QMouseEvent>
#include <QPainter>

TFrameView::TFrameView(TScaling scaling, QWidget* parent) : QWidget(parent), FScaling(scaling)
{
    // Every paint fills the whole rectangle first, so Qt need not clear the background beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFrameView::SetPicture(const QImage& picture)
{
    // The view keeps a 32-bit copy of its own: the rubber band is drawn into it pixel by pixel.
    FPicture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void TFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (FPicture.isNull())
        return;
    // OneToOne draws unscaled from the origin; Stretch scales the picture to the view's rectangle
    // without keeping its proportions.
    if (FScaling == TScaling::OneToOne)
        painter.drawImage(QPoint(0, 0), FPicture);
    else
        painter.drawImage(rect(), FPicture);
}

void TFrameView::mousePressEvent(QMouseEvent* event)
{
    emit MousePressed(event->button(), event->position().toPoint(), event->modifiers());
}

void TFrameView::mouseMoveEvent(QMouseEvent* event) { emit MouseMoved(event->position().toPoint(), event->buttons()); }

void TFrameView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    emit MouseReleased(event->button(), position);
    // Clicked comes after MouseReleased, and only for a left button let go inside the view.
    if (event->button() == Qt::LeftButton && rect().contains(position))
        emit Clicked();
}
