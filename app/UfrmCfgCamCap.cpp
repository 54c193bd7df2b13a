/*
 * Edits the settings in a window of five pages (channels, capture, clinic data, integration and
 * security) held in a stacked widget and switched by exclusive tool buttons. Every field is a
 * QLineEdit kept in FFields or FIntegrationFields. ShowValues fills them from the settings and
 * keeps the stored copy, and each change compares the typed texts with that copy to switch between
 * "Aplicar" and OK. SaveValues checks every page before writing any value, then reloads the
 * fields. The PACS and worklist nodes can be tested with the typed values on worker threads.
 * gOpenDialog points at the window from its first show until its close.
 */
#include "UfrmCfgCamCap.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "PolycyteError.h"
#include "Shell.h"
#include "UBIniSettings.h"
#include "WindowLook.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

using F = TConfigurationField;

// The dialog shown and not yet closed: the "open" flag the main window reads.
QPointer<TfrmCfgCamCap> gOpenDialog;

// A null hint means the row has no third column.
struct TFieldLook {
    const char* objectName;
    const char* label;
    const char* hint;
};

// Indexed by TConfigurationField.
constexpr TFieldLook kFields[kConfigurationFieldCount] = {
    {"edtMainCam", "Câmera Principal:", "(nº do canal)"},
    {"edtAuxCam", "Câmera Secundária:", "(nº do canal)"},
    {"edtNCAverageValue", "Média:", "(valor médio de NC)"},
    {"edtNCSDValue", "D.P.:", "(valor do desvio padrão dos NCs)"},
    {"edtTolerance", "Tolerância:", "(valor entre 0 e 1 - 0 = 0% e 1 = 100%)"},
    {"edtNumMaxCaptures", "Nº máximo de capturas:", "(1 a 300)"},
    {"edtClinicName", "Nome:", nullptr},
    {"edtClinicAddress", "Endereço:", nullptr},
    {"edtClinicPhone", "Telefone:", nullptr},
    {"edtIdleMinutes", "Bloquear a sessão após:", "(minutos sem uso, de 1 a 480)"},
};

// Indexed by TIntegrationField.
constexpr TFieldLook kIntegrationFields[kIntegrationFieldCount] = {
    {"edtPacsHost", "Servidor:", "(nome ou endereço IP; vazio: nenhum)"},
    {"edtPacsPort", "Porta:", "(1 a 65535)"},
    {"edtPacsCalledAE", "Título AE do PACS:", "(até 16 caracteres)"},
    {"edtPacsCallingAE", "Título AE deste posto:", "(até 16 caracteres)"},
    {"edtPacsTimeout", "Espera:", "(segundos, de 1 a 3600)"},
    {"edtPacsUidRoot", "Raiz de UID:", "(vazio: a da biblioteca DICOM)"},
    {"edtWorklistHost", "Servidor:", "(nome ou endereço IP; vazio: nenhum)"},
    {"edtWorklistPort", "Porta:", "(1 a 65535)"},
    {"edtWorklistCalledAE", "Título AE da lista:", "(até 16 caracteres)"},
    {"edtWorklistCallingAE", "Título AE deste posto:", "(até 16 caracteres)"},
    {"edtWorklistTimeout", "Espera:", "(segundos, de 1 a 3600)"},
    {"edtWorklistModality", "Modalidade:", "(OP: oftalmologia)"},
    {"edtWorklistStationAE", "Estação agendada:", "(vazio: o título AE deste posto)"},
};

// Must match the position at which the constructor adds the integration page (the fourth), and
// kPageCount the number of pages and of page button names.
constexpr int kIntegrationPage = 3;
constexpr int kPageCount = 5;

// Turns a field into its index in FFields and kFields.
int Index(F field) { return static_cast<int>(field); }

// The settings the dialog shows and writes; without them (start-up could not load the file) it says so.
TBIniSettings& Settings()
{
    // Every read and write of the settings goes through here, so a missing settings object becomes
    // an EPolycyteError with this message.
    if (!IniSettings)
        throw EPolycyteError(QStringLiteral("As configurações não foram carregadas: o arquivo de configuração não "
                                            "pôde ser lido na abertura do programa."));
    return *IniSettings;
}

// The page that holds a field: "Canais", "Captura", "Dados da Clínica" or "Segurança".
int PageOf(F field)
{
    // Every field not named here is on page 1: the maximum captures, NC mean, NC deviation and
    // tolerance. Integration fields go through the other ShowProblemField overload.
    if (field == F::MainCamChannel || field == F::AuxCamChannel)
        return 0;
    if (field == F::ClinicName || field == F::ClinicAddress || field == F::ClinicPhone)
        return 2;
    if (field == F::IdleMinutes)
        return 4;
    return 1;
}

// One row of a page: the label, the field and its hint.
QLineEdit* AddRow(QGridLayout* grid, int line, const TFieldLook& look)
{
    // The buddy links the label to its field; the caller stores the returned edit in its array.
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(look.objectName));
    auto* label = new QLabel(QString::fromUtf8(look.label));
    label->setBuddy(edit);
    grid->addWidget(label, line, 0, Qt::AlignRight);
    grid->addWidget(edit, line, 1);
    if (look.hint)
        grid->addWidget(new QLabel(QString::fromUtf8(look.hint)), line, 2);
    return edit;
}

QLabel* Heading(const QString& text)
{
    QLabel* label = SectionHeading(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The button at index page shows the page added at the same index below, so both orders must
// agree.
TfrmCfgCamCap::TfrmCfgCamCap(TShell& shell, QWidget* parent) : QWidget(parent), FShell(shell)
{
    setObjectName(QStringLiteral("frmCfgCamCap"));
    setWindowTitle(QStringLiteral("Configuração"));
    ApplyWindowLook(this);

    auto* pageButtons = new QHBoxLayout;
    const char* pageNames[kPageCount] = {"spbChannels", "spbCapture", "spbClinicData", "spbIntegration", "spbSecurity"};
    const QString pageCaptions[kPageCount] = {QStringLiteral("Canais"), QStringLiteral("Captura"),
                                              QStringLiteral("Dados da Clínica"), QStringLiteral("Integração"),
                                              QStringLiteral("Segurança")};
    for (int page = 0; page < kPageCount; ++page) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromLatin1(pageNames[page]));
        button->setText(pageCaptions[page]);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        connect(button, &QToolButton::clicked, this, Guarded([this, page] { ShowPage(page); }));
        FPageButtons[page] = button;
        pageButtons->addWidget(button);
    }
    pageButtons->addStretch();

    pgConfig = new QStackedWidget;
    pgConfig->setObjectName(QStringLiteral("pgConfig"));
    // The pages between them hold each of the ten fields of kFields once, which the connection
    // loop below relies on, since it reads every FFields entry.
    pgConfig->addWidget(BuildPage(QStringLiteral("Configuração de canais"),
                                  {{F::MainCamChannel, QString()}, {F::AuxCamChannel, QString()}}));
    pgConfig->addWidget(BuildPage(
        QStringLiteral("Configurações de captura"),
        {{F::MaxCaptures, QString()}, {F::NCAverage, QString()}, {F::NCStdDev, QString()}, {F::Tolerance, QString()}},
        QStringLiteral("Configs. captura automática"), 1));
    pgConfig->addWidget(
        BuildPage(QStringLiteral("Dados da Clínica"),
                  {{F::ClinicName, QString()}, {F::ClinicAddress, QString()}, {F::ClinicPhone, QString()}}));
    pgConfig->addWidget(BuildIntegrationPage());
    pgConfig->addWidget(BuildPage(QStringLiteral("Segurança"), {{F::IdleMinutes, QString()}}));

    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnApply = new QPushButton(QStringLiteral("Aplicar"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    // Enabled only by ValuesChange when a typed value differs from the stored one.
    btnApply->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancelar"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pageButtons);
    layout->addWidget(pgConfig, 1);
    layout->addLayout(buttons);

    // Connected after all the pages exist, because the arrays are filled only as the pages are
    // built.
    for (int i = 0; i < kConfigurationFieldCount; ++i) {
        const F field = static_cast<F>(i);
        connect(FFields[i], &QLineEdit::textChanged, this, Guarded([this, field] { FieldChange(field); }));
    }
    for (QLineEdit* edit : FIntegrationFields)
        connect(edit, &QLineEdit::textChanged, this, Guarded([this] { ValuesChange(); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnApply, &QPushButton::clicked, this, Guarded([this] { btnApplyClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
    ShowPage(0);
}

TfrmCfgCamCap::~TfrmCfgCamCap() = default;

// When subHeadingBefore equals a row index, the sub-heading takes a whole grid line across the
// three columns before that row, and every later row moves down one line.
QWidget* TfrmCfgCamCap::BuildPage(const QString& heading, const QList<QPair<TConfigurationField, QString>>& rows,
                                  const QString& subHeading, int subHeadingBefore)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(heading));
    auto* grid = new QGridLayout;
    int line = 0;
    for (int row = 0; row < rows.size(); ++row) {
        if (row == subHeadingBefore)
            grid->addWidget(Heading(subHeading), line++, 0, 1, 3);
        FFields[Index(rows[row].first)] = AddRow(grid, line, kFields[Index(rows[row].first)]);
        ++line;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

QWidget* TfrmCfgCamCap::BuildIntegrationPage()
{
    using I = TIntegrationField;
    // One box per node: its fields, then "Testar" with the answer beside it.
    const auto box = [this](const char* name, const QString& title, std::initializer_list<I> fields,
                            const char* buttonName, QPushButton*& button, const char* answerName, QLabel*& answer) {
        auto* group = new QGroupBox(title);
        group->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout;
        int line = 0;
        for (I field : fields) {
            FIntegrationFields[static_cast<int>(field)] =
                AddRow(grid, line++, kIntegrationFields[static_cast<int>(field)]);
        }
        grid->setColumnStretch(1, 1);
        button = new QPushButton(QStringLiteral("Testar"));
        button->setObjectName(QString::fromLatin1(buttonName));
        answer = new QLabel;
        answer->setObjectName(QString::fromLatin1(answerName));
        answer->setWordWrap(true);
        answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* test = new QHBoxLayout;
        test->addWidget(button, 0, Qt::AlignTop);
        test->addWidget(answer, 1);
        auto* layout = new QVBoxLayout(group);
        layout->addLayout(grid);
        layout->addLayout(test);
        return group;
    };
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(QStringLiteral("Integração com o hospital")));
    layout->addWidget(box("grpPacs", QStringLiteral("Arquivo PACS"),
                          {I::PacsHost, I::PacsPort, I::PacsCalledAE, I::PacsCallingAE, I::PacsTimeout, I::PacsUidRoot},
                          "btnTestPacs", btnTestPacs, "lblPacsTest", lblPacsTest));
    layout->addWidget(box("grpWorklist", QStringLiteral("Lista de trabalho"),
                          {I::WorklistHost, I::WorklistPort, I::WorklistCalledAE, I::WorklistCallingAE,
                           I::WorklistTimeout, I::WorklistModality, I::WorklistStationAE},
                          "btnTestWorklist", btnTestWorklist, "lblWorklistTest", lblWorklistTest));
    layout->addStretch();
    // The values as typed, saved or not: the administrator tests before saving.
    connect(btnTestPacs, &QPushButton::clicked, this, Guarded([this] {
                RunTest(btnTestPacs, lblPacsTest, [typed = TypedIntegration()] { return TestPacs(typed); });
            }));
    connect(btnTestWorklist, &QPushButton::clicked, this, Guarded([this] {
                RunTest(btnTestWorklist, lblWorklistTest, [typed = TypedIntegration()] { return TestWorklist(typed); });
            }));
    return page;
}

// FTestsRunning counts tests in flight so that both buttons can run at once. PACS starts (0→1,
// busy cursor), worklist starts (1→2), PACS ends (2→1, cursor kept), worklist ends (1→0, cursor
// restored). The outcome is shared because the worker writes it and the finished handler reads it.
void TfrmCfgCamCap::RunTest(QPushButton* button, QLabel* answer, std::function<TIntegrationTestOutcome()> test)
{
    // The test runs on a thread of its own and its answer comes back through the event loop. A node that does not
    // answer keeps it waiting up to kIntegrationTestTimeout seconds for each step (connection, association,
    // answer): blocking the window that long under a wait cursor would leave it undrawn and unmovable, so it
    // stays usable instead, with the busy cursor over it and the button disabled until the answer comes. A dialog
    // closed meanwhile simply drops the answer.
    button->setEnabled(false);
    answer->setStyleSheet(QString());
    answer->setText(QStringLiteral("Testando…"));
    if (FTestsRunning++ == 0)
        setCursor(Qt::BusyCursor);
    auto outcome = std::make_shared<TIntegrationTestOutcome>();
    QThread* worker = QThread::create([outcome, test = std::move(test)] { *outcome = test(); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, button, answer, outcome] {
        answer->setText(outcome->Message);
        answer->setStyleSheet(outcome->Ok ? QStringLiteral("color: #1b5e20;") : QStringLiteral("color: #b71c1c;"));
        button->setEnabled(true);
        if (--FTestsRunning == 0)
            unsetCursor();
    });
    worker->start();
}

// Null when no window has been shown or the last one was closed; the QPointer also turns null when
// the window is deleted.
TfrmCfgCamCap* TfrmCfgCamCap::OpenDialog() { return gOpenDialog.data(); }

void TfrmCfgCamCap::BringForward() { BringWindowForward(this); }

// Checking the button matters when the page is chosen in code; the exclusive group then unchecks
// the others.
void TfrmCfgCamCap::ShowPage(int page)
{
    pgConfig->setCurrentIndex(page);
    FPageButtons[page]->setChecked(true);
}

TConfigurationTexts TfrmCfgCamCap::Typed() const
{
    TConfigurationTexts texts;
    for (int i = 0; i < kConfigurationFieldCount; ++i)
        texts.Fields[i] = FFields[i]->text();
    return texts;
}

TIntegrationTexts TfrmCfgCamCap::TypedIntegration() const
{
    TIntegrationTexts texts;
    for (int i = 0; i < kIntegrationFieldCount; ++i)
        texts.Fields[i] = FIntegrationFields[i]->text();
    return texts;
}

// Both stored copies are read first, and Settings throws before any field changes if the settings
// are not loaded.
void TfrmCfgCamCap::ShowValues()
{
    FStored = StoredConfiguration(Settings());
    FStoredIntegration = StoredIntegration(Settings());
    // The change handlers wait until all the fields hold the stored values.
    FFilling = true;
    for (int i = 0; i < kConfigurationFieldCount; ++i)
        FFields[i]->setText(FStored.Fields[i]);
    for (int i = 0; i < kIntegrationFieldCount; ++i)
        FIntegrationFields[i]->setText(FStoredIntegration.Fields[i]);
    FFilling = false;
}

// The qualified call reaches the free HasChanges, not this member of the same name.
bool TfrmCfgCamCap::HasChanges() const
{
    return ::HasChanges(Typed(), FStored) || HasIntegrationChanges(TypedIntegration(), FStoredIntegration);
}

bool TfrmCfgCamCap::SaveValues()
{
    const TConfigurationTexts typed = Typed();
    const TIntegrationTexts integration = TypedIntegration();
    const auto refuse = [this](const QString& message) {
        Dialogs().Warning(QStringLiteral("AVISO"), message);
        return false;
    };
    // Every page is checked before the first value is written, so a wrong one leaves the whole file as it was.
    if (const std::optional<TConfigurationProblem> problem = CheckConfiguration(typed)) {
        ShowProblemField(problem->Field);
        return refuse(problem->Message);
    }
    if (const std::optional<TIntegrationProblem> problem = CheckIntegration(integration)) {
        ShowProblemField(problem->Field);
        return refuse(problem->Message);
    }
    // Writing starts only after both checks pass; a refused write leaves the typed texts in place
    // for another try.
    if (const std::optional<TConfigurationProblem> problem = SaveConfiguration(Settings(), typed))
        return refuse(problem->Message);
    if (const std::optional<TIntegrationProblem> problem = SaveIntegration(Settings(), integration))
        return refuse(problem->Message);
    // The fields then show what the file holds ("112.5" becomes "112.50"), so the text comparison does not
    // find a change that was already saved.
    ShowValues();
    emit ValuesSaved();
    return true;
}

// Switches to the field's page before the focus moves, so the selected text is visible.
void TfrmCfgCamCap::ShowProblemField(TConfigurationField field)
{
    ShowPage(PageOf(field));
    QLineEdit* edit = FFields[Index(field)];
    edit->setFocus();
    edit->selectAll();
}

void TfrmCfgCamCap::ShowProblemField(TIntegrationField field)
{
    ShowPage(kIntegrationPage);
    QLineEdit* edit = FIntegrationFields[static_cast<int>(field)];
    edit->setFocus();
    edit->selectAll();
}

// The window registers itself as open only on its first show.
void TfrmCfgCamCap::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        gOpenDialog = this;
        Guarded([this] { FormShow(); })();
    }
}

void TfrmCfgCamCap::FormShow()
{
    ShowPage(0);
    ShowValues();
    btnApply->setEnabled(false);
    btnOK->setEnabled(true);
}

// FClosed makes the clearing and EnableMainMenu run once; gOpenDialog is cleared only if it still
// points at this window.
void TfrmCfgCamCap::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!FClosed) {
        FClosed = true;
        if (gOpenDialog == this)
            gOpenDialog = nullptr;
        FShell.EnableMainMenu();
    }
}

// A maximum-captures text that is not a whole number, such as "1a", leaves both buttons as they
// were; the check in SaveValues still refuses it.
void TfrmCfgCamCap::FieldChange(TConfigurationField field)
{
    if (FFilling)
        return;
    if (field == F::MaxCaptures && !IsWholeNumber(FFields[Index(field)]->text()))
        return;
    ValuesChange();
}

// "Aplicar" and OK are never enabled together: a change enables "Aplicar" and disables OK, and no
// change does the reverse.
void TfrmCfgCamCap::ValuesChange()
{
    if (FFilling)
        return;
    const bool changed = HasChanges();
    btnApply->setEnabled(changed);
    btnOK->setEnabled(!changed);
}

// Confirming writes the values; declining puts the stored values back. False only when the write
// was refused.
bool TfrmCfgCamCap::btnApplyClick()
{
    if (Dialogs().Question(QStringLiteral("Aviso"),
                           QStringLiteral("Modificações nos valores de configuração foram detectadas!\r"
                                          "Deseja realmente aplicá-las?"))) {
        if (!SaveValues())
            return false; // the typed values stay, and so does "Aplicar"
    } else {
        ShowValues();
    }
    btnApply->setEnabled(false);
    btnOK->setEnabled(true);
    return true;
}

// Reachable only when ValuesChange found no change, since OK is disabled while one exists.
void TfrmCfgCamCap::btnOKClick() { close(); }

// With changes the user will not discard, the decision goes through the "Aplicar" question, and a
// refused write keeps the window open. Discarded changes are simply left unwritten.
void TfrmCfgCamCap::btnCancelClick()
{
    if (HasChanges() && !Dialogs().Question(QStringLiteral("Aviso"),
                                            QStringLiteral("Existem mudanças não salvas. Deseja descartá-las?"))) {
        if (!btnApplyClick())
            return;
    }
    close();
}
