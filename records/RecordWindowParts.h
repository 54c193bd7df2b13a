// The pieces the record windows are built from, so they look and close alike: the header bar's buttons,
// the labelled groups of the record form, the window colour and the lists of the combo boxes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QToolButton;
class QWidget;

namespace RecordWindowParts {

// The 27 state codes of the "UF" boxes, in the order the operators know them.
const QStringList& StateCodes();

// A button of the header bar.
QToolButton* HeaderButton(const char* objectName, const QString& caption, const QString& hint = QString());
// A combo box; editable ones take typed text as well as their items.
QComboBox* ComboBox(const char* objectName, const QStringList& items, bool editable, int visibleItems = 10);

// One labelled control of a form group; a row of the group may hold several.
struct TField {
    QString label;
    QWidget* control;
    int stretch = 1;
};
// A titled group with one line of labelled controls per row.
QGroupBox* FormGroup(const char* objectName, const QString& title, const QList<QList<TField>>& rows);

// The window colour and font shared by every window of the program.
void ApplyWindowLook(QWidget* window);
// A bold title with the help text under it, for the right of the header.
QWidget* HelpText(const QString& title, const QString& text);

// Closes a record window: the child-window frame around it when it has one, so no empty frame stays.
void CloseRecordWindow(QWidget* window);

} // namespace RecordWindowParts
