// The doctor register on a real database under the offscreen platform, driven through its named controls.
#include "RecordWindowTest.h"

#include "ListGrid.h"
#include "UfrmDoctorManager.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Fixture on TRecordWindowTest, whose Seed, Find, ClickRow, FDialogs, FModule, FShell and
// FDatabase it uses. Every test calls Open first, because FWindow and FGrid stay null until Open
// builds the window.
class DoctorManagerTest : public TRecordWindowTest {
protected:
    // Three active doctors and one inactive (André), ids 1..4. The stored names carry their titles, so the
    // name order is Dr. Carlos, Dr. Eduardo, Dra. Beatriz.
    void Open()
    {
        // Beatriz is the only doctor with MED_NATURAL_UF, which the selector check below depends
        // on. André's MED_STATUS of 0 keeps him out of the list until Restore.
        Seed({QStringLiteral("insert into MEDICO (MED_NOME, MED_SEXO, MED_CRM, MED_ESPECIALIDADE, MED_STATUS) values "
                             "('Dr. Carlos Alves', 'M', '111', 'Córnea', 1)"),
              QStringLiteral("insert into MEDICO (MED_NOME, MED_SEXO, MED_CRM, MED_STATUS, MED_NATURAL_UF) values "
                             "('Dra. Beatriz Melo', 'F', '222', 1, 'SP')"),
              QStringLiteral("insert into MEDICO (MED_NOME, MED_SEXO, MED_CRM, MED_STATUS) values ('Dr. André Costa', 'M', '333', 0)"),
              QStringLiteral("insert into MEDICO (MED_NOME, MED_SEXO, MED_CRM, MED_STATUS) values ('Dr. Eduardo Reis', 'M', '444', 1)")});
        // The window works on the base fixture's data module and shell. Being held by unique_ptr,
        // it can be destroyed in TearDown while those still exist.
        FWindow = std::make_unique<TfrmDoctorManager>(*FModule, FShell);
        // A fixed size and a shown window are needed for the isVisible checks on the buttons,
        // since Qt reports a child of a hidden window as not visible.
        FWindow->resize(1400, 900);
        FWindow->show();
        FGrid = Find<TListGrid>(FWindow.get(), "Dbg_Doc_Manager");
    }

    // Runs before the fixture is destroyed, so the window goes while the data module it was built
    // on is still alive.
    void TearDown() override { FWindow.reset(); }

    QToolButton* Button(const char* name) { return Find<QToolButton>(FWindow.get(), name); }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(FWindow.get(), name); }
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // The column index comes from the grid model rather than a fixed number, so the click lands on
    // the name cell whatever the column order is.
    void ClickRow(int row) { TRecordWindowTest::ClickRow(FGrid, row, FGrid->GridModel()->ColumnIndex(QStringLiteral("MED_NOME"))); }
    // Reads the text that counts the listed doctors, for example "3 Medicos Listados" or the
    // singular "1 Medico Listado".
    QString CountLabel() { return Find<QLabel>(FWindow.get(), "lbl_Doc_Info_List")->text(); }
    // Reads MED_NOME from every row in the order the grid shows them, so the checks cover both
    // membership and order.
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < FGrid->RowCount(); ++row)
            names << FGrid->Value(row, QStringLiteral("MED_NOME")).toString();
        return names;
    }
    // The registration group box is disabled while no doctor is loaded. Its state shows whether a
    // row has been taken into the form.
    bool FormEnabled() { return Find<QGroupBox>(FWindow.get(), "GPb_Doc_Registro")->isEnabled(); }

    std::unique_ptr<TfrmDoctorManager> FWindow;
    TListGrid* FGrid = nullptr;
};

// At open, no doctor is loaded (ID 0), so Delete has nothing to inactivate and must only report
// it.
TEST_F(DoctorManagerTest, OpensBrowsingAndDeleteBeforeAnyRowReportsTheMissingId)
{
    Open();
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Médico"));
    // André is missing because he is inactive. In name order "Dr. " sorts before "Dra." because a
    // space comes before 'a', which puts Beatriz last.
    EXPECT_EQ(Names(), QStringList({"Dr. Carlos Alves", "Dr. Eduardo Reis", "Dra. Beatriz Melo"}));
    EXPECT_EQ(CountLabel(), QStringLiteral("3 Medicos Listados"));
    EXPECT_EQ(FWindow->CurrentDoctor().ID, 0);
    EXPECT_FALSE(FormEnabled());
    // In browsing mode only New and SpeedButton1 are shown, and the editing buttons stay hidden
    // until a doctor is loaded.
    EXPECT_TRUE(Button("Spb_BDNew")->isVisible());
    EXPECT_TRUE(Button("SpeedButton1")->isVisible());
    for (const char* hidden : {"Spb_BDSave", "Spb_BDErase", "Spb_BDRestore", "Spb_BDCancel"})
        EXPECT_FALSE(Button(hidden)->isVisible()) << hidden;

    FGrid->setFocus();
    QTest::keyClick(FGrid, Qt::Key_Delete);
    // ASSERT stops the test unless exactly one dialog appeared, so LastText below is that message.
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("ID do Médico não Encontrado!"));
    // The refused Delete leaves the count, the current id and the empty form as they were.
    EXPECT_EQ(CountLabel(), QStringLiteral("3 Medicos Listados"));
    EXPECT_EQ(FWindow->CurrentDoctor().ID, 0);
    EXPECT_EQ(Edit("Edt_Doc_Name")->text(), QString());

    // A click shows the doctor; list-only selectors pick the stored item.
    ClickRow(2);
    // Row 2 in name order is Dra. Beatriz, id 2, whose stored 'SP' must be picked in the UF
    // selector.
    EXPECT_TRUE(FormEnabled());
    EXPECT_EQ(FWindow->CurrentDoctor().ID, 2);
    EXPECT_EQ(Find<QComboBox>(FWindow.get(), "Cbb_Doc_NatUF")->currentText(), QStringLiteral("SP"));
    // Once a doctor is loaded, Save, Erase and Restore appear.
    for (const char* shown : {"Spb_BDSave", "Spb_BDErase", "Spb_BDRestore"})
        EXPECT_TRUE(Button(shown)->isVisible()) << shown;
    // Only Up and Down reload the form; Page Up moves the cursor alone.
    QTest::keyClick(FGrid, Qt::Key_Up);
    // Up moves from row 2 to row 1, Dr. Eduardo Reis, and loads him into the form.
    EXPECT_EQ(Edit("Edt_Doc_Name")->text(), QStringLiteral("Dr. Eduardo Reis"));
    QTest::keyClick(FGrid, Qt::Key_PageUp);
    // Page Up reaches row 0 (Dr. Carlos), yet the form still shows Eduardo.
    EXPECT_EQ(FGrid->CurrentRowNumber(), 0);
    EXPECT_EQ(Edit("Edt_Doc_Name")->text(), QStringLiteral("Dr. Eduardo Reis"));
}

// Each case starts a new record, fills name, sex and CRM, and saves. Lowercase and uppercase names
// come out capitalised with "da" kept lower. A title typed in the name stands in for the sex.
// Missing both, or a CRM already stored (111 is Carlos), is refused.
TEST_F(DoctorManagerTest, SavingANewDoctorAppliesTheTitleRules)
{
    Open();
    // One row per attempt. saved tells whether the count grows and which branch of checks applies.
    struct TCase {
        const char* name;
        int sex; // index in the selector, -1 none
        const char* crm;
        const char* result; // the stored name, or the message of a refusal
        bool saved;
    };
    const TCase cases[] = {
        {"joão silva", 0, "501", "Dr. João Silva", true},
        {"MARIA DA COSTA", 1, "502", "Dra. Maria da Costa", true},
        {"DRA. ANA", -1, "503", "Dra. Ana", true},
        {"ana", -1, "504", "Nome de Médico Inválido\nDigite o título ou selecione o sexo!", false},
        {"Dr. Paulo", -1, "111", "ERRO! CRM DUPLICADO!\n\nNão é Possível Cadastrar !", false},
    };
    // The three active doctors listed at open. Each successful save adds one, so the count label
    // reads 4, 5, 6, 6, 6 across the five cases.
    int listed = 3;
    for (const TCase& c : cases) {
        // Cleared per case so that each case's single-dialog check counts only its own message.
        FDialogs->Clear();
        Click(Button("Spb_BDNew"));
        // New disables the grid and marks the record as new with ID -1 on an empty form.
        EXPECT_FALSE(FGrid->isEnabled());
        EXPECT_EQ(FWindow->CurrentDoctor().ID, -1);
        EXPECT_EQ(Edit("Edt_Doc_Name")->text(), QString());
        Edit("Edt_Doc_Name")->setText(QString::fromUtf8(c.name));
        // Index -1 clears the sex selector, leaving the title in the name as the only source of
        // the prefix.
        Find<QComboBox>(FWindow.get(), "Cbb_Doc_Sex")->setCurrentIndex(c.sex);
        Edit("Edt_Doc_CRM")->setText(QString::fromUtf8(c.crm));
        Click(Button("Spb_BDSave"));
        ASSERT_EQ(FDialogs->Shown().size(), 1) << c.name;
        if (c.saved) {
            ++listed;
            EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Novo Registro Cadastrado Com Sucesso!"));
            EXPECT_EQ(Edit("Edt_Doc_Name")->text(), QString::fromUtf8(c.result));
            // The list in id order; the new doctor is the last row and stays current after the commit.
            EXPECT_EQ(FGrid->CurrentRowNumber(), listed - 1);
            EXPECT_EQ(FGrid->Value(listed - 1, QStringLiteral("MED_NOME")).toString(), QString::fromUtf8(c.result));
            // After the commit the window is back in browsing, with Save hidden and Cancel shown.
            EXPECT_FALSE(Button("Spb_BDSave")->isVisible());
            EXPECT_TRUE(Button("Spb_BDCancel")->isVisible());
            EXPECT_TRUE(FGrid->isEnabled());
            // Committed: another connection sees it.
            EXPECT_EQ(SelectRows(*FDatabase->Connect(),
                                 QStringLiteral("select MED_NOME from MEDICO where MED_CRM = '%1'").arg(c.crm)),
                      QStringList{QString::fromUtf8(c.result)});
        } else {
            // Refusals are error dialogs, and the window stays in new-record mode with the typed
            // CRM kept.
            EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Error);
            EXPECT_EQ(FDialogs->LastText(), QString::fromUtf8(c.result));
            EXPECT_EQ(Edit("Edt_Doc_CRM")->text(), QString::fromUtf8(c.crm)); // what was typed stays
            EXPECT_TRUE(Button("Spb_BDSave")->isVisible());
            // Cancel leaves new-record mode, so the next case's New starts from browsing.
            Click(Button("Spb_BDCancel"));
        }
        EXPECT_EQ(CountLabel(), QStringLiteral("%1 Medicos Listados").arg(listed));
    }
}

// An update reorders the list by id while the cursor keeps its row number, so the loaded doctor
// and the current row can differ.
TEST_F(DoctorManagerTest, UpdatingKeepsTheRowNumberInIdOrder)
{
    Open();
    ClickRow(1); // Eduardo, id 4
    // Typed in lowercase; the saved value shows every word capitalised, including "E", unlike the
    // "da" that names keep.
    Edit("Edt_Doc_Especialidade")->setText(QStringLiteral("retina e vítreo"));
    Click(Button("Spb_BDSave"));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Registro Atualizado Com Sucesso!"));
    EXPECT_EQ(Edit("Edt_Doc_Especialidade")->text(), QStringLiteral("Retina E Vítreo"));
    // In id order Carlos (1), Beatriz (2) and Eduardo (4) place Eduardo at row 2. The current row
    // stays 1, and CurrentDoctor still reports id 4.
    EXPECT_EQ(Names(), QStringList({"Dr. Carlos Alves", "Dra. Beatriz Melo", "Dr. Eduardo Reis"}));
    EXPECT_EQ(FGrid->CurrentRowNumber(), 1);
    EXPECT_EQ(FGrid->Value(2, QStringLiteral("MED_ESPECIALIDADE")).toString(), QStringLiteral("Retina E Vítreo"));
    EXPECT_EQ(FWindow->CurrentDoctor().ID, 4);
}

// Erase and the Delete key both inactivate the loaded doctor and drop it from the list. Restore
// then shows the stored doctors again.
TEST_F(DoctorManagerTest, InactivatingMovesUpAndRestoreBringsEveryoneBack)
{
    Open();
    // Another row than the first: the row above becomes current and is shown.
    ClickRow(2); // Beatriz
    // Beatriz is row 2 in name order. Once she is gone, row 1 (Eduardo, id 4) becomes current and
    // is loaded.
    Click(Button("Spb_BDErase"));
    EXPECT_EQ(Names(), QStringList({"Dr. Carlos Alves", "Dr. Eduardo Reis"}));
    EXPECT_EQ(FGrid->CurrentRowNumber(), 1);
    EXPECT_EQ(Edit("Edt_Doc_Name")->text(), QStringLiteral("Dr. Eduardo Reis"));
    EXPECT_EQ(FWindow->CurrentDoctor().ID, 4);
    // The first row: the new first row.
    ClickRow(0);
    FGrid->setFocus();
    QTest::keyClick(FGrid, Qt::Key_Delete);
    EXPECT_EQ(Names(), QStringList({"Dr. Eduardo Reis"}));
    EXPECT_EQ(FGrid->CurrentRowNumber(), 0);
    EXPECT_EQ(Edit("Edt_Doc_Name")->text(), QStringLiteral("Dr. Eduardo Reis"));
    EXPECT_EQ(CountLabel(), QStringLiteral("1 Medico Listado"));
    // Neither inactivation showed a dialog.
    EXPECT_TRUE(FDialogs->Shown().isEmpty());

    Click(Button("Spb_BDRestore"));
    // All four stored doctors are back, André included, in name order: "Dr. A" < "Dr. C" < "Dr. E"
    // < "Dra.".
    EXPECT_EQ(Names(), QStringList({"Dr. André Costa", "Dr. Carlos Alves", "Dr. Eduardo Reis", "Dra. Beatriz Melo"}));
    EXPECT_EQ(CountLabel(), QStringLiteral("4 Medicos Listados"));
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
}

} // namespace
