#include "RecordWindowParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QVBoxLayout>

namespace RecordWindowParts {

const QStringList& StateCodes()
{
    static const QStringList codes = QString::fromLatin1("AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,"
                                                         "RN,RS,RO,RR,SC,SP,SE,TO").split(QLatin1Char(','));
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

QComboBox* ComboBox(const char* objectName, const QStringList& items, bool editable, int visibleItems)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromUtf8(objectName));
    combo->setEditable(editable);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setMaxVisibleItems(visibleItems);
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

void ApplyWindowLook(QWidget* window)
{
    QPalette look = window->palette();
    look.setColor(QPalette::Window, QColor(217, 232, 236));
    window->setPalette(look);
    window->setAutoFillBackground(true);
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
    auto* body = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    layout->addWidget(heading);
    layout->addWidget(body);
    return box;
}

void CloseRecordWindow(QWidget* window)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->close();
    else
        window->close();
}

} // namespace RecordWindowParts
