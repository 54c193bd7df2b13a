// The page "Integração" of the configuration dialog: the archive's and the worklist's values checked and written
// with the dialog's other values, and their "Testar" buttons against a real Orthanc (archive and worklist) on a
// free loopback port, each answer in plain words.
#include "ArchiveTestSupport.h"
#include "CameraTestSupport.h"
#include "IntegrationValues.h"
#include "OrthancServer.h"
#include "QtPrinters.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "UfrmCfgCamCap.h"
#include "WorklistOrders.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

using I = TIntegrationField;

// Reads a whole file, giving an empty array when it cannot be opened. The tests compare these
// bytes before and after an action to show that the settings file was not written.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The factory's page: no archive and no worklist.
TIntegrationTexts FactoryIntegration()
{
    TIntegrationTexts texts;
    // Every text here passes the check, since each accepted case below changes only one field and
    // expects no problem. Both hosts are empty, so neither the archive nor the worklist is
    // configured.
    texts.Fields = {"", "104", "PACS", "POLYCYTE", "30", "", "", "104", "WORKLIST", "POLYCYTE", "30", "OP", ""};
    return texts;
}

// Each case puts one text into one field of the factory values. A refusal must name that very
// field, and its message must start with the field's name.
TEST(IntegrationValuesTest, IntegrationEveryFieldIsCheckedAndTheWrongOneIsNamed)
{
    const struct {
        I field;
        const char* text;
        bool accepted;
    } cases[] = {
        {I::PacsHost, "", true}, // no archive
        {I::PacsHost, "pacs.hospital.local", true},
        {I::PacsHost, "10.0.0.5", true},
        {I::PacsHost, "::1", true},
        {I::PacsHost, "pacs hospital", false},
        {I::PacsHost, "pacs/hospital", false},
        {I::PacsPort, "1", true},
        {I::PacsPort, " 11112 ", true},
        {I::PacsPort, "65535", true},
        {I::PacsPort, "0", false},
        {I::PacsPort, "65536", false},
        {I::PacsPort, "104a", false},
        {I::PacsCalledAE, "ARQUIVO CENTRAL", true},
        {I::PacsCalledAE, "ABCDEFGHIJKLMNOP", true}, // 16
        {I::PacsCalledAE, "ABCDEFGHIJKLMNOPQ", false},
        {I::PacsCalledAE, "", false},
        {I::PacsCalledAE, "ARQ\\1", false},
        {I::PacsCalledAE, "ARQUIVO\t1", false},
        {I::PacsCallingAE, "OFTALMO_1", true},
        {I::PacsCallingAE, "CLÍNICA", false},
        {I::PacsTimeout, "3600", true},
        {I::PacsTimeout, "0", false},
        {I::PacsUidRoot, "1.2.826.0.1.3680043.9.7001", true},
        {I::PacsUidRoot, "1.2.03", false},
        {I::PacsUidRoot, "1.2.a", false},
        {I::WorklistHost, "agenda", true},
        {I::WorklistPort, "-104", false},
        {I::WorklistCalledAE, " ", false},
        {I::WorklistTimeout, "3601", false},
        {I::WorklistModality, "OP", true},
        {I::WorklistModality, "op", false},
        {I::WorklistModality, "", false},
        {I::WorklistStationAE, "", true}, // the procedures of this station's own title
        {I::WorklistStationAE, "SALA_3", true},
        {I::WorklistStationAE, "SALA\\3", false},
    };
    for (const auto& c : cases) {
        TIntegrationTexts typed = FactoryIntegration();
        // Only this field differs from the factory values; for example, PacsPort "65536" with
        // every other field as above.
        typed[c.field] = QString::fromUtf8(c.text);
        // An empty optional means the whole set of texts was accepted.
        const std::optional<TIntegrationProblem> problem = CheckIntegration(typed);
        EXPECT_EQ(!problem, c.accepted) << IntegrationFieldName(c.field).toStdString() << " = " << c.text;
        if (!problem)
            continue;
        // With only one wrong field, the problem must point at that field and not at another one.
        EXPECT_EQ(problem->Field, c.field) << c.text;
        EXPECT_TRUE(
            problem->Message.startsWith(QStringLiteral("O valor de \"%1\" deve ").arg(IntegrationFieldName(c.field))))
            << problem->Message.toStdString();
        // Each node's own check sees only its own fields.
        const bool pacs = c.field <= I::PacsUidRoot;
        // This relies on every archive field coming before the worklist's fields in the enum,
        // ending at PacsUidRoot. For WorklistTimeout "3601" only CheckWorklist reports a problem,
        // and CheckPacs stays empty.
        EXPECT_EQ(CheckPacs(typed).has_value(), pacs) << c.text;
        EXPECT_EQ(CheckWorklist(typed).has_value(), !pacs) << c.text;
    }
}

// The dialog offscreen over a copy of the factory settings, on its page "Integração".
class ConfigurationIntegrationTest : public ::testing::Test {
protected:
    // Opens the dialog as a child of the recording shell, waits until it shows and switches to its
    // integration page. Only then does it take the settings file's bytes, so whatever the opening
    // itself writes is part of the baseline.
    void SetUp() override
    {
        FWindow = new TfrmCfgCamCap(FShell);
        FShell.AddChildWindow(FWindow);
        ASSERT_TRUE(WaitUntil([this] { return FWindow->isVisible(); }));
        QTest::mouseClick(Find<QAbstractButton>("spbIntegration"), Qt::LeftButton);
        FBefore = FileBytes(FSettings.Path);
    }
    void TearDown() override
    {
        // A test still running finishes on its own; the dialog drops its answer.
        delete FWindow;
    }

    // Looks up a child by object name; a missing one fails the test with its name.
    template <typename T>
    T* Find(const char* name)
    {
        T* found = FWindow->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Replaces the whole text as a user would: the selection covers the old text and the insert
    // overwrites it. An empty text is cleared with a Backspace key over the selection.
    void Type(const char* name, const QString& text)
    {
        QLineEdit* edit = Find<QLineEdit>(name);
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            edit->insert(text);
    }
    // Points the page's archive, or worklist, at a node on the loopback.
    void Point(const char* node, int port, const char* calledAE = TOrthanc::kAeTitle)
    {
        // For node "Pacs" the edits are edtPacsHost, edtPacsPort and edtPacsCalledAE; "Worklist"
        // gives the same three with its own prefix.
        const QByteArray prefix = QByteArray("edt") + node;
        Type((prefix + "Host").constData(), QStringLiteral("127.0.0.1"));
        Type((prefix + "Port").constData(), QString::number(port));
        Type((prefix + "CalledAE").constData(), QLatin1String(calledAE));
    }
    // Clicks "Testar" and waits for its answer.
    QString Test(const char* button, const char* answer)
    {
        // The click starts a test that does not block; Testing() stays true until the answer is
        // in, and the server gets up to 60000 ms.
        QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([this] { return !FWindow->Testing(); }, 60000));
        // The button must be enabled again once the answer is shown, so a second test can follow.
        EXPECT_TRUE(Find<QPushButton>(button)->isEnabled());
        return Find<QLabel>(answer)->text();
    }
    QString Stored(const char* section, const char* key)
    {
        // Reads the raw text stored in the file under the section and key, apart from the dialog,
        // so the tests see what was written on disk.
        return TBIniSettings::ReadValue(FSettings.Path, QStringLiteral("Str"), QLatin1String(section),
                                        QLatin1String(key));
    }
    // "Aplicar" is enabled while the dialog holds values not yet saved.
    bool ApplyEnabled() { return Find<QPushButton>("btnApply")->isEnabled(); }

    // Members are built in declaration order and destroyed in reverse, so the settings copy exists
    // before the dialog scope and the shell, and outlives both.
    TCameraSettings FSettings;
    TScriptedDialogsScope FDialogs;
    TRecordingShell FShell;
    // The QPointer goes null if the window is destroyed elsewhere, and deleting a null pointer in
    // TearDown does nothing.
    QPointer<TfrmCfgCamCap> FWindow;
    // The settings file's bytes right after the dialog opened its integration page.
    QByteArray FBefore;
};

TEST_F(ConfigurationIntegrationTest, IntegrationTheArchivesTestIsAnEchoAnswered)
{
    // A real server on a free loopback port; its log is printed when it fails to start.
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    // The default called AE is the server's own title, so the server accepts the association.
    Point("Pacs", orthanc.DicomPort());
    QTest::mouseClick(Find<QPushButton>("btnTestPacs"), Qt::LeftButton);
    // The window waits for the answer without blocking: the button is off and the busy cursor over the dialog.
    EXPECT_TRUE(FWindow->Testing());
    // These checks run right after the click, before any further event is processed, so they show
    // the window keeps running while the test is under way.
    EXPECT_FALSE(Find<QPushButton>("btnTestPacs")->isEnabled());
    EXPECT_EQ(FWindow->cursor().shape(), Qt::BusyCursor);
    ASSERT_TRUE(WaitUntil([this] { return !FWindow->Testing(); }, 60000));
    EXPECT_EQ(Find<QLabel>("lblPacsTest")->text(), QStringLiteral("O arquivo PACS respondeu (C-ECHO aceito)."));
    EXPECT_NE(FWindow->cursor().shape(), Qt::BusyCursor);
    // Testing the typed values saves nothing.
    EXPECT_EQ(FileBytes(FSettings.Path), FBefore);
    // The typed values are still unsaved, so "Aplicar" stays on.
    EXPECT_TRUE(ApplyEnabled());
    // The answer goes only to the label; no dialog is shown.
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(ConfigurationIntegrationTest, IntegrationTheWorklistsTestCountsTodaysOrders)
{
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    const QDate today = QDate::currentDate();
    const struct {
        const char* id;
        QDate date;
    } orders[] = {{"1", today}, {"2", today}, {"3", today.addDays(1)}};
    // Two orders for today and one for tomorrow: a count of 2 shows that the query asks only for
    // today's date.
    for (const auto& o : orders) {
        TWorklistOrder order;
        order.patientId = QLatin1String(o.id);
        // Dates are stored as eight digits, year then month then day, the DICOM date form.
        order.date = o.date.toString(QStringLiteral("yyyyMMdd"));
        ASSERT_TRUE(AddOrder(orthanc, QLatin1String(o.id), order));
    }
    Point("Worklist", orthanc.DicomPort());
    EXPECT_EQ(Test("btnTestWorklist", "lblWorklistTest"),
              QStringLiteral("O servidor da lista de trabalho respondeu (C-ECHO aceito). Lista de trabalho de hoje: 2 "
                             "pedido(s)."));
    // The station asked for is the one typed: another station has no orders today.
    Type("edtWorklistStationAE", QStringLiteral("SALA_3"));
    // The first test ran with the factory's empty station AE and found both of today's orders.
    // With SALA_3 typed, none of them match.
    EXPECT_EQ(Test("btnTestWorklist", "lblWorklistTest"),
              QStringLiteral("O servidor da lista de trabalho respondeu (C-ECHO aceito). Lista de trabalho de hoje: 0 "
                             "pedido(s)."));
}

TEST_F(ConfigurationIntegrationTest, IntegrationWhatStopsATestIsToldInPlainWords)
{
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    // A port found free on the loopback, so a connection to it is refused.
    const int closed = FreeLoopbackPort(); // nothing listens there
    const QString at = QStringLiteral("127.0.0.1:%1").arg(closed);
    const QString orthancAt = QStringLiteral("127.0.0.1:%1").arg(orthanc.DicomPort());
    // The first two cases reach nothing. The third reaches the server with a called AE it refuses,
    // and the answer names both titles. The last never leaves the dialog: the typed port fails its
    // check, and the field's message is shown instead.
    const struct {
        const char* what;
        const char* node;
        int port;
        const char* calledAE;
        QString answer;
    } cases[] = {
        {"a closed port", "Pacs", closed, TOrthanc::kAeTitle,
         QStringLiteral("O arquivo PACS não respondeu em %1: conexão recusada.").arg(at)},
        {"a closed port", "Worklist", closed, TOrthanc::kAeTitle,
         QStringLiteral("O servidor da lista de trabalho não respondeu em %1: conexão recusada.").arg(at)},
        {"an AE title the server does not answer to", "Pacs", orthanc.DicomPort(), "OUTRO",
         QStringLiteral("O arquivo PACS em %1 não aceitou o teste: a conexão foi recusada; confira os títulos AE "
                        "(este posto: POLYCYTE; servidor: OUTRO).")
             .arg(orthancAt)},
        {"a port that is not a number", "Worklist", -1, TOrthanc::kAeTitle,
         QStringLiteral("O valor de \"Porta da lista de trabalho\" deve ser um número inteiro de 1 a 65535.")},
    };
    // Each case re-points only its own node; the other node keeps what the previous case typed.
    for (const auto& c : cases) {
        Point(c.node, c.port, c.calledAE);
        // A negative port marks the case whose port edit is then overwritten with words instead of
        // digits.
        if (c.port < 0)
            Type((QByteArray("edt") + c.node + "Port").constData(), QStringLiteral("cento e quatro"));
        // Picks the button and the answer label of the node named in the case.
        const bool pacs = QByteArray(c.node) == "Pacs";
        EXPECT_EQ(Test(pacs ? "btnTestPacs" : "btnTestWorklist", pacs ? "lblPacsTest" : "lblWorklistTest"), c.answer)
            << c.what;
    }
    // No archive configured: said, and nothing asked.
    Type("edtPacsHost", QString());
    // With the archive's host emptied, the page says there is nothing to test instead of trying a
    // connection.
    EXPECT_EQ(Test("btnTestPacs", "lblPacsTest"),
              QStringLiteral("Nenhum arquivo PACS configurado: informe o servidor para testar."));
    // None of the tests above wrote the settings file.
    EXPECT_EQ(FileBytes(FSettings.Path), FBefore);
}

TEST_F(ConfigurationIntegrationTest, IntegrationAWrongValueIsRefusedOnSaveAndNothingIsWritten)
{
    const struct {
        const char* field;
        const char* text;
        const char* says;
    } cases[] = {
        {"edtPacsPort", "0", "O valor de \"Porta do PACS\" deve ser um número inteiro de 1 a 65535."},
        {"edtPacsPort", "70000", "O valor de \"Porta do PACS\" deve ser um número inteiro de 1 a 65535."},
        {"edtPacsCalledAE", "ARQUIVO_CENTRAL_DO_HOSPITAL", "O valor de \"Título AE do PACS\" deve ter de 1 a 16"},
        {"edtWorklistCallingAE", "POSTO\\1", "O valor de \"Título AE deste posto para a lista de trabalho\" deve"},
        {"edtWorklistHost", "agenda do hospital", "O valor de \"Servidor da lista de trabalho\" deve ser vazio"},
        {"edtWorklistModality", "oftalmo", "O valor de \"Modalidade\" deve ter de 1 a 16 letras maiúsculas"},
        {"edtPacsUidRoot", "2.25.x", "O valor de \"Raiz de UID\" deve ser vazio ou uma raiz de UID"},
    };
    // A good change on another page is not written either: every page is checked before anything is.
    Find<QLineEdit>("edtClinicName")->setText(QStringLiteral("Clínica Olhar"));
    // Each case types one wrong value, goes back to the first page and answers yes to the apply
    // question.
    for (const auto& c : cases) {
        // Kept so the value can be restored after the case, leaving the next case with only its
        // own wrong field.
        const QString before = Find<QLineEdit>(c.field)->text();
        Type(c.field, QString::fromUtf8(c.text));
        // Starting from page 0 lets the test see the dialog switch to the integration page, index
        // 3, when the save is refused.
        Find<QStackedWidget>("pgConfig")->setCurrentIndex(0);
        FDialogs->Clear();
        FDialogs->Answer(true); // apply
        QTest::mouseClick(Find<QPushButton>("btnApply"), Qt::LeftButton);
        // Two dialogs are shown: the apply question answered above, then the warning that names
        // the field.
        ASSERT_EQ(FDialogs->Shown().size(), 2) << c.field;
        EXPECT_EQ(FDialogs->Shown().back().kind, TScriptedDialogs::TKind::Warning);
        // Only the start of each message is compared: the field's name and what its value must be.
        EXPECT_TRUE(FDialogs->LastText().startsWith(QString::fromUtf8(c.says))) << FDialogs->LastText().toStdString();
        // Nothing is written, not even the valid clinic name typed on the other page.
        EXPECT_EQ(FileBytes(FSettings.Path), FBefore) << c.field;
        // The page of the wrong field comes up with it, the typed values kept and "Aplicar" still on.
        EXPECT_EQ(Find<QStackedWidget>("pgConfig")->currentIndex(), 3) << c.field;
        EXPECT_EQ(Find<QLineEdit>(c.field)->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(ApplyEnabled()) << c.field;
        // Restores the value so the next case starts from valid values.
        Type(c.field, before);
    }
    // The program's settings object still holds the factory port 104 after all the refused saves.
    EXPECT_EQ(IniSettings->GetPacs().port, 104);
}

TEST_F(ConfigurationIntegrationTest, IntegrationThePagesValuesRoundTripThroughTheSettingsFile)
{
    const std::pair<const char*, const char*> typed[] = {
        {"edtPacsHost", "pacs.hospital.local"},
        {"edtPacsPort", "11112"},
        {"edtPacsCalledAE", "ARQUIVO"},
        {"edtPacsCallingAE", "OFTALMO_1"},
        {"edtPacsTimeout", "20"},
        {"edtPacsUidRoot", "1.2.826.0.1.3680043.9.7001"},
        {"edtWorklistHost", "10.0.0.7"},
        {"edtWorklistPort", "4242"},
        {"edtWorklistCalledAE", "AGENDA"},
        {"edtWorklistCallingAE", "OFTALMO_1"},
        {"edtWorklistTimeout", "15"},
        {"edtWorklistModality", "OPT"},
        {"edtWorklistStationAE", "SALA_3"},
    };
    // Each typed value on its own turns "Aplicar" on.
    for (const auto& [name, text] : typed) {
        Type(name, QString::fromUtf8(text));
        EXPECT_TRUE(ApplyEnabled()) << name;
    }
    FDialogs->Answer(true);
    // The yes answers the apply question; the save then turns "Aplicar" off and shows only that
    // one dialog.
    QTest::mouseClick(Find<QPushButton>("btnApply"), Qt::LeftButton);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(FDialogs->Shown().size() == 1) << FDialogs->LastText().toStdString();

    // Checked first as raw text in the file, then through TBIniSettings's own getters below.
    EXPECT_EQ(Stored("PACS", "host"), QStringLiteral("pacs.hospital.local"));
    EXPECT_EQ(Stored("PACS", "port"), QStringLiteral("11112"));
    EXPECT_EQ(Stored("WORKLIST", "port"), QStringLiteral("4242"));
    EXPECT_EQ(Stored("WORKLIST", "stationAE"), QStringLiteral("SALA_3"));
    const TPacsSettings pacs = TBIniSettings(FSettings.Path).GetPacs();
    EXPECT_EQ(pacs.calledAE, QStringLiteral("ARQUIVO"));
    EXPECT_EQ(pacs.timeout, 20);
    EXPECT_EQ(pacs.uidRoot, QStringLiteral("1.2.826.0.1.3680043.9.7001"));
    const TWorklistSettings worklist = TBIniSettings(FSettings.Path).GetWorklist();
    EXPECT_EQ(worklist.host, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(worklist.modality, QStringLiteral("OPT"));
    EXPECT_EQ(worklist.Station(), QStringLiteral("SALA_3"));

    // A fresh dialog shows what was saved, and nothing counts as changed.
    delete FWindow;
    // The file as the save left it, to compare after a second save of the same values.
    const QByteArray saved = FileBytes(FSettings.Path);
    FWindow = new TfrmCfgCamCap(FShell);
    FShell.AddChildWindow(FWindow);
    ASSERT_TRUE(WaitUntil([this] { return FWindow->isVisible(); }));
    for (const auto& [name, text] : typed)
        EXPECT_EQ(Find<QLineEdit>(name)->text(), QString::fromUtf8(text)) << name;
    // Every edit shows the saved value, so the freshly opened dialog has no pending changes.
    EXPECT_FALSE(FWindow->HasChanges());
    // Saved again unchanged, the file keeps its bytes.
    ASSERT_TRUE(FWindow->SaveValues());
    // Saving unchanged values gives the same bytes, so the write can be repeated without altering
    // the file.
    EXPECT_EQ(FileBytes(FSettings.Path), saved);
}

} // namespace
