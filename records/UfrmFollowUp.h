// The follow-up window ("Evolução do endotélio"): one patient's examinations of each eye over time with the
// change from the baseline and the rate per year, the charts of both eyes, the choice of the baseline and the
// page on the printer or as a PDF. Read-only apart from the baseline choice.
#pragma once

#include "FollowUp.h"
#include "FollowUpStore.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QChart;
class QLabel;
class QPrintPreviewDialog;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TDataModule1;
class TShell;

class TfrmFollowUp : public QWidget {
    Q_OBJECT

public:
    // Made through Open, which first brings an older database up to date.
    TfrmFollowUp(TDataModule1& dataModule, TShell& shell, std::int32_t patientId, QWidget* parent = nullptr);
    ~TfrmFollowUp() override;

    // The name the openers look for.
    static inline const QString kName = QStringLiteral("frmFollowUp");

    // Opens the follow-up of the patient maximised in the workstation, recorded in the audit trail as "evolucao",
    // and returns it; with no patient (id 0), or when the trail cannot record it, says so and opens nothing. An
    // older database is brought to the current form first. listsClosed is called
    // whenever the window commits the program's transaction (the upgrade, a baseline stored), which closes the
    // data module's lists, so the opener can rebuild them.
    static TfrmFollowUp* Open(TShell& shell, TDataModule1& dataModule, std::int32_t patientId,
                              const std::function<void()>& listsClosed = {});

    std::int32_t PatientID() const { return FPatientID; }
    // What the window shows, as last computed.
    const TFollowUp& FollowUp() const { return FFollowUp; }
    const FollowUpStore::TPatientHeader& Patient() const { return FPatient; }

    // Reads the patient, the examinations and the stored baselines again and shows them.
    void Reload();

    // Handlers of the window's controls, callable as the control would.
    // "Definir como referência": the selected examination of the current eye becomes its baseline, is stored and
    // committed; a row without date or cells, or no row, is refused with a message.
    void btnSetBaselineClick();
    // "Imprimir" and "Salvar PDF" need the session's right to report and are recorded in the audit trail first
    // ("imprimir", "pdf" with the file); one the trail cannot record is refused.
    void btnPrintClick();
    // "Salvar PDF": asks for a folder and writes the page there.
    void btnSavePdfClick();
    void btnCloseClick();

    // The eye shown (0 OD, 1 OS) and the selected row of its table (-1 without one).
    int CurrentEye() const;
    void SelectRow(int eye, int row);
    QPrintPreviewDialog* PreviewDialog() const { return FPreview; }

signals:
    // A baseline was stored and committed; the commit closed the data module's lists.
    void BaselineStored();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildEye(int eye);
    void ShowEye(int eye);
    void ShowCharts();

    TDataModule1& FDataModule;
    TShell& FShell;
    std::int32_t FPatientID;
    FollowUpStore::TPatientHeader FPatient;
    TFollowUp FFollowUp;
    bool FShown = false;
    std::unique_ptr<QPrinter> FPrinter;
    QPrintPreviewDialog* FPreview = nullptr;

    QLabel* lblPatient = nullptr;
    QLabel* lblState = nullptr;
    QTabWidget* pgcEyes = nullptr;
    std::array<QTableWidget*, 2> dbgFollowUp{};
    std::array<QLabel*, 2> lblRate{};
    std::array<QLabel*, 2> lblBaselineNote{};
    QChart* chtDensity = nullptr;
    QChart* chtShape = nullptr;
    QPushButton* btnSetBaseline = nullptr;
    QAction* mnuSetBaseline = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnSavePdf = nullptr;
    QToolButton* btnClose = nullptr;
};
