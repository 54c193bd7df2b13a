/*
 * Builds one examination's print preview on demand: the constructor keeps the content and a
 * high-resolution printer whose document name carries the patient's name. Preview opens a Qt
 * preview that draws the kept content through PrintReport each time it asks to repaint, and adds a
 * "Salvar PDF" action that only re-emits SavePdfRequested.
 */
#include "UfrmReport.h"

#include "ReportPainter.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

TfrmReport::TfrmReport(TReportContent content, QWidget* parent)
    : FContent(std::move(content)), FParent(parent), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmReport"));
    FPrinter->setDocName(QStringLiteral("Relatório - ") + FContent.PatientName);
}

TfrmReport::~TfrmReport()
{
    if (FPreview)
        delete FPreview.data();
}

void TfrmReport::Preview()
{
    // An open preview is deleted before a new one is made, so at most one exists; the QPointer
    // goes null by itself once the dialog deletes itself on close.
    if (FPreview)
        delete FPreview.data();
    FPreview = new QPrintPreviewDialog(FPrinter.get(), FParent);
    FPreview->setObjectName(QStringLiteral("qrReport"));
    FPreview->setWindowTitle(QStringLiteral("Relatório"));
    FPreview->setAttribute(Qt::WA_DeleteOnClose);
    connect(FPreview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintReport(*printer, FContent); });
    if (auto* toolbar = FPreview->findChild<QToolBar*>()) {
        QAction* savePdf = toolbar->addAction(QStringLiteral("Salvar PDF"));
        savePdf->setObjectName(QStringLiteral("actSavePDF"));
        connect(savePdf, &QAction::triggered, this, &TfrmReport::SavePdfRequested);
    }
    FPreview->resize(900, 1000);
    FPreview->open();
}
