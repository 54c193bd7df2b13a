// Where a PDF the operator writes goes: the folder picked in the desktop's dialog, offered the last one used.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// A stand-in for the folder dialog (tests): given the folder offered, returns the one picked or an empty text.
using TPdfFolderChooser = std::function<QString(const QString& offered)>;

// The folder picked for a PDF, offered the last one used (the settings' report folder, while it exists) or the
// home folder; through the chooser when one is given, else the desktop's folder dialog. Empty when cancelled.
QString ChoosePdfFolder(QWidget* parent, const TPdfFolderChooser& chooser);
