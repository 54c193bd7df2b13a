#include "ResultsPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>

namespace {

QToolButton* Command(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    return button;
}

} // namespace

TResultsPage::TResultsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsResults"));
    memDiag = new QPlainTextEdit(this);
    memDiag->setObjectName(QStringLiteral("memDiag"));
    memOBS = new QPlainTextEdit(this);
    memOBS->setObjectName(QStringLiteral("memOBS"));
    lblDiagLength = new QLabel(QString::number(kTextLimit), this);
    lblDiagLength->setObjectName(QStringLiteral("lblDiagLength"));
    lblOBSLength = new QLabel(QString::number(kTextLimit), this);
    lblOBSLength->setObjectName(QStringLiteral("lblOBSLength"));
    spb_Save_Exame = Command(this, "spb_Save_Exame", QStringLiteral("Salvar"));
    spbPrintPreview = Command(this, "spbPrintPreview", QStringLiteral("Imprimir"));
    spbPrintPreview->setEnabled(false);
    spbOutroOlho = Command(this, "spbOutroOlho", QStringLiteral("Outro olho"));
    spbOutroOlho->setEnabled(false);
    connect(memDiag, &QPlainTextEdit::textChanged, this, [this] { LimitText(memDiag, lblDiagLength); });
    connect(memOBS, &QPlainTextEdit::textChanged, this, [this] { LimitText(memOBS, lblOBSLength); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Diagnóstico"), this), 0, 0);
    layout->addWidget(lblDiagLength, 0, 1, Qt::AlignRight);
    layout->addWidget(memDiag, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Observações"), this), 2, 0);
    layout->addWidget(lblOBSLength, 2, 1, Qt::AlignRight);
    layout->addWidget(memOBS, 3, 0, 1, 2);
    auto* commands = new QHBoxLayout;
    commands->addStretch();
    commands->addWidget(spb_Save_Exame);
    commands->addWidget(spbPrintPreview);
    commands->addWidget(spbOutroOlho);
    layout->addLayout(commands, 4, 0, 1, 2);
    layout->setRowStretch(5, 1);
}

void TResultsPage::ShowResults(const TExamResults&, const QImage&, const QImage&, const QDate&) {}

void TResultsPage::LimitText(QPlainTextEdit* memo, QLabel* counter)
{
    QString text = memo->toPlainText();
    if (text.size() > kTextLimit) {
        // What was just typed or pasted ends at the cursor: its overflowing end is refused, as a memo with a
        // maximum length refuses it, and the text around it stays.
        const QSignalBlocker blocker(memo);
        QTextCursor cursor = memo->textCursor();
        const int end = cursor.position();
        const int excess = static_cast<int>(text.size()) - kTextLimit;
        cursor.setPosition(std::max(0, end - excess));
        cursor.setPosition(std::max(end, excess), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        memo->setTextCursor(cursor);
        text = memo->toPlainText();
    }
    counter->setText(QString::number(kTextLimit - static_cast<int>(text.size())));
}
