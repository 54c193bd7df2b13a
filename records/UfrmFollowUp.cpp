/*
 * Builds and drives one patient's follow-up window: a tab per eye with a table of examinations and
 * labels for the rate and the baseline note, and two charts below them in a movable splitter. Open
 * checks the patient id, upgrades the database, asks the audit trail to permit the view, then
 * creates the window and shows it maximised. Nothing is read until the window is first shown, when
 * Reload fills FPatient and FFollowUp. The tables, the charts, the printed page and the PDF are
 * all drawn from those two fields, so they show what the last Reload computed. Storing a baseline
 * commits, emits BaselineStored and reloads.
 */
#include "UfrmFollowUp.h"

#include "ActionAudit.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "ExaminationWindows.h"
#include "FollowUpCharts.h"
#include "FollowUpPage.h"
#include "FollowUpPainter.h"
#include "PdfFolder.h"
#include "PolycyteError.h"
#include "RecordWindowParts.h"
#include "UBIniSettings.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "WindowLook.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace RecordWindowParts;

namespace {

const QString kCaption = QStringLiteral("Polycyte");
// Background of the rows ShowEye marks as the baseline, together with bold text.
const QColor kBaselineFill(255, 232, 204);

// Creates a chart view owned by owner and adds it to layout. Callers keep only the chart pointer,
// and the chart lives as long as its view.
QChart* ChartIn(QWidget* owner, const char* objectName, QLayout* layout)
{
    auto* view = new QChartView(owner);
    view->setObjectName(QString::fromUtf8(objectName));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    layout->addWidget(view);
    return view->chart();
}

} // namespace

// Only builds and connects the controls. The patient's data are read on the first show, in
// showEvent, not here.
TfrmFollowUp::TfrmFollowUp(TDataModule1& dataModule, TShell& shell, std::int32_t patientId, QWidget* parent)
    : QWidget(parent), FDataModule(dataModule), FShell(shell), FPatientID(patientId)
{
    setObjectName(kName);
    setWindowTitle(kFollowUpTitle);
    ApplyWindowLook(this);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto* headerLayout = new QHBoxLayout(header);
    lblPatient = ListHeading("lblPatient", 1.3);
    btnClose = HeaderButton("btnClose", QStringLiteral("Fechar"), QStringLiteral("Fechar a evolução do endotélio"));
    headerLayout->addWidget(lblPatient, 1);
    headerLayout->addWidget(btnClose);
    layout->addWidget(header);
    lblState = new QLabel;
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setWordWrap(true);
    layout->addWidget(lblState);

    // The tables over the two charts side by side; the operator may move the line between them.
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("splFollowUp"));
    pgcEyes = new QTabWidget;
    pgcEyes->setObjectName(QStringLiteral("pgcEyes"));
    // Tab index equals the eye number (0 OD, 1 OS, as BuildEye names them). CurrentEye and
    // SelectRow rely on this.
    for (int eye = 0; eye < 2; ++eye)
        pgcEyes->addTab(BuildEye(eye), FollowUpEyeCaption(eye));
    splitter->addWidget(pgcEyes);
    auto* charts = new QWidget;
    auto* chartsLayout = new QHBoxLayout(charts);
    chartsLayout->setContentsMargins(0, 0, 0, 0);
    chtDensity = ChartIn(charts, "chtDensity", chartsLayout);
    chtShape = ChartIn(charts, "chtShape", chartsLayout);
    splitter->addWidget(charts);
    // Equal stretch factors split any extra height evenly between the tables and the charts.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    auto* buttons = new QHBoxLayout;
    btnSetBaseline = new QPushButton(QStringLiteral("Definir como referência"));
    btnSetBaseline->setObjectName(QStringLiteral("btnSetBaseline"));
    btnPrint = new QPushButton(QStringLiteral("Imprimir"));
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnSavePdf = new QPushButton(QStringLiteral("Salvar PDF"));
    btnSavePdf->setObjectName(QStringLiteral("btnSavePdf"));
    buttons->addWidget(btnSetBaseline);
    buttons->addStretch(1);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnSavePdf);
    layout->addLayout(buttons);

    // One action, parented to the window, serves the context menus of both tables, so it outlives
    // each short-lived menu.
    mnuSetBaseline = new QAction(QStringLiteral("Definir como referência"), this);
    mnuSetBaseline->setObjectName(QStringLiteral("mnuSetBaseline"));
    // The menu entry and the button lead to the same handler, which reads the current tab's
    // selection either way.
    connect(mnuSetBaseline, &QAction::triggered, this, Guarded([this] { btnSetBaselineClick(); }));
    connect(btnSetBaseline, &QPushButton::clicked, this, Guarded([this] { btnSetBaselineClick(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { btnPrintClick(); }));
    connect(btnSavePdf, &QPushButton::clicked, this, Guarded([this] { btnSavePdfClick(); }));
    connect(btnClose, &QToolButton::clicked, this, Guarded([this] { btnCloseClick(); }));
}

TfrmFollowUp* TfrmFollowUp::Open(TShell& shell, TDataModule1& dataModule, std::int32_t patientId,
                                 const std::function<void()>& listsClosed)
{
    // Ids of zero or below are refused before the database is touched.
    if (patientId <= 0) {
        Dialogs().Information(kCaption, QStringLiteral("Selecione um Paciente"));
        return nullptr;
    }
    // An older database gets the baseline table here: the follow-up may be the first window opened.
    TBDPolycyte access(dataModule);
    // The version is read before and after the upgrade. listsClosed is called only when the two
    // differ, meaning the upgrade actually changed something.
    const QString version = access.GetDatabaseVersion();
    if (!access.UpgradeDatabase())
        return nullptr; // the reason was shown; without the baseline table there is no follow-up to show
    if (listsClosed && access.GetDatabaseVersion() != version)
        listsClosed();
    // No right is passed here, unlike printing, which asks for TRight::Report. Refusal by the
    // trail returns null and opens nothing.
    if (!ActionAudit::Permit(dataModule, std::nullopt,
                             AuditEntry(QStringLiteral("evolucao"), QStringLiteral("PACIENTE"), patientId, patientId),
                             kFollowUpTitle))
        return nullptr;
    auto* window = new TfrmFollowUp(dataModule, shell, patientId);
    // The window is the context of this connection, so the callback is dropped together with the
    // window.
    if (listsClosed)
        connect(window, &TfrmFollowUp::BaselineStored, window, Guarded(listsClosed));
    ExaminationWindows::ShowMaximised(shell, window);
    return window;
}

// FPrinter is a member and is destroyed only after this body runs, so the preview is always gone
// before its printer.
TfrmFollowUp::~TfrmFollowUp()
{
    // The preview paints on the printer: it goes first.
    delete FPreview;
}

QWidget* TfrmFollowUp::BuildEye(int eye)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Eye 0 gives the "OD" suffix to the object names and any other value gives "OS".
    const QString side = eye == 0 ? QStringLiteral("OD") : QStringLiteral("OS");
    lblRate[eye] = new QLabel;
    lblRate[eye]->setObjectName(QStringLiteral("lblRate") + side);
    lblRate[eye]->setWordWrap(true);
    QFont bold = lblRate[eye]->font();
    bold.setBold(true);
    lblRate[eye]->setFont(bold);
    lblBaselineNote[eye] = new QLabel;
    lblBaselineNote[eye]->setObjectName(QStringLiteral("lblBaselineNote") + side);
    lblBaselineNote[eye]->setWordWrap(true);
    // Column count and headers both come from FollowUpColumnTitles, so the per-row texts in
    // ShowEye fill the same columns.
    auto* table = new QTableWidget(0, int(FollowUpColumnTitles().size()));
    table->setObjectName(QStringLiteral("dbgFollowUp") + side);
    QStringList titles;
    for (const QString& title : FollowUpColumnTitles())
        titles << title;
    table->setHorizontalHeaderLabels(titles);
    // Read-only with single-row selection, so btnSetBaselineClick can take the row of the first
    // selected item as the chosen examination.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // A fresh menu is built on the stack for each request. exec blocks until it closes, and the
    // shared action is added each time.
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& position) {
        QMenu menu;
        menu.addAction(mnuSetBaseline);
        menu.exec(table->viewport()->mapToGlobal(position));
    });
    dbgFollowUp[eye] = table;
    layout->addWidget(lblRate[eye]);
    layout->addWidget(lblBaselineNote[eye]);
    layout->addWidget(table, 1);
    return page;
}

void TfrmFollowUp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show reloads. Later shows, for example after a restore from minimised, keep
    // what is displayed.
    if (!FShown) {
        FShown = true;
        Guarded([this] { Reload(); })();
    }
}

void TfrmFollowUp::Reload()
{
    const auto patient = FollowUpStore::LoadPatient(FDataModule, FPatientID);
    // When the patient is not found, a header with just the id, an empty name, zero and a null
    // birth date lets the follow-up still be built.
    FPatient = patient.value_or(FollowUpStore::TPatientHeader{FPatientID, QString(), 0, QDate()});
    FFollowUp = BuildFollowUp(FollowUpStore::LoadExaminations(FDataModule, FPatientID), FPatient.Nascimento,
                              FollowUpStore::LoadBaselines(FDataModule, FPatientID));
    const TFollowUpPage page = FollowUpPageOf(FPatient, FFollowUp, QDateTime::currentDateTime());
    // The heading shows name and info only for a patient that was found, otherwise "Paciente N não
    // encontrado".
    lblPatient->setText(patient ? page.PatientName + QStringLiteral("  -  ") + page.PatientInfo
                                : QStringLiteral("Paciente %1 não encontrado").arg(FPatientID));
    QString state = FFollowUp.State;
    // The follow-up's own state takes precedence. The count of examinations without an eye is
    // shown only when that state is empty; for example, WithoutEye 3 gives "3 exame(s) sem olho
    // ...".
    if (FFollowUp.WithoutEye > 0 && state.isEmpty())
        state = QStringLiteral("%1 exame(s) sem olho (OD ou OS) registrado não aparecem na evolução.")
                    .arg(FFollowUp.WithoutEye);
    lblState->setText(state);
    // The state label takes no space when there is nothing to say.
    lblState->setVisible(!state.isEmpty());
    for (int eye = 0; eye < 2; ++eye)
        ShowEye(eye);
    ShowCharts();
}

void TfrmFollowUp::ShowEye(int eye)
{
    const TFollowUpEye& data = FFollowUp.Eyes[static_cast<std::size_t>(eye)];
    QTableWidget* table = dbgFollowUp[eye];
    // clearContents deletes the old items; the row count then matches this eye's rows exactly.
    table->clearContents();
    table->setRowCount(int(data.Rows.size()));
    for (int r = 0; r < int(data.Rows.size()); ++r) {
        const TFollowUpRow& row = data.Rows[static_cast<std::size_t>(r)];
        const auto texts = FollowUpRowTexts(row);
        for (int c = 0; c < int(texts.size()); ++c) {
            auto* item = new QTableWidgetItem(texts[static_cast<std::size_t>(c)]);
            // Columns from index 9 on are left-aligned and the others centred, all vertically
            // centred.
            item->setTextAlignment(Qt::AlignVCenter | (c >= 9 ? Qt::AlignLeft : Qt::AlignHCenter));
            if (row.Baseline) {
                item->setBackground(kBaselineFill);
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
    // An eye with a state message shows it instead of the rate text.
    lblRate[eye]->setText(data.State.isEmpty() ? data.Rate.Text : data.State);
    lblBaselineNote[eye]->setText(data.BaselineNote);
    lblBaselineNote[eye]->setVisible(!data.BaselineNote.isEmpty());
    // For example, an eye with 4 rows gets its caption followed by " - 4 exame(s)".
    pgcEyes->setTabText(eye, QStringLiteral("%1 - %2 exame(s)").arg(FollowUpEyeCaption(eye)).arg(data.Rows.size()));
}

void TfrmFollowUp::ShowCharts()
{
    ShowFollowUpDensity(*chtDensity, FFollowUp);
    ShowFollowUpShape(*chtShape, FFollowUp);
}

// Any index other than 1, including -1 with no tab, counts as eye 0.
int TfrmFollowUp::CurrentEye() const { return pgcEyes->currentIndex() == 1 ? 1 : 0; }

void TfrmFollowUp::SelectRow(int eye, int row)
{
    // The tab is switched first so the selected row is on the visible table.
    pgcEyes->setCurrentIndex(eye);
    dbgFollowUp[eye]->selectRow(row);
}

void TfrmFollowUp::btnSetBaselineClick()
{
    const int eye = CurrentEye();
    const TFollowUpEye& data = FFollowUp.Eyes[static_cast<std::size_t>(eye)];
    const QList<QTableWidgetItem*> selected = dbgFollowUp[eye]->selectedItems();
    // The row comes from the first selected item, or -1 with no selection.
    const int row = selected.isEmpty() ? -1 : selected.first()->row();
    // A row outside this eye's rows is refused the same way as no selection.
    if (row < 0 || row >= int(data.Rows.size())) {
        Dialogs().Information(kCaption, QStringLiteral("Selecione na lista o exame que será a referência."));
        return;
    }
    const TFollowUpRow& chosen = data.Rows[static_cast<std::size_t>(row)];
    if (!chosen.Measured) {
        Dialogs().Information(kCaption, QStringLiteral("Este exame não pode ser a referência: ele não tem data ou "
                                                       "não tem células contadas."));
        return;
    }
    // Nothing is stored when the row is already the chosen baseline. A row marked Baseline while
    // BaselineChosen is false still goes on to be stored.
    if (chosen.Baseline && data.BaselineChosen)
        return;
    try {
        // A false result means the examination no longer belongs to this eye of the patient. The
        // list is reloaded so the table matches the database again.
        if (!FollowUpStore::SaveBaseline(FDataModule, FPatientID, eye, chosen.ExamId)) {
            Dialogs().Error(QStringLiteral("ERRO"), QStringLiteral("O exame %1 não é mais um exame deste olho do "
                                                                   "paciente; a lista foi atualizada.")
                                                        .arg(chosen.ExamId));
            Reload();
            return;
        }
        // If the commit fails, a rollback is tried and its own failure is swallowed, so the
        // commit's error is the one rethrown to the handlers below.
        try {
            FDataModule.Commit();
        } catch (const EPolycyteError&) {
            // The baseline's row of the audit trail must not stay waiting in the program's transaction.
            try {
                FDataModule.Rollback();
            } catch (const EPolycyteError&) {
            }
            throw;
        }
    } catch (const EAuditNotRecorded& error) {
        Dialogs().Error(QStringLiteral("ERRO"), error.Message());
        return;
    } catch (const EPolycyteError& error) {
        Dialogs().Error(QStringLiteral("ERRO"),
                        QStringLiteral("Não foi possível gravar a referência: ") + error.Message());
        return;
    }
    // Reached only after a successful commit. Reload rebuilds the tables and loses the selection,
    // so the same row index is selected again.
    emit BaselineStored();
    Reload();
    SelectRow(eye, row);
}

void TfrmFollowUp::btnPrintClick()
{
    // From the preview on the page goes to the printer without another command of this window: it is recorded as
    // printed here.
    if (!ActionAudit::Permit(
            FDataModule, TRight::Report,
            AuditEntry(QStringLiteral("imprimir"), QStringLiteral("PACIENTE"), FPatientID, FPatientID, kFollowUpTitle),
            QStringLiteral("Imprimir")))
        return;
    // The old preview must go before the make_unique below replaces, and so destroys, the printer
    // it paints on.
    delete FPreview;
    FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    FPrinter->setDocName(kFollowUpTitle + QStringLiteral(" - ") + FPatient.Nome);
    FPreview = new QPrintPreviewDialog(FPrinter.get(), this);
    FPreview->setObjectName(QStringLiteral("qrFollowUp"));
    FPreview->setWindowTitle(kFollowUpTitle);
    // Deleted on close, and the destroyed connection resets FPreview. The destructor and the next
    // print then find null instead of a deleted dialog.
    FPreview->setAttribute(Qt::WA_DeleteOnClose);
    connect(FPreview, &QObject::destroyed, this, [this] { FPreview = nullptr; });
    // The page is computed once and captured by value, so every repaint of the preview shows this
    // snapshot even after a later Reload.
    const TFollowUpPage page = FollowUpPageOf(FPatient, FFollowUp, QDateTime::currentDateTime());
    connect(FPreview, &QPrintPreviewDialog::paintRequested, this,
            [page](QPrinter* target) { PrintFollowUp(*target, page); });
    FPreview->resize(900, 1000);
    // open returns at once and shows the dialog window-modal. Printing happens from the dialog
    // itself.
    FPreview->open();
}

void TfrmFollowUp::btnSavePdfClick()
{
    // The right is checked before the folder dialog. The audit entry follows once the full path is
    // known, so it can name the file.
    if (!ActionAudit::Allowed(FDataModule, TRight::Report))
        return;
    const QString folder = ChoosePdfFolder();
    if (folder.isEmpty())
        return;
    // The file name comes from the patient's name and today's date, inside the chosen folder.
    const QString path = QDir(folder).filePath(FollowUpFileName(FPatient.Nome, QDate::currentDate()));
    if (!ActionAudit::Permit(FDataModule, std::nullopt,
                             AuditEntry(QStringLiteral("pdf"), QStringLiteral("PACIENTE"), FPatientID, FPatientID,
                                        kFollowUpTitle + QStringLiteral(": ") + QDir::toNativeSeparators(path)),
                             QStringLiteral("Salvar PDF")))
        return;
    // An empty string from WriteFollowUpPdf means success; anything else is the message to show.
    if (const QString error = WriteFollowUpPdf(FollowUpPageOf(FPatient, FFollowUp, QDateTime::currentDateTime()), path);
        !error.isEmpty()) {
        Dialogs().Error(QStringLiteral("ERRO"), error);
        return;
    }
    // The folder is remembered only after a successful write, and only when settings exist.
    if (IniSettings)
        IniSettings->SetReportFolder(folder);
    Dialogs().Information(kCaption, QStringLiteral("Evolução gravada em ") + QDir::toNativeSeparators(path));
}

void TfrmFollowUp::btnCloseClick() { CloseRecordWindow(this); }
