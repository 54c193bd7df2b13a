/*
 * Builds the widgets the record windows share: header buttons, plain edits and combo boxes,
 * labelled form groups, the contact and notes groups, list headings and help text, and closes a
 * window whether or not it sits in a child-window frame. The widgets are created without a parent
 * and belong to whatever layout the caller adds them to. ContactControls creates the boxes that
 * ContactGroup lays out, so the caller creates the boxes first and then passes the same set to
 * ContactGroup.
 */
#include "RecordWindowParts.h"

#include "MaskEdit.h"
#include "PhoneEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace RecordWindowParts {

const QStringList& StateCodes()
{
    // Built on the first call and shared by every later caller, so the returned reference stays
    // valid for the whole run.
    static const QStringList codes = QString::fromLatin1("AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,"
                                                         "RN,RS,RO,RR,SC,SP,SE,TO")
                                         .split(QLatin1Char(','));
    return codes;
}

QToolButton* HeaderButton(const char* objectName, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromUtf8(objectName));
    button->setText(caption);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(false);
    button->setMinimumSize(120, 40);
    return button;
}

QLineEdit* Edit(const char* objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromUtf8(objectName));
    return edit;
}

TContactControls ContactControls(const QString& tag, bool typedState)
{
    // Example: kind "Edt", tag "PAC" and field "Cidade" give "Edt_PAC_Cidade".
    const auto name = [&](const char* kind, const char* field) {
        return QStringLiteral("%1_%2_%3").arg(QLatin1String(kind), tag, QLatin1String(field));
    };
    // The UTF-8 bytes live until the end of the statement, and Edit copies them into the object
    // name before they go.
    const auto edit = [&](const char* field) { return Edit(name("Edt", field).toUtf8().constData()); };
    // Value-initialised, so every pointer starts out null before the assignments below.
    TContactControls contact{};
    contact.logradouro = edit("Logradouro");
    contact.complemento = edit("Complemento");
    contact.bairro = edit("Bairro");
    contact.cidade = edit("Cidade");
    // typedState makes the state box editable, so a state can be typed as well as picked from the
    // list.
    contact.uf = ComboBox(name("Cbb", "UF").toUtf8().constData(), StateCodes(), typedState, 20);
    contact.cep = new TMaskEdit(name("Mke", "CEP"), QStringLiteral("#####-###;1;_"));
    contact.fone1 = new TPhoneEdit(name("Mke", "Fone1"));
    contact.fone2 = new TPhoneEdit(name("Mke", "Fone2"));
    contact.fone3 = new TPhoneEdit(name("Mke", "Fone3"));
    contact.email = edit("Email");
    return contact;
}

QGroupBox* ContactGroup(const char* objectName, const TContactControls& c)
{
    // Five rows; on the third, the stretches 4:1:2 give the city most of the line and the CEP
    // twice the width of the state.
    return FormGroup(
        objectName, QStringLiteral("Contato"),
        {{{QStringLiteral("Lograd."), c.logradouro}},
         {{QStringLiteral("Complemento"), c.complemento}, {QStringLiteral("Bairro"), c.bairro}},
         {{QStringLiteral("Cidade"), c.cidade, 4}, {QStringLiteral("UF"), c.uf, 1}, {QStringLiteral("CEP"), c.cep, 2}},
         {{QStringLiteral("Fone1"), c.fone1}, {QStringLiteral("Fone2"), c.fone2}, {QStringLiteral("Fone3"), c.fone3}},
         {{QStringLiteral("Email"), c.email}}});
}

QGroupBox* NotesGroup(const char* objectName, QPlainTextEdit* notes, QPushButton* clear)
{
    auto* group = new QGroupBox(QStringLiteral("Observações"));
    group->setObjectName(QString::fromUtf8(objectName));
    auto* layout = new QHBoxLayout(group);
    // The notes take the spare width, and the clear button keeps its own size at the top.
    layout->addWidget(notes, 1);
    layout->addWidget(clear, 0, Qt::AlignTop);
    return group;
}

QWidget* StackedForm(const QList<QWidget*>& groups)
{
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < groups.size(); ++i)
        layout->addWidget(groups[i], i + 1 == groups.size() ? 1 : 0);
    return form;
}

QComboBox* ComboBox(const char* objectName, const QStringList& items, bool editable, int visibleItems)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromUtf8(objectName));
    combo->setEditable(editable);
    // NoInsert keeps typed text out of the item list, so pressing Enter in an editable box adds no
    // item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setMaxVisibleItems(visibleItems);
    // Index -1 leaves the box blank until something is chosen or typed.
    combo->setCurrentIndex(-1);
    return combo;
}

QGroupBox* FormGroup(const char* objectName, const QString& title, const QList<QList<TField>>& rows)
{
    auto* group = new QGroupBox(title);
    group->setObjectName(QString::fromUtf8(objectName));
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(4);
    for (const QList<TField>& row : rows) {
        auto* line = new QHBoxLayout;
        for (const TField& field : row) {
            // An empty label adds no QLabel, and the control fills the place alone.
            if (!field.label.isEmpty()) {
                auto* label = new QLabel(field.label);
                label->setBuddy(field.control);
                line->addWidget(label);
            }
            line->addWidget(field.control, field.stretch);
        }
        layout->addLayout(line);
    }
    return group;
}

QLabel* ListHeading(const char* objectName, double scale)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromUtf8(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("QLabel { background-color: #3A6EA5; color: white; font-weight: bold; padding: 3px; }"));
    // At 1.0 the style's font stays as it is; 1.5 turns a 10-point font into 15 points.
    if (scale != 1.0) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
    }
    return label;
}

QWidget* HelpText(const QString& title, const QString& text)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 0, 0, 0);
    auto* heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    heading->setStyleSheet(QStringLiteral("color: navy;"));
    // CRLF line breaks in the text become plain newlines before the label shows it.
    auto* body = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    layout->addWidget(heading);
    layout->addWidget(body);
    return box;
}

void CloseRecordWindow(QWidget* window)
{
    // Inside an MDI area the window's parent is its QMdiSubWindow frame, and closing that frame
    // takes the frame away with the window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->close();
    else
        window->close();
}

} // namespace RecordWindowParts
