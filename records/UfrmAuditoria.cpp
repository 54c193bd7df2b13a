/*
 * Builds the administrators' audit window: a header with a close button, a row of filter controls,
 * an alert label that starts hidden, a count heading and a read-only, single-row-selection table
 * backed by a QStandardItemModel. Filtering reads the controls into a TAuditFilter, asks
 * AuditListing for the alert text and the rows, keeps the rows in FListing, and ShowListing copies
 * FListing into the model. The first show of the window runs the filter once, and the first close
 * re-enables the shell's main menu. Failures to read the trail are reported in an error dialog
 * instead of being thrown on.
 */
#include "UfrmAuditoria.h"

#include "ActionAudit.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "ExaminationWindows.h"
#include "PolycyteError.h"
#include "RecordWindowParts.h"
#include "Shell.h"
#include "UfrmDataModule.h"
#include "WindowLook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace RecordWindowParts;

namespace {

const QString kCaption = QStringLiteral("Auditoria");

// The grid's columns: title and width.
const struct {
    const char* title;
    int width;
} kColumns[] = {{"Data e hora", 140}, {"Usuário", 110}, {"Estação", 120},  {"Ação", 80},
                {"Tabela", 130},      {"Registro", 70}, {"Paciente", 200}, {"Detalhe", 400}};

// Gives each period box the same day/month/year display and a calendar popup.
QDateEdit* DateEdit(const char* objectName, const QDate& date)
{
    auto* edit = new QDateEdit(date);
    edit->setObjectName(QString::fromUtf8(objectName));
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

TfrmAuditoria::TfrmAuditoria(TDataModule1& dataModule, TShell& shell, QWidget* parent)
    : QWidget(parent), FDataModule(dataModule), FShell(shell)
{
    setObjectName(kName);
    setWindowTitle(kCaption);
    ApplyWindowLook(this);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto* headerLayout = new QHBoxLayout(header);
    btnFechar = HeaderButton("btnFechar", QStringLiteral("Fechar"), QStringLiteral("Fechar a auditoria"));
    headerLayout->addWidget(HelpText(QStringLiteral("Trilha de auditoria"),
                                     QStringLiteral("Quem fez o quê com os dados dos pacientes, em que estação e "
                                                    "quando;\r\nos registros mais recentes primeiro.")),
                            1);
    headerLayout->addWidget(btnFechar);
    layout->addWidget(header);
    // BuildFilters creates btnFiltrar, btnVerificar, the filter edits and chkPeriodo, so it must
    // run before the connections below, which would otherwise use null pointers.
    layout->addWidget(BuildFilters());

    lblAlerta = new QLabel;
    lblAlerta->setObjectName(QStringLiteral("lblAlerta"));
    lblAlerta->setWordWrap(true);
    lblAlerta->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    lblAlerta->hide();
    layout->addWidget(lblAlerta);
    lblTotal = ListHeading("lblTotal");
    layout->addWidget(lblTotal);
    // The model starts with no rows and one column per entry of kColumns; ShowListing sets the row
    // count.
    FModel = new QStandardItemModel(0, int(std::size(kColumns)), this);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        FModel->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColumns[c].title));
    dbgAuditoria = new QTableView;
    dbgAuditoria->setObjectName(QStringLiteral("dbgAuditoria"));
    dbgAuditoria->setModel(FModel);
    dbgAuditoria->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgAuditoria->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgAuditoria->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgAuditoria->setWordWrap(false);
    dbgAuditoria->verticalHeader()->hide();
    dbgAuditoria->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        dbgAuditoria->setColumnWidth(c, kColumns[c].width);
    layout->addWidget(dbgAuditoria, 1);

    connect(btnFiltrar, &QPushButton::clicked, this, Guarded([this] { btnFiltrarClick(); }));
    connect(btnVerificar, &QPushButton::clicked, this, Guarded([this] { btnVerificarClick(); }));
    connect(btnFechar, &QToolButton::clicked, this, Guarded([this] { btnFecharClick(); }));
    for (QLineEdit* edit : {edtUsuario, edtPaciente})
        connect(edit, &QLineEdit::returnPressed, this, Guarded([this] { btnFiltrarClick(); }));
    // The date boxes follow the check box; BuildFilters creates them disabled to match the box
    // starting unchecked.
    connect(chkPeriodo, &QCheckBox::toggled, this, [this](bool on) {
        dtpDe->setEnabled(on);
        dtpAte->setEnabled(on);
    });
}

TfrmAuditoria::~TfrmAuditoria() = default;

QWidget* TfrmAuditoria::BuildFilters()
{
    auto* filters = new QWidget;
    filters->setObjectName(QStringLiteral("pnlFiltros"));
    auto* layout = new QHBoxLayout(filters);
    const QDate today = QDate::currentDate();
    chkPeriodo = new QCheckBox(QStringLiteral("Período de"));
    chkPeriodo->setObjectName(QStringLiteral("chkPeriodo"));
    // The period defaults to one month before today up to today, and Filter uses it only while
    // chkPeriodo is checked.
    dtpDe = DateEdit("dtpDe", today.addMonths(-1));
    dtpAte = DateEdit("dtpAte", today);
    dtpDe->setEnabled(false);
    dtpAte->setEnabled(false);
    edtUsuario = Edit("edtUsuario");
    // The first entry is empty, so when it is chosen Filter passes an empty Action.
    cbbAcao = ComboBox("cbbAcao", QStringList{QString()} + AuditListing::KnownActions(), true, 14);
    edtPaciente = Edit("edtPaciente");
    edtPaciente->setPlaceholderText(QStringLiteral("prontuário ou nome"));
    btnFiltrar = new QPushButton(QStringLiteral("Filtrar"));
    btnFiltrar->setObjectName(QStringLiteral("btnFiltrar"));
    btnVerificar = new QPushButton(QStringLiteral("Verificar integridade"));
    btnVerificar->setObjectName(QStringLiteral("btnVerificar"));
    layout->addWidget(chkPeriodo);
    layout->addWidget(dtpDe);
    layout->addWidget(new QLabel(QStringLiteral("a")));
    layout->addWidget(dtpAte);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("Usuário")));
    layout->addWidget(edtUsuario, 1);
    layout->addWidget(new QLabel(QStringLiteral("Ação")));
    layout->addWidget(cbbAcao);
    layout->addWidget(new QLabel(QStringLiteral("Paciente")));
    layout->addWidget(edtPaciente, 2);
    layout->addWidget(btnFiltrar);
    layout->addSpacing(12);
    layout->addWidget(btnVerificar);
    return filters;
}

TfrmAuditoria* TfrmAuditoria::Open(TShell& shell, TDataModule1& dataModule)
{
    // Without the Administer right no window is created and the caller gets null.
    if (!ActionAudit::Allowed(dataModule, TRight::Administer))
        return nullptr;
    auto* window = new TfrmAuditoria(dataModule, shell);
    ExaminationWindows::ShowMaximised(shell, window);
    return window;
}

TAuditFilter TfrmAuditoria::Filter() const
{
    TAuditFilter filter;
    // With the box unchecked From and To keep TAuditFilter's defaults, so the dates shown in the
    // boxes are ignored.
    if (chkPeriodo->isChecked()) {
        filter.From = dtpDe->date();
        filter.To = dtpAte->date();
    }
    filter.User = edtUsuario->text();
    filter.Action = cbbAcao->currentText();
    filter.Patient = edtPaciente->text();
    return filter;
}

void TfrmAuditoria::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FShown makes the first listing happen on the first show only, not each time the window is
    // shown again.
    if (!FShown) {
        FShown = true;
        Guarded([this] { btnFiltrarClick(); })();
    }
}

void TfrmAuditoria::btnFiltrarClick()
{
    // The alert is read before the rows; if either read throws, the catch below drops the old rows
    // so the table does not show a stale listing.
    try {
        const QString alert = AuditListing::Alert(FDataModule);
        lblAlerta->setText(alert);
        lblAlerta->setVisible(!alert.isEmpty());
        FListing = AuditListing::List(FDataModule, Filter());
    } catch (const EPolycyteError& error) {
        FListing = {};
        // ShowListing writes the count text even for an empty listing, so the total is cleared
        // only after it.
        ShowListing();
        lblTotal->clear();
        Dialogs().Error(QStringLiteral("ERRO"),
                        QStringLiteral("Não foi possível ler a trilha de auditoria.\n\n") + error.Message());
        return;
    }
    ShowListing();
}

void TfrmAuditoria::ShowListing()
{
    // The rows are rebuilt from nothing on each call, with a new item for every cell.
    FModel->removeRows(0, FModel->rowCount());
    FModel->setRowCount(int(FListing.Rows.size()));
    for (int r = 0; r < int(FListing.Rows.size()); ++r) {
        const TAuditListRow& row = FListing.Rows[r];
        const QString texts[] = {row.Moment, row.User,   row.Station, row.Action,
                                 row.Table,  row.Record, row.Patient, row.Detail};
        for (int c = 0; c < int(std::size(texts)); ++c) {
            auto* item = new QStandardItem(texts[c]);
            // Only the detail column shows its full text on hover; the other columns get an empty
            // tooltip.
            item->setToolTip(c == 7 ? texts[c] : QString());
            FModel->setItem(r, c, item);
        }
    }
    lblTotal->setText(AuditListing::CountText(FListing));
}

void TfrmAuditoria::btnVerificarClick()
{
    TAuditVerification result;
    try {
        result = AuditListing::Verify(FDataModule);
    } catch (const EPolycyteError& error) {
        Dialogs().Error(QStringLiteral("ERRO"),
                        QStringLiteral("Não foi possível ler a trilha de auditoria.\n\n") + error.Message());
        return;
    }
    // Ok() only picks the kind of dialog; both kinds show the same VerificationText.
    if (result.Ok())
        Dialogs().Information(kCaption, AuditListing::VerificationText(result));
    else
        Dialogs().Error(kCaption, AuditListing::VerificationText(result));
}

void TfrmAuditoria::btnFecharClick() { CloseRecordWindow(this); }

void TfrmAuditoria::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // FClosed makes the main menu be re-enabled once, even if closeEvent arrives again.
    if (!FClosed) {
        FClosed = true;
        FShell.EnableMainMenu();
    }
}
