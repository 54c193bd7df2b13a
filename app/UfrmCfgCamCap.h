// The system configuration dialog: the camera channels, the capture limits and automatic-capture reference,
// and the clinic data printed on reports, read from and written to the settings file.
#pragma once

#include "ConfigurationValues.h"

#include <QWidget>
#include <array>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TShell;

class TfrmCfgCamCap : public QWidget {
    Q_OBJECT

public:
    explicit TfrmCfgCamCap(TShell& shell, QWidget* parent = nullptr);
    ~TfrmCfgCamCap() override;

    // The dialog that is open now (shown and not yet closed), or null: the main window brings it forward
    // instead of opening a second one.
    static TfrmCfgCamCap* OpenDialog();
    // Raises the dialog over the other child windows and gives it the focus.
    void BringForward();

    // Fills the nine fields from the settings.
    void ShowValues();
    // True when the fields differ from the settings (the maximum of captures only up to 300).
    bool HasChanges() const;
    // Writes the nine fields to the settings once every one has been checked; false, with the wrong field
    // named in a warning and shown with the typed values, when one cannot be written.
    bool SaveValues();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildPage(const QString& heading, const QList<QPair<TConfigurationField, QString>>& rows,
                       const QString& subHeading = QString(), int subHeadingBefore = -1);
    void ShowPage(int page);
    TConfigurationTexts Typed() const;
    void ShowProblemField(TConfigurationField field);

    void FormShow();
    void FieldChange(TConfigurationField field);
    // Returns false when the values were to be saved and one of them was refused.
    bool btnApplyClick();
    void btnOKClick();
    void btnCancelClick();

    TShell& FShell;
    TConfigurationTexts FStored;
    bool FShown = false;
    bool FClosed = false;
    bool FFilling = false;

    std::array<QLineEdit*, kConfigurationFieldCount> FFields{};
    std::array<QToolButton*, 3> FPageButtons{};
    QStackedWidget* pgConfig = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;
};
