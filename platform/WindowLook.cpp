#include "WindowLook.h"

#include <QFont>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QWidget>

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
