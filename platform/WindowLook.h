// The look every window of the program shares.
#pragma once

#include <QColor>

class QLabel;
class QSize;
class QString;
class QWidget;

// The background of the windows and of the main window's child-window area.
inline const QColor kWindowBackground(217, 232, 236);

// Fills the window's background with the program's colour.
void ApplyWindowLook(QWidget* window);

// Shows an open window in front: its child-window frame restored when minimised, raised and made the active child
// window, or the window itself raised and activated when it has no frame; then gives it the focus.
void BringWindowForward(QWidget* window);

// Gives a window that has just been shown (a child window in its frame, or a window of its own) a useful size
// and centres it: at least minimum and its layout's own size hint, but no larger than the area it is shown in
// (the main window's child-window area, else the available screen), then centred there. A child window would
// otherwise open small in the top-left corner.
void PlaceCentred(QWidget* window, const QSize& minimum);

// A section heading of a window: bold, a fifth larger than the window's type.
QLabel* SectionHeading(const QString& text);
