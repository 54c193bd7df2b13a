// The About box: the versions of the program, the database and the instrument's firmware, under Polycyte's
// own logo and name.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class TDataModule1;
class TSerial;
class TShell;

class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    // How the box makes its own link to the instrument (a test may hand in another maker).
    using TLinkMaker = std::function<std::unique_ptr<TSerial>()>;

    TfrmAbout(TShell& shell, TDataModule1& dataModule, QWidget* parent = nullptr, TLinkMaker linkMaker = {});
    ~TfrmAbout() override;

    // Closes the box and gives the main window its menu back.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    TShell& FShell;
    TDataModule1& FDataModule;
    TLinkMaker FLinkMaker;
    bool FShown = false;
    bool FClosed = false;

    QLabel* lbl_Abt_Soft_Value = nullptr;
    QLabel* Lbl_Abt_DB_Value = nullptr;
    QLabel* Lbl_Abt_Hard_Value = nullptr;
};
