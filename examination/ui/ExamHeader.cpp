/*
 * Builds the examination header on a two-row grid: labelled patient, birth date, age, doctor, CRM,
 * eye and fixation fields, a date panel that starts hidden, and the leave button spanning both
 * rows. Every child the class keeps gets an object name equal to its member name, so it can be
 * looked up by name. The maintenance fields and buttons are created as children but never added to
 * the layout; they are placed at negative coordinates, outside the visible area.
 */
#include "ExamHeader.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Sets the Qt object name and hands the same widget back, so creating, naming and storing a child
// fit in one statement.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TExamHeader::TExamHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlHeader"));
    lblPatientName = Named(new QLabel(this), "lblPatientName");
    edtDateOfBirth = Named(new QLineEdit(this), "edtDateOfBirth");
    // Keeps the birth date column narrow so spare width goes to column 1, the only stretching
    // column.
    edtDateOfBirth->setMaximumWidth(110);
    lblAge = Named(new QLabel(QStringLiteral("Idade :"), this), "lblAge");
    lblDoctorName = Named(new QLabel(this), "lblDoctorName");
    lblDoctorCRM = Named(new QLabel(this), "lblDoctorCRM");
    Lbl_Eye = Named(new QLabel(QStringLiteral("Olho : OD"), this), "Lbl_Eye");
    Lbl_Fix = Named(new QLabel(QStringLiteral("Fixação : 0h"), this), "Lbl_Fix");
    pnlDate = Named(new QWidget(this), "pnlDate");
    lblDate = Named(new QLabel(pnlDate), "lblDate");
    // Hidden until a stored examination's date is to be shown; lblDate lives inside the panel, so
    // showing the panel shows the date.
    pnlDate->setVisible(false);
    SpbSair = Named(new QToolButton(this), "SpbSair");
    SpbSair->setText(QStringLiteral("Voltar para\nseleção de pacientes"));
    SpbSair->setToolTip(QStringLiteral("Sair da tela de exame"));
    // Leaving is a click, never where Tab lands after the birth date.
    SpbSair->setFocusPolicy(Qt::NoFocus);

    // The larger font is the eye label's own font, two points bigger and bold, applied to the
    // patient name, eye and fixation labels.
    QFont large = Lbl_Eye->font();
    large.setPointSize(large.pointSize() + 2);
    large.setBold(true);
    for (QLabel* label : {lblPatientName, Lbl_Eye, Lbl_Fix})
        label->setFont(large);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Paciente :"), this), 0, 0);
    layout->addWidget(lblPatientName, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Nascimento :"), this), 0, 2);
    layout->addWidget(edtDateOfBirth, 0, 3);
    layout->addWidget(lblAge, 0, 4);
    layout->addWidget(Lbl_Eye, 0, 5);
    layout->addWidget(new QLabel(QStringLiteral("Médico :"), this), 1, 0);
    layout->addWidget(lblDoctorName, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("CRM :"), this), 1, 2);
    layout->addWidget(lblDoctorCRM, 1, 3);
    layout->addWidget(pnlDate, 1, 4);
    layout->addWidget(Lbl_Fix, 1, 5);
    // Column 6, both rows: the leave button stands to the right of the two rows of fields.
    layout->addWidget(SpbSair, 0, 6, 2, 1);
    // Only column 1 (patient and doctor names) takes extra width when the header widens.
    layout->setColumnStretch(1, 1);
    // A margin-free layout of its own makes lblDate fill pnlDate.
    auto* dateLayout = new QGridLayout(pnlDate);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(lblDate);

    // Kept out of the layout and out of sight: they are there for the maintenance staff and for the record.
    edtAge = Named(new QLineEdit(this), "edtAge");
    edtSex = Named(new QLineEdit(this), "edtSex");
    btn_Exm_2 = Named(new QPushButton(QStringLiteral("Versão"), this), "btn_Exm_2");
    btn_Exm_3 = Named(new QPushButton(QStringLiteral("Hardware"), this), "btn_Exm_3");
    btn_Exm_4 = Named(new QPushButton(QStringLiteral("Banco"), this), "btn_Exm_4");
    btn_doc_1 = Named(new QPushButton(this), "btn_doc_1");
    btn_doc_2 = Named(new QPushButton(this), "btn_doc_2");
    btn_Exm_Ponteiro = Named(new QPushButton(this), "btn_Exm_Ponteiro");
    // Each hidden widget goes at y = -1000, the x stepping 70 px left per widget: -1000, -1070, …
    // -1490 for the eighth, each 60 px wide, so none overlaps another.
    int x = -1000;
    for (QWidget* hidden : std::initializer_list<QWidget*>{edtAge, edtSex, btn_Exm_2, btn_Exm_3, btn_Exm_4, btn_doc_1,
                                                           btn_doc_2, btn_Exm_Ponteiro}) {
        hidden->setGeometry(x, -1000, 60, 20);
        x -= 70;
    }
    // Both fields only display values; they are not typed into.
    edtAge->setReadOnly(true);
    edtSex->setReadOnly(true);
}
