#include "UfrmCfgCamCap.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "PolycyteError.h"
#include "Shell.h"
#include "UBIniSettings.h"
#include "WindowLook.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using F = TConfigurationField;

// The dialog shown and not yet closed: the "open" flag the main window reads.
QPointer<TfrmCfgCamCap> gOpenDialog;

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
};

int Index(F field) { return static_cast<int>(field); }

// The settings the dialog shows and writes; without them (start-up could not load the file) it says so.
TBIniSettings& Settings()
{
    if (!IniSettings)
        throw EPolycyteError(QStringLiteral("As configurações não foram carregadas: o arquivo de configuração não "
                                            "pôde ser lido na abertura do programa."));
    return *IniSettings;
}

// The page that holds a field: "Canais", "Captura" or "Dados da Clínica".
int PageOf(F field)
{
    if (field == F::MainCamChannel || field == F::AuxCamChannel)
        return 0;
    if (field == F::ClinicName || field == F::ClinicAddress || field == F::ClinicPhone)
        return 2;
    return 1;
}

QLabel* Heading(const QString& text)
{
    QLabel* label = SectionHeading(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TfrmCfgCamCap::TfrmCfgCamCap(TShell& shell, QWidget* parent) : QWidget(parent), FShell(shell)
{
    setObjectName(QStringLiteral("frmCfgCamCap"));
    setWindowTitle(QStringLiteral("Configuração"));
    ApplyWindowLook(this);

    auto* pageButtons = new QHBoxLayout;
    const char* pageNames[] = {"spbChannels", "spbCapture", "spbClinicData"};
    const QString pageCaptions[] = {QStringLiteral("Canais"), QStringLiteral("Captura"),
                                    QStringLiteral("Dados da Clínica")};
    for (int page = 0; page < 3; ++page) {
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
    pgConfig->addWidget(BuildPage(QStringLiteral("Configuração de canais"),
                                  {{F::MainCamChannel, QString()}, {F::AuxCamChannel, QString()}}));
    pgConfig->addWidget(BuildPage(
        QStringLiteral("Configurações de captura"),
        {{F::MaxCaptures, QString()}, {F::NCAverage, QString()}, {F::NCStdDev, QString()}, {F::Tolerance, QString()}},
        QStringLiteral("Configs. captura automática"), 1));
    pgConfig->addWidget(
        BuildPage(QStringLiteral("Dados da Clínica"),
                  {{F::ClinicName, QString()}, {F::ClinicAddress, QString()}, {F::ClinicPhone, QString()}}));

    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnApply = new QPushButton(QStringLiteral("Aplicar"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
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

    for (int i = 0; i < kConfigurationFieldCount; ++i) {
        const F field = static_cast<F>(i);
        connect(FFields[i], &QLineEdit::textChanged, this, Guarded([this, field] { FieldChange(field); }));
    }
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnApply, &QPushButton::clicked, this, Guarded([this] { btnApplyClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
    ShowPage(0);
}

TfrmCfgCamCap::~TfrmCfgCamCap() = default;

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
        const TFieldLook& look = kFields[Index(rows[row].first)];
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(look.objectName));
        auto* label = new QLabel(QString::fromUtf8(look.label));
        label->setBuddy(edit);
        grid->addWidget(label, line, 0, Qt::AlignRight);
        grid->addWidget(edit, line, 1);
        if (look.hint)
            grid->addWidget(new QLabel(QString::fromUtf8(look.hint)), line, 2);
        FFields[Index(rows[row].first)] = edit;
        ++line;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

TfrmCfgCamCap* TfrmCfgCamCap::OpenDialog() { return gOpenDialog.data(); }

void TfrmCfgCamCap::BringForward() { BringWindowForward(this); }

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

void TfrmCfgCamCap::ShowValues()
{
    FStored = StoredConfiguration(Settings());
    // The change handlers wait until all nine fields hold the stored values.
    FFilling = true;
    for (int i = 0; i < kConfigurationFieldCount; ++i)
        FFields[i]->setText(FStored.Fields[i]);
    FFilling = false;
}

bool TfrmCfgCamCap::HasChanges() const { return ::HasChanges(Typed(), FStored); }

bool TfrmCfgCamCap::SaveValues()
{
    if (const std::optional<TConfigurationProblem> problem = SaveConfiguration(Settings(), Typed())) {
        Dialogs().Warning(QStringLiteral("AVISO"), problem->Message);
        ShowProblemField(problem->Field);
        return false;
    }
    // The fields then show what the file holds ("112.5" becomes "112.50"), so the text comparison does not
    // find a change that was already saved.
    ShowValues();
    return true;
}

void TfrmCfgCamCap::ShowProblemField(TConfigurationField field)
{
    ShowPage(PageOf(field));
    QLineEdit* edit = FFields[Index(field)];
    edit->setFocus();
    edit->selectAll();
}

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

void TfrmCfgCamCap::FieldChange(TConfigurationField field)
{
    if (FFilling)
        return;
    if (field == F::MaxCaptures && !IsWholeNumber(FFields[Index(field)]->text()))
        return;
    const bool changed = HasChanges();
    btnApply->setEnabled(changed);
    btnOK->setEnabled(!changed);
}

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

void TfrmCfgCamCap::btnOKClick() { close(); }

void TfrmCfgCamCap::btnCancelClick()
{
    if (HasChanges() && !Dialogs().Question(QStringLiteral("Aviso"),
                                            QStringLiteral("Existem mudanças não salvas. Deseja descartá-las?"))) {
        if (!btnApplyClick())
            return;
    }
    close();
}
