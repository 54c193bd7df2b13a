// The system configuration dialog: the camera channels, the capture limits and automatic-capture reference,
// the clinic data printed on reports, the hospital's archive and worklist (each with a test) and the idle lock,
// read from and written to the settings file.
#pragma once

#include "ConfigurationValues.h"
#include "IntegrationValues.h"

#include <QSize>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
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

    // The size it opens at when the room allows it: every page's fields and hints at full length.
    static inline const QSize kUsefulSize{640, 480};

    // The dialog that is open now (shown and not yet closed), or null: the main window brings it forward
    // instead of opening a second one.
    static TfrmCfgCamCap* OpenDialog();
    // Raises the dialog over the other child windows and gives it the focus.
    void BringForward();

    // Fills the fields of every page from the settings.
    void ShowValues();
    // True when the fields differ from the settings (the maximum of captures only up to 300).
    bool HasChanges() const;
    // Writes the fields of every page to the settings once every one has been checked; false, with the wrong
    // field named in a warning and shown with the typed values, when one cannot be written.
    bool SaveValues();
    // True while a "Testar" is waiting for its answer.
    bool Testing() const { return FTestsRunning > 0; }

signals:
    // The values were written: the main window applies at once what it holds from them (the idle lock's time).
    void ValuesSaved();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildPage(const QString& heading, const QList<QPair<TConfigurationField, QString>>& rows,
                       const QString& subHeading = QString(), int subHeadingBefore = -1);
    QWidget* BuildIntegrationPage();
    void ShowPage(int page);
    TConfigurationTexts Typed() const;
    TIntegrationTexts TypedIntegration() const;
    void ShowProblemField(TConfigurationField field);
    void ShowProblemField(TIntegrationField field);
    // Runs a "Testar" off the window's thread and shows its answer in the label when it comes.
    void RunTest(QPushButton* button, QLabel* answer, std::function<TIntegrationTestOutcome()> test);

    void FormShow();
    void FieldChange(TConfigurationField field);
    void ValuesChange();
    // Returns false when the values were to be saved and one of them was refused.
    bool btnApplyClick();
    void btnOKClick();
    void btnCancelClick();

    TShell& FShell;
    TConfigurationTexts FStored;
    bool FShown = false;
    bool FClosed = false;
    bool FFilling = false;
    TIntegrationTexts FStoredIntegration;
    int FTestsRunning = 0;

    std::array<QLineEdit*, kConfigurationFieldCount> FFields{};
    std::array<QLineEdit*, kIntegrationFieldCount> FIntegrationFields{};
    std::array<QToolButton*, 5> FPageButtons{};
    QPushButton* btnTestPacs = nullptr;
    QPushButton* btnTestWorklist = nullptr;
    QLabel* lblPacsTest = nullptr;
    QLabel* lblWorklistTest = nullptr;
    QStackedWidget* pgConfig = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;
};
