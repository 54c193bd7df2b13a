// TfrmReport ("Relatório"): the printed report of one examination shown in Qt's print preview, from which the
// operator prints it or writes it as a PDF file.
#pragma once

#include "ReportContent.h"

#include <QObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <memory>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

class TfrmReport : public QObject {
    Q_OBJECT
public:
    TfrmReport(TReportContent content, QWidget* parent);
    ~TfrmReport() override;

    const TReportContent& Content() const { return FContent; }

    // Opens the preview over the parent without waiting for it; it stays open until the operator closes it.
    void Preview();
    // The preview while it is open, else null.
    QPrintPreviewDialog* PreviewDialog() const { return FPreview; }

signals:
    // The preview's "Salvar PDF" was pressed.
    void SavePdfRequested();

private:
    TReportContent FContent;
    QWidget* FParent;
    std::unique_ptr<QPrinter> FPrinter;
    QPointer<QPrintPreviewDialog> FPreview;
};
