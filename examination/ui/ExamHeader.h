// The header of the examination window: patient, age, doctor, eye and fixation, the date of a stored
// examination, "Voltar para seleção de pacientes", and the maintenance buttons kept outside the visible area.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TExamHeader : public QWidget {
    Q_OBJECT
public:
    explicit TExamHeader(QWidget* parent = nullptr);

    QLabel* lblPatientName;
    // The birth date of the patient's record, read-only: it is changed in the patient register.
    QLineEdit* edtDateOfBirth;
    QLabel* lblAge;
    QLabel* lblDoctorName;
    QLabel* lblDoctorCRM;
    QLabel* Lbl_Eye;
    QLabel* Lbl_Fix;
    QWidget* pnlDate;
    QLabel* lblDate;
    QToolButton* SpbSair;
    // Read-only fields outside the visible area: the age as the patient list gives it, and the sex.
    QLineEdit* edtAge;
    QLineEdit* edtSex;
    // Maintenance buttons outside the visible area.
    QPushButton* btn_Exm_2;
    QPushButton* btn_Exm_3;
    QPushButton* btn_Exm_4;
    QPushButton* btn_doc_1;
    QPushButton* btn_doc_2;
    QPushButton* btn_Exm_Ponteiro;
};
