// The pieces the record windows are built from, so they look and close alike: the header bar's buttons,
// the labelled groups of the record form, the window colour and the lists of the combo boxes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TMaskEdit;
class TPhoneEdit;

namespace RecordWindowParts {

// The 27 state codes of the "UF" boxes, in the order the operators know them.
const QStringList& StateCodes();

// A button of the header bar.
QToolButton* HeaderButton(const char* objectName, const QString& caption, const QString& hint = QString());
// A plain edit box.
QLineEdit* Edit(const char* objectName);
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

// The address and contact boxes both registers carry, named "<kind>_<tag>_<field>" ("Edt_PAC_Cidade",
// "Mke_Doc_Fone1", ...). The patient register lets the state be typed as well as chosen.
struct TContactControls {
    QLineEdit* logradouro;
    QLineEdit* complemento;
    QLineEdit* bairro;
    QLineEdit* cidade;
    QComboBox* uf;
    TMaskEdit* cep;
    TPhoneEdit* fone1;
    TPhoneEdit* fone2;
    TPhoneEdit* fone3;
    QLineEdit* email;
};
TContactControls ContactControls(const QString& tag, bool typedState);
// The "Contato" group over those boxes.
QGroupBox* ContactGroup(const char* objectName, const TContactControls& contact);
// The "Observações" group: the notes and the button that clears them.
QGroupBox* NotesGroup(const char* objectName, QPlainTextEdit* notes, QPushButton* clear);
// The record form: its groups one under the other, the last one taking the spare height.
QWidget* StackedForm(const QList<QWidget*>& groups);

// A label over a list in white bold on blue (3A 6E A5): counts and the current patient's name; scale enlarges
// its type.
QLabel* ListHeading(const char* objectName, double scale = 1.0);
// A bold title with the help text under it, for the right of the header.
QWidget* HelpText(const QString& title, const QString& text);

// Closes a record window: the child-window frame around it when it has one, so no empty frame stays.
void CloseRecordWindow(QWidget* window);

} // namespace RecordWindowParts
