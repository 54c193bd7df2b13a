// Qt's own texts in Brazilian Portuguese: the standard buttons, file and print dialogs, context menus.
#pragma once

#include <QString>

namespace QtTranslations {

// The folder where the system keeps Qt's translations (Debian: /usr/share/qt6/translations).
QString SystemFolder();

// The file of Qt's own texts that Install loads from a folder.
QString FileIn(const QString& folder);

// Makes pt_BR the default locale and installs Qt's pt_BR texts of the folder into the application, in place of
// those an earlier call installed. Returns an empty text when they were loaded; otherwise why not, and Qt's
// texts stay in English while the program goes on.
QString Install(const QString& folder = SystemFolder());

// Takes out what Install put in: Qt's texts go back to English and the default locale to the system's.
void Remove();

// Install for a program that shows windows: a file that cannot be loaded is said once on standard error, with
// the program's name and the package that brings it, and the program starts all the same. Returns whether the
// texts were loaded.
bool InstallForProgram(const char* program, const QString& folder = SystemFolder());

} // namespace QtTranslations
