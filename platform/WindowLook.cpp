#include "WindowLook.h"

#include <QPalette>
#include <QWidget>

void ApplyWindowLook(QWidget* window)
{
    QPalette look = window->palette();
    look.setColor(QPalette::Window, kWindowBackground);
    window->setPalette(look);
    window->setAutoFillBackground(true);
}
