/*
 * Shows a fixed-size modal box with the program, database and instrument firmware versions. The
 * constructor lays out the box with placeholder version texts. On the first show the box centres
 * itself, and FormShow replaces each row; each row has its own try, so one failure marks only that
 * row with "Erro!". The instrument link comes from FLinkMaker, and done gives the shell its main
 * menu back once.
 */
#include "UfrmAbout.h"

#include "AboutVersions.h"
#include "ErrorReport.h"
#include "ProgramIcon.h"
#include "Shell.h"
#include "UBCom.h"
#include "UBIniSettings.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel* Named(const char* name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TfrmAbout::TfrmAbout(TShell& shell, TDataModule1& dataModule, QWidget* parent, TLinkMaker linkMaker)
    : QDialog(parent), FShell(shell), FDataModule(dataModule), FLinkMaker(std::move(linkMaker))
{
    // Without a maker handed in, each FormShow opens a new TSerial.
    if (!FLinkMaker)
        FLinkMaker = [] { return std::make_unique<TSerial>(); };
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Sobre"));
    setFixedSize(309, 254);
    setModal(true);

    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(ProgramIcon().pixmap(64, 64));
    logo->setAlignment(Qt::AlignCenter);
    QLabel* company = Named("lblCompany", QStringLiteral("Polycyte"));
    company->setAlignment(Qt::AlignCenter);
    QFont bold = company->font();
    bold.setBold(true);
    company->setFont(bold);
    QLabel* address = Named("lblAddress", QStringLiteral("Projeto Polycyte"));
    address->setAlignment(Qt::AlignCenter);

    auto* versions = new QFrame;
    versions->setObjectName(QStringLiteral("bvlVersions"));
    versions->setFrameShape(QFrame::Panel);
    versions->setFrameShadow(QFrame::Sunken);
    auto* rows = new QGridLayout(versions);
    // Placeholder texts until FormShow replaces them.
    lbl_Abt_Soft_Value = Named("lbl_Abt_Soft_Value", QStringLiteral("Versão: 4.1.0.0"));
    Lbl_Abt_DB_Value = Named("Lbl_Abt_DB_Value", QStringLiteral("Versão: 0.0.0.0"));
    Lbl_Abt_Hard_Value = Named("Lbl_Abt_Hard_Value", QStringLiteral("Versão: 0.0.0.0"));
    rows->addWidget(new QLabel(QStringLiteral("Software")), 0, 0);
    rows->addWidget(lbl_Abt_Soft_Value, 0, 1);
    rows->addWidget(new QLabel(QStringLiteral("DataBase")), 1, 0);
    rows->addWidget(Lbl_Abt_DB_Value, 1, 1);
    rows->addWidget(new QLabel(QStringLiteral("Hardware")), 2, 0);
    rows->addWidget(Lbl_Abt_Hard_Value, 2, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logo);
    layout->addWidget(company);
    layout->addWidget(address);
    layout->addWidget(versions);
    layout->addWidget(ok, 0, Qt::AlignCenter);
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    // screen may be null, and then the box stays where it was put. Otherwise it centres on the
    // available area: 1920×1040 has centre (959, 519), a 309×254 box has centre (154, 126), so the
    // box moves to (805, 393).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    Guarded([this] { FormShow(); })();
}

void TfrmAbout::FormShow()
{
    lbl_Abt_Soft_Value->setText(QStringLiteral("Versão: ") + GetFileVersionText());

    // A database error is reported, and the row says so: the design text would pass for a real version.
    try {
        Lbl_Abt_DB_Value->setText(DatabaseVersionRow(FDataModule));
    } catch (const std::exception& error) {
        Lbl_Abt_DB_Value->setText(QStringLiteral("Erro!"));
        ReportUnhandledError(error);
    }

    // The link lives for this step only and goes without a stop command.
    try {
        const std::unique_ptr<TSerial> link = FLinkMaker();
        // With no settings loaded, a fixed name is passed instead of the settings file's name.
        const QString settingsFile = IniSettings ? IniSettings->FileName() : QStringLiteral("Polycyte");
        Lbl_Abt_Hard_Value->setText(AskInstrumentVersion(*link, settingsFile));
    } catch (const std::exception& error) {
        Lbl_Abt_Hard_Value->setText(QStringLiteral("Erro!"));
        ReportUnhandledError(error);
    }
}

// FClosed makes EnableMainMenu run once, however many times done is called.
void TfrmAbout::done(int result)
{
    QDialog::done(result);
    if (!FClosed) {
        FClosed = true;
        FShell.EnableMainMenu();
    }
}
