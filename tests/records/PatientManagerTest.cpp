// The patient register on a real database under the offscreen platform, driven through its named controls.
#include "RecordWindowTest.h"

#include "ListGrid.h"
#include "MaskEdit.h"
#include "UfrmPatientManager.h"
#include "WaitUntil.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Fixture that drives the patient register through controls found by object name. Seed, Find,
// FModule, FShell, FDialogs, FDatabase, SelectRows and the row click come from TRecordWindowTest,
// and FDialogs records every message box instead of showing it.
class PatientManagerTest : public TRecordWindowTest {
protected:
    // Five patients: three active (Ana, Bruno, Daniel) and two inactive (Carla, Maria), ids 1..5.
    void Open()
    {
        // Ana's observations hold CR LF pairs and end with one; the open test expects them shown
        // as "primeira\nsegunda", with the line ends turned into \n and the trailing break gone.
        Seed({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_CPF, PAC_STATUS, "
                             "PAC_NASCIMENTO, PAC_FONE1, PAC_OBSERVACOES) values (101, 'Ana Maria Souza', 'F', "
                             "'52998224725', 1, '1980-11-05', '(11) 2345-6789', 'primeira' || ascii_char(13) || "
                             "ascii_char(10) || 'segunda' || ascii_char(13) || ascii_char(10))"),
              QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_STATUS) values (102, 'Bruno Lima', 'M', 1)"),
              QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_STATUS) values (103, 'Carla Dias', 'F', 0)"),
              QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_CPF, PAC_STATUS) values "
                             "(104, 'Daniel Rocha', 'M', '11144477735', 1)"),
              QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_STATUS) values (105, 'Maria Ana Pereira', 'F', 0)")});
        // The window is built only after seeding, and the first test checks its list right after
        // opening, so the list it loads on opening must already hold the five rows.
        FWindow = std::make_unique<TfrmPatientManager>(*FModule, FShell);
        FWindow->resize(1400, 900);
        FWindow->show();
        // The grid is looked up once here; every later helper reads rows and the current row
        // through FGrid.
        FGrid = Find<TListGrid>(FWindow.get(), "DbgPatientManager");
    }

    // Destroying the window at the end of each test keeps windows from one test out of the next.
    void TearDown() override { FWindow.reset(); }

    QToolButton* Button(const char* name) { return Find<QToolButton>(FWindow.get(), name); }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(FWindow.get(), name); }
    QCheckBox* Check(const char* name) { return Find<QCheckBox>(FWindow.get(), name); }
    // The count label reads like "3 Pacientes", or "Nenhum Paciente" when the list is empty.
    QString CountLabel() { return Find<QLabel>(FWindow.get(), "lbl_PAC_Info_List")->text(); }
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // Clicks the PAC_NOME cell of the row, so the click lands on a visible column whatever the
    // grid's column order.
    void ClickRow(int row) { TRecordWindowTest::ClickRow(FGrid, row, FGrid->GridModel()->ColumnIndex(QStringLiteral("PAC_NOME"))); }
    void ClickTitle(const char* field)
    {
        QHeaderView* header = FGrid->horizontalHeader();
        const int section = FGrid->GridModel()->ColumnIndex(QString::fromUtf8(field));
        // Clicks 5 pixels inside the left edge of the column's title, halfway down the header.
        // sectionViewportPosition gives the title's place in the header's viewport, so the click
        // also lands if the header is scrolled.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }
    // Puts the cursor at position 0 so mask boxes fill from their first place. On a plain box that
    // already holds text, the keys go in before it rather than replacing it; the tests only type
    // into empty boxes, or use selectAll first.
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, text);
    }
    // The filter is switched by a click on its label, whose text then shows ON or OFF.
    void SwitchFilter() { QTest::mouseClick(Find<QLabel>(FWindow.get(), "lbl_PAC_Filtro"), Qt::LeftButton); }
    // Reads the names in the order shown, so the checks see the grid's current sort and filter.
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < FGrid->RowCount(); ++row)
            names << FGrid->Value(row, QStringLiteral("PAC_NOME")).toString();
        return names;
    }
    // Reads the name of whichever row the grid holds as current, which can differ from what the
    // form shows.
    QString CurrentName() { return FGrid->Value(FGrid->CurrentRowNumber(), QStringLiteral("PAC_NOME")).toString(); }
    // Starts a new patient and waits for the clear timer to empty the form.
    void StartNewPatient()
    {
        Click(Button("spb_bdNew"));
        // A timer empties the form after the click, so this waits up to 2000 ms. If it times out,
        // the ASSERT ends only this helper; the failure is still recorded for the test.
        ASSERT_TRUE(WaitUntil([&] { return Edit("Edt_PAC_Nome")->text().isEmpty(); }, 2000));
    }

    std::unique_ptr<TfrmPatientManager> FWindow;
    TListGrid* FGrid = nullptr;
};

TEST_F(PatientManagerTest, OpensBrowsingTheActivePatientsByName)
{
    Open();
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Paciente"));
    EXPECT_EQ(Names(), QStringList({"Ana Maria Souza", "Bruno Lima", "Daniel Rocha"}));
    EXPECT_EQ(CountLabel(), QStringLiteral("3 Pacientes"));
    // The filter starts OFF and its panel hidden, which is why only active patients are listed.
    EXPECT_EQ(Find<QLabel>(FWindow.get(), "lbl_PAC_Filtro")->text(), QStringLiteral("Pacientes [Filtro=OFF]"));
    EXPECT_FALSE(Find<QGroupBox>(FWindow.get(), "GPb_PAC_Filtros")->isVisible());
    EXPECT_TRUE(FWindow->ListRefreshEnabled());

    // Browsing: only the new-record, exit and (still disabled) examination buttons; the form is read-only but
    // shows the current row.
    EXPECT_TRUE(Button("spb_bdNew")->isVisible());
    EXPECT_TRUE(Button("SpeedButton1")->isVisible());
    // The examination button is present but disabled while browsing.
    EXPECT_FALSE(Button("SpeedButton2")->isEnabled());
    for (const char* hidden : {"spb_bdSave", "spb_bdErase", "spb_bdRestore", "spb_bdCancel"})
        EXPECT_FALSE(Button(hidden)->isVisible()) << hidden;
    EXPECT_FALSE(Find<QGroupBox>(FWindow.get(), "GPb_PAC_Registro")->isEnabled());
    EXPECT_FALSE(Find<QGroupBox>(FWindow.get(), "GPb_PAC_Contato")->isEnabled());
    // The first row is current on opening and its patient (id 1) is loaded into the read-only
    // form.
    EXPECT_EQ(FGrid->CurrentRowNumber(), 0);
    EXPECT_EQ(FWindow->CurrentPatient().ID, 1);
    EXPECT_EQ(Edit("Edt_PAC_Nome")->text(), QStringLiteral("Ana Maria Souza"));
    EXPECT_EQ(Find<TMaskEdit>(FWindow.get(), "Mke_PAC_CPF")->displayText(), QStringLiteral("529.982.247-25"));
    // The CPF box is read by its display text and the birth date by Value; the date mask keeps its
    // separators in the value.
    EXPECT_EQ(Find<TMaskEdit>(FWindow.get(), "Mke_PAC_Nascimento")->Value(), QStringLiteral("05/11/1980"));
    // The phone box is looked up as a plain QLineEdit, and its stored text comes back already in
    // phone layout.
    EXPECT_EQ(Find<QLineEdit>(FWindow.get(), "Mke_PAC_Fone1")->text(), QStringLiteral("(11) 2345-6789"));
    EXPECT_EQ(Find<QPlainTextEdit>(FWindow.get(), "Mem_PAC_Observacao")->toPlainText(), QStringLiteral("primeira\nsegunda"));
    // The grid shows the CPF through its mask.
    EXPECT_EQ(FGrid->model()->index(0, FGrid->GridModel()->ColumnIndex(QStringLiteral("PAC_CPF"))).data().toString(),
              QStringLiteral("529.982.247-25"));
    // Opening the window must show no message box.
    EXPECT_TRUE(FDialogs->Shown().isEmpty());

    // A click on a row: editing, with the status buttons enabled by the row's status.
    ClickRow(1);
    EXPECT_EQ(FWindow->CurrentPatient().ID, 2);
    EXPECT_TRUE(Find<QGroupBox>(FWindow.get(), "GPb_PAC_Registro")->isEnabled());
    for (const char* shown : {"spb_bdSave", "spb_bdErase", "spb_bdRestore"})
        EXPECT_TRUE(Button(shown)->isVisible()) << shown;
    EXPECT_TRUE(Button("spb_bdErase")->isEnabled());
    // Bruno is active, so inactivating is offered and restoring is not, both on the buttons and in
    // the popup menu.
    EXPECT_FALSE(Button("spb_bdRestore")->isEnabled());
    EXPECT_FALSE(Find<QAction>(FWindow.get(), "mnuTornarAtivo")->isEnabled());
    EXPECT_TRUE(Find<QAction>(FWindow.get(), "mnuTornarInativo")->isEnabled());
}

TEST_F(PatientManagerTest, FilterPanelSelectsByStatusSexAndSearchBoxes)
{
    Open();
    SwitchFilter();
    // Turning the filter ON only shows the panel; the boxes start as active only with both sexes,
    // the same as the first case below.
    EXPECT_EQ(Find<QLabel>(FWindow.get(), "lbl_PAC_Filtro")->text(), QStringLiteral("Pacientes [Filtro=ON]"));
    EXPECT_TRUE(Find<QGroupBox>(FWindow.get(), "GPb_PAC_Filtros")->isVisible());

    // Status and sex boxes: every combination as a table of the names listed.
    struct TCase {
        bool active, inactive, male, female;
        QStringList names;
        const char* label;
    };
    const TCase cases[] = {
        {true, false, true, true, {"Ana Maria Souza", "Bruno Lima", "Daniel Rocha"}, "3 Pacientes"},
        {false, true, true, true, {"Carla Dias", "Maria Ana Pereira"}, "2 Pacientes"},
        {true, true, true, true, {"Ana Maria Souza", "Bruno Lima", "Carla Dias", "Daniel Rocha", "Maria Ana Pereira"}, "5 Pacientes"},
        {false, false, true, true, {}, "Nenhum Paciente"},
        {true, true, true, false, {"Bruno Lima", "Daniel Rocha"}, "2 Pacientes"},
        {true, true, false, true, {"Ana Maria Souza", "Carla Dias", "Maria Ana Pereira"}, "3 Pacientes"},
        {true, false, false, true, {"Ana Maria Souza"}, "1 Pacientes"},
        {true, true, false, false, {}, "Nenhum Paciente"},
    };
    for (const TCase& c : cases) {
        const std::pair<const char*, bool> boxes[] = {{"Chk_PAC_Ativo", c.active}, {"Chk_PAC_Inativo", c.inactive},
                                                      {"Chk_PAC_Masculino", c.male}, {"Chk_PAC_Feminino", c.female}};
        for (const auto& [name, checked] : boxes) {
            // Only boxes whose state differs are clicked, since a click toggles the box; a box
            // already set is left alone.
            if (Check(name)->isChecked() != checked)
                Click(Check(name));
        }
        // Cases where both status boxes or both sex boxes are unchecked list nobody. The label has
        // no singular form: one match reads "1 Pacientes".
        EXPECT_EQ(Names(), c.names) << c.label;
        EXPECT_EQ(CountLabel(), QString::fromUtf8(c.label));
    }

    // "Todos os Pacientes" checks every box and empties the search boxes.
    Click(Find<QPushButton>(FWindow.get(), "Btn_Pac_Todos"));
    EXPECT_EQ(CountLabel(), QStringLiteral("5 Pacientes"));

    // The name box: words in any case; the filter OFF ignores it, ON again applies it.
    Type(Edit("Edt_PAC_FNome"), QStringLiteral("ANA"));
    EXPECT_EQ(Names(), QStringList({"Ana Maria Souza", "Maria Ana Pereira"}));
    // OFF drops the panel's conditions, including the name box that still holds "ANA", and lists
    // active patients only; ON restores every condition.
    SwitchFilter();
    EXPECT_FALSE(Find<QGroupBox>(FWindow.get(), "GPb_PAC_Filtros")->isVisible());
    EXPECT_EQ(Names(), QStringList({"Ana Maria Souza", "Bruno Lima", "Daniel Rocha"}));
    SwitchFilter();
    EXPECT_EQ(Names(), QStringList({"Ana Maria Souza", "Maria Ana Pereira"}));

    // The two search boxes exclude each other.
    Type(Edit("Edt_PAC_HandBook"), QStringLiteral("104"));
    EXPECT_EQ(Edit("Edt_PAC_FNome")->text(), QString());
    EXPECT_EQ(Names(), QStringList({"Daniel Rocha"}));
    Type(Edit("Edt_PAC_FNome"), QStringLiteral("a"));
    EXPECT_EQ(Edit("Edt_PAC_HandBook")->text(), QString());
    // A handbook text that is no whole number applies no condition.
    Type(Edit("Edt_PAC_HandBook"), QStringLiteral("12a"));
    EXPECT_EQ(CountLabel(), QStringLiteral("5 Pacientes"));

    // The search key switches to CPF and empties the box; a fragment matches anywhere in the CPF.
    QPushButton* key = Find<QPushButton>(FWindow.get(), "Btn_Pac_Select");
    Click(key);
    EXPECT_EQ(key->text(), QStringLiteral("CPF"));
    EXPECT_EQ(Edit("Edt_PAC_HandBook")->text(), QString());
    // "4477" lies inside Daniel's CPF 11144477735 and not inside Ana's, and the others have no
    // CPF, so only Daniel matches.
    Type(Edit("Edt_PAC_HandBook"), QStringLiteral("4477"));
    EXPECT_EQ(Names(), QStringList({"Daniel Rocha"}));
    Click(key);
    EXPECT_EQ(key->text(), QStringLiteral("Prontuário"));
}

TEST_F(PatientManagerTest, SavingANewPatientShowsItNormalisedAndCurrent)
{
    Open();
    StartNewPatient();
    EXPECT_TRUE(FWindow->NewRecordMode());
    // A new record has ID -1 until saved, and the grid is disabled so a click cannot replace the
    // entry.
    EXPECT_EQ(FWindow->CurrentPatient().ID, -1);
    EXPECT_FALSE(FGrid->isEnabled());
    EXPECT_TRUE(Button("spb_bdSave")->isVisible());
    EXPECT_TRUE(Button("spb_bdCancel")->isVisible());
    EXPECT_FALSE(Button("spb_bdErase")->isVisible());
    EXPECT_EQ(Find<TMaskEdit>(FWindow.get(), "Mke_PAC_CPF")->Value(), QString());
    EXPECT_EQ(Find<QPlainTextEdit>(FWindow.get(), "Mem_PAC_Observacao")->toPlainText(), QString());

    Type(Find<TMaskEdit>(FWindow.get(), "Mke_Pac_Prontuario"), QStringLiteral("200"));
    // Saving normalises the name to capitalised words with "da" kept lower case, the profession to
    // a capital first letter, and the e-mail to trimmed lower case.
    Type(Edit("Edt_PAC_Nome"), QStringLiteral("JOÃO DA SILVA"));
    Type(Edit("Edt_PAC_Profissao"), QStringLiteral("professor"));
    Type(Edit("Edt_PAC_Email"), QStringLiteral("  Joao@Mail.COM "));
    // The date mask reads day first: "02031975" is stored as 2 March 1975, as checked through the
    // other connection below.
    Type(Find<TMaskEdit>(FWindow.get(), "Mke_PAC_Nascimento"), QStringLiteral("02031975"));
    Type(Edit("Mke_PAC_Fone2"), QStringLiteral("21987654321"));
    Click(Button("spb_bdSave"));

    // Success shows exactly one message and nothing else.
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Novo Registro Cadastrado Com Sucesso!"));
    EXPECT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(Edit("Edt_PAC_Nome")->text(), QStringLiteral("João da Silva"));
    EXPECT_EQ(Edit("Edt_PAC_Profissao")->text(), QStringLiteral("Professor"));
    EXPECT_EQ(Edit("Edt_PAC_Email")->text(), QStringLiteral("joao@mail.com"));
    EXPECT_FALSE(FWindow->NewRecordMode());
    // The new patient takes id 6, after the five seeded ids.
    EXPECT_EQ(FWindow->CurrentPatient().ID, 6);
    // The list in id order with the new patient as the last, current row, after the commit too.
    EXPECT_EQ(Names(), QStringList({"Ana Maria Souza", "Bruno Lima", "Daniel Rocha", "João da Silva"}));
    // Row 3 is the fourth row, the new patient's place at the end.
    EXPECT_EQ(FGrid->CurrentRowNumber(), 3);
    EXPECT_EQ(CurrentName(), QStringLiteral("João da Silva"));
    EXPECT_FALSE(Button("spb_bdSave")->isVisible());
    // After the save the window stays on the new row in editing mode: Save hides and Cancel stays.
    EXPECT_TRUE(Button("spb_bdCancel")->isVisible());
    EXPECT_TRUE(FGrid->isEnabled());
    // Committed: another connection sees it.
    const auto other = FDatabase->Connect();
    other->IBQuery.SQL << QStringLiteral(
        "select PAC_NOME, PAC_CPF, PAC_NASCIMENTO, PAC_FONE2 from PACIENTE where PAC_PRONTUARIO=200");
    other->Open(other->IBQuery);
    EXPECT_EQ(other->IBQuery.FieldByName(QStringLiteral("PAC_NOME")).toString(), QStringLiteral("João da Silva"));
    EXPECT_EQ(other->IBQuery.FieldByName(QStringLiteral("PAC_NASCIMENTO")).toDate(), QDate(1975, 3, 2));
    // A mobile number is stored with all nine digits.
    EXPECT_EQ(other->IBQuery.FieldByName(QStringLiteral("PAC_FONE2")).toString(), QStringLiteral("(21) 98765-4321"));
}

TEST_F(PatientManagerTest, SavingWithErrorsKeepsWhatWasTyped)
{
    Open();
    StartNewPatient();
    // With the number and name left blank, the save collects every error into one message, in the
    // order number, name, issuing body (8 characters against at most 6) and e-mail.
    Type(Edit("Edt_PAC_Email"), QStringLiteral("a b"));
    Type(Edit("Edt_PAC_Orgao"), QStringLiteral("SSP-SP-X"));
    Click(Button("spb_bdSave"));
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Error);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("ERRO! DADO(S) INVÁLIDO(S)!\n\n01 - Número de Prontuário Inválido!\n"
                                                   "02 - Nome de Paciente Inválido!\n03 - Orgão Expeditor deve ter no "
                                                   "máximo 6 caracteres!\n04 - Email Inválido!\n"));
    // The failed save stays in new-record mode with the typed values kept.
    EXPECT_TRUE(FWindow->NewRecordMode());
    EXPECT_EQ(Edit("Edt_PAC_Email")->text(), QStringLiteral("a b"));
    EXPECT_TRUE(Button("spb_bdSave")->isVisible());
    // Cancel leaves the entry and reloads the current row, Ana.
    Click(Button("spb_bdCancel"));
    EXPECT_EQ(Edit("Edt_PAC_Nome")->text(), QStringLiteral("Ana Maria Souza")); // the current row again

    // Editing a stored patient: a duplicate record number is refused and the typed values stay for correction.
    FDialogs->Clear();
    ClickRow(1);
    QLineEdit* prontuario = Find<TMaskEdit>(FWindow.get(), "Mke_Pac_Prontuario");
    // selectAll makes the keys replace the mask's content instead of being put in front of it; 101
    // is Ana's record number.
    prontuario->selectAll();
    QTest::keyClicks(prontuario, QStringLiteral("101"));
    // The profession is set directly to check that a refused save keeps the other typed fields
    // too.
    Edit("Edt_PAC_Profissao")->setText(QStringLiteral("Pintor"));
    Click(Button("spb_bdSave"));
    EXPECT_EQ(FDialogs->LastText(),
              QStringLiteral("ERRO! PRONTUÁRIO DUPLICADO!\n\nNão é Possível Cadastrar Prontuário Duplicado!"));
    // The refused save leaves Bruno as the current patient, with the duplicate number still in the
    // box (trimmed because the mask may pad with blanks).
    EXPECT_EQ(FWindow->CurrentPatient().ID, 2);
    EXPECT_EQ(prontuario->text().trimmed(), QStringLiteral("101"));
    EXPECT_EQ(Edit("Edt_PAC_Profissao")->text(), QStringLiteral("Pintor"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Bruno Lima"));

    // Corrected, the same patient is updated; the same row number stays current in the id order.
    prontuario->selectAll();
    // 102 is Bruno's own number, so it is not taken as a duplicate and the save updates him.
    QTest::keyClicks(prontuario, QStringLiteral("102"));
    Click(Button("spb_bdSave"));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Registro Atualizado Com Sucesso!"));
    EXPECT_EQ(FGrid->CurrentRowNumber(), 1);
    // PAC_PROF is the grid column that shows the profession.
    EXPECT_EQ(FGrid->Value(1, QStringLiteral("PAC_PROF")).toString(), QStringLiteral("Pintor"));
}

TEST_F(PatientManagerTest, InsertAndDeleteKeysAskAndKeepThePosition)
{
    Open();
    SwitchFilter();
    Click(Check("Chk_PAC_Inativo"));
    // Filter ON with the inactive box also checked lists all five patients by name.
    ASSERT_EQ(Names(), QStringList({"Ana Maria Souza", "Bruno Lima", "Carla Dias", "Daniel Rocha", "Maria Ana Pereira"}));
    ClickRow(2); // Carla, inactive
    // Focus goes to the grid so the key presses below reach it.
    FGrid->setFocus();

    // Delete on an inactive row does nothing, not even in the window's own transaction.
    const QString statuses = QStringLiteral("select PAC_ID, PAC_STATUS from PACIENTE order by PAC_ID");
    // FModule is the window's own connection, so the snapshot also catches changes not yet
    // committed.
    const QStringList before = SelectRows(*FModule, statuses);
    QTest::keyClick(FGrid, Qt::Key_Delete);
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
    EXPECT_EQ(SelectRows(*FModule, statuses), before);
    EXPECT_EQ(FGrid->RowStatus(2).status, 0);
    // Insert asks; No still refreshes and keeps the row.
    QTest::keyClick(FGrid, Qt::Key_Insert);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown()[0].caption, QStringLiteral("Aviso"));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Deseja Tornar Este Paciente Ativo?"));
    EXPECT_EQ(FGrid->CurrentRowNumber(), 2);
    EXPECT_EQ(FGrid->RowStatus(2).status, 0);
    // Yes makes Carla active, still current.
    FDialogs->Answer(true);
    QTest::keyClick(FGrid, Qt::Key_Insert);
    EXPECT_EQ(FGrid->CurrentRowNumber(), 2);
    EXPECT_EQ(FGrid->RowStatus(2).status, 1);
    // Once Carla is active, Erase is enabled and Restore is not.
    EXPECT_TRUE(Button("spb_bdErase")->isEnabled());
    // Delete on the now active row asks the other question.
    FDialogs->Clear();
    // The Yes answer is scripted again after Clear.
    FDialogs->Answer(true);
    QTest::keyClick(FGrid, Qt::Key_Delete);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Deseja Tornar Este Paciente Inativo?"));
    EXPECT_EQ(FGrid->RowStatus(2).status, 0);
    EXPECT_TRUE(Button("spb_bdRestore")->isEnabled());

    // The popup items set the status without asking.
    FDialogs->Clear();
    // The popup actions change the status without asking, and the row stays current.
    Find<QAction>(FWindow.get(), "mnuTornarAtivo")->trigger();
    EXPECT_EQ(FGrid->RowStatus(2).status, 1);
    Find<QAction>(FWindow.get(), "mnuTornarInativo")->trigger();
    EXPECT_EQ(FGrid->RowStatus(2).status, 0);
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
    EXPECT_EQ(FGrid->CurrentRowNumber(), 2);
}

TEST_F(PatientManagerTest, InactivateAndRestoreButtons)
{
    Open();
    ClickRow(1); // Bruno
    // Erase inactivates without asking, unlike the Delete key.
    Click(Button("spb_bdErase"));
    // With the filter OFF Bruno leaves the list; the patient now at his row number is shown.
    EXPECT_EQ(Names(), QStringList({"Ana Maria Souza", "Daniel Rocha"}));
    // The row number is kept, not the patient: Daniel moved up to row 1 and is now loaded in the
    // form.
    EXPECT_EQ(FGrid->CurrentRowNumber(), 1);
    EXPECT_EQ(Edit("Edt_PAC_Nome")->text(), QStringLiteral("Daniel Rocha"));
    EXPECT_EQ(CountLabel(), QStringLiteral("2 Pacientes"));
    EXPECT_TRUE(FDialogs->Shown().isEmpty());

    SwitchFilter();
    Click(Check("Chk_PAC_Ativo"));
    Click(Check("Chk_PAC_Inativo"));
    // Unchecking Active and checking Inactive lists only inactive patients, now Bruno among them.
    ASSERT_EQ(Names(), QStringList({"Bruno Lima", "Carla Dias", "Maria Ana Pereira"}));
    ClickRow(0);
    EXPECT_FALSE(Button("spb_bdErase")->isEnabled());
    EXPECT_TRUE(Button("spb_bdRestore")->isEnabled());
    // Restoring Bruno makes him active, so he leaves this inactive-only list and Carla becomes row
    // 0.
    Click(Button("spb_bdRestore"));
    EXPECT_EQ(Names(), QStringList({"Carla Dias", "Maria Ana Pereira"}));
    EXPECT_EQ(FGrid->CurrentRowNumber(), 0);
}

// A status change is committed at once, with its row of the audit trail: other workstations see it without
// waiting for the register's next save.
TEST_F(PatientManagerTest, AStatusChangeIsCommittedAtOnceWithItsAuditRow)
{
    Open();
    // Every check opens a fresh connection, so it can see only what has been committed.
    const auto committed = [this](const QString& statement) { return SelectRows(*FDatabase->Connect(), statement); };
    const auto committedStatus = [&](int record) {
        return committed(QStringLiteral("select PAC_STATUS from PACIENTE where PAC_PRONTUARIO = %1").arg(record));
    };
    ClickRow(1); // Bruno
    Click(Button("spb_bdErase"));
    EXPECT_EQ(committedStatus(102), QStringList{"0"});

    // With Bruno gone from the list, row 1 is now Daniel.
    ClickRow(1); // Daniel
    Find<QAction>(FWindow.get(), "mnuTornarInativo")->trigger();
    EXPECT_EQ(committedStatus(104), QStringList{"0"});
    // SelectRows joins each row's columns with "|". One audit row per change is expected, in
    // AUD_ID order, with a detail giving PAC_STATUS going from 1 to 0.
    EXPECT_EQ(committed(QStringLiteral("select AUD_ACAO, AUD_TABELA, AUD_DETALHE from AUDITORIA A join PACIENTE P on "
                                       "P.PAC_ID = A.AUD_PACIENTE where P.PAC_PRONTUARIO in (102, 104) order by "
                                       "AUD_ID")),
              QStringList({"inativar|PACIENTE|{\"PAC_STATUS\":[1,0]}", "inativar|PACIENTE|{\"PAC_STATUS\":[1,0]}"}));
}

TEST_F(PatientManagerTest, TitleClicksAlternateTheDirection)
{
    Open();
    // The list opens sorted by name ascending, so the first click on that title reverses it and
    // the second restores it.
    ClickTitle("PAC_NOME");
    EXPECT_EQ(Names(), QStringList({"Daniel Rocha", "Bruno Lima", "Ana Maria Souza"}));
    ClickTitle("PAC_NOME");
    EXPECT_EQ(Names(), QStringList({"Ana Maria Souza", "Bruno Lima", "Daniel Rocha"}));
    // The direction alternates across titles: after the ascending sort, the first click on the
    // record number sorts it descending (104, 102, 101), and the first row becomes current.
    ClickTitle("PAC_PRONTUARIO");
    EXPECT_EQ(Names(), QStringList({"Daniel Rocha", "Bruno Lima", "Ana Maria Souza"}));
    EXPECT_EQ(FGrid->CurrentRowNumber(), 0);
}

TEST_F(PatientManagerTest, ANewEntryIsNeverOverwrittenByTheList)
{
    Open();
    // Filter ON so that typing in the name box triggers a refresh of the list.
    SwitchFilter();
    StartNewPatient();
    Type(Edit("Edt_PAC_Nome"), QStringLiteral("Zeca"));
    // A refresh while entering (the filter's name box) makes another row current without copying it.
    Type(Edit("Edt_PAC_FNome"), QStringLiteral("bruno"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Bruno Lima"));
    EXPECT_EQ(Edit("Edt_PAC_Nome")->text(), QStringLiteral("Zeca"));
    // The grid's current row moved to Bruno, but the form still holds "Zeca" and the entry stays a
    // new record with ID -1.
    EXPECT_EQ(FWindow->CurrentPatient().ID, -1);
}

} // namespace
