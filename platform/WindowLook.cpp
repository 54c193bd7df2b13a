#include "WindowLook.h"

#include <QFont>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void ApplyWindowLook(QWidget* window)
{
    QPalette look = window->palette();
    look.setColor(QPalette::Window, kWindowBackground);
    window->setPalette(look);
    window->setAutoFillBackground(true);
}

QLabel* SectionHeading(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

void BringWindowForward(QWidget* window)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (frame->isMinimized())
            frame->showNormal();
        frame->raise();
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
    } else {
        window->raise();
        window->activateWindow();
    }
    window->setFocus();
}

void PlaceCentred(QWidget* window, const QSize& minimum)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    QWidget* placed = frame ? static_cast<QWidget*>(frame) : window;
    // The room it is shown in: the child-window area's viewport, or the screen without its panels.
    QRect room;
    if (frame && frame->parentWidget())
        room = frame->parentWidget()->rect();
    else if (QScreen* screen = placed->screen())
        room = screen->availableGeometry();
    // What the frame adds around the window (title bar, borders) counts against the room too.
    const QSize frameExtra = frame ? frame->size() - window->size() : QSize(0, 0);
    QSize wanted = minimum.expandedTo(window->sizeHint()) + frameExtra;
    if (!room.isEmpty())
        wanted = wanted.boundedTo(room.size());
    placed->resize(wanted);
    if (room.isEmpty())
        return;
    QRect geometry(QPoint(0, 0), placed->size());
    geometry.moveCenter(room.center());
    // A window larger than the room keeps its title bar reachable.
    placed->move(std::max(geometry.left(), room.left()), std::max(geometry.top(), room.top()));
}
