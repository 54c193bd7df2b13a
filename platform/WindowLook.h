// The look every window of the program shares.
#pragma once

#include <QColor>

class QLabel;
class QString;
class QWidget;

// The background of the windows and of the main window's child-window area.
inline const QColor kWindowBackground(217, 232, 236);

// Fills the window's background with the program's colour.
void ApplyWindowLook(QWidget* window);

// Shows an open window in front: its child-window frame restored when minimised, raised and made the active child
// window, or the window itself raised and activated when it has no frame; then gives it the focus.
void BringWindowForward(QWidget* window);

// A section heading of a window: bold, a fifth larger than the window's type.
QLabel* SectionHeading(const QString& text);
