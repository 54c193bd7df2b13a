// What the new-examination launcher and the examination browser share: the doctor table behind their doctor
// selector, the columns of their patient and examination grids, and the texts of their labels and summary.
#pragma once

#include "ListGrid.h"
#include "Records.h"

#include <QList>
#include <QString>

class QComboBox;
class TDataModule1;

// The doctors of a doctor selector: entry i describes item i. It grows with the doctors, so every active
// doctor is listed however many there are.
class TDoctorTable {
public:
    // Reads the active doctors in id order on the shared doctor list and puts their names into the selector,
    // after a first item "Todos..." (id 0, no CRM) when withAll. The selector's first item becomes current.
    // Statement errors reach the caller.
    void Load(TDataModule1& dataModule, QComboBox* selector, bool withAll);
    // The entry of an item; the empty entry (id 0, no CRM) for no item.
    TDoctorList Entry(int item) const;
    int Count() const { return static_cast<int>(FEntries.size()); }

private:
    QList<TDoctorList> FEntries;
};

// The patient grid's visible columns: "Prontuário", "Paciente", "CPF" (through its mask), "Idade", "Exame(s)".
QList<TListGridModel::TColumn> PatientGridColumns();
// The examination grid's visible columns: "Data", "Hora", "Olho", "Fixação", "Lado" and the doctor's name
// under the given caption.
QList<TListGridModel::TColumn> ExaminationGridColumns(const QString& doctorCaption);
// The edit mask of a CPF in the forms (its digits are stored).
inline const QString kCpfMask = QStringLiteral("###.###.###-##;0;_");
// A CPF as the lists show it: ddd.ddd.ddd-dd, blanks for missing digits; an empty CPF stays empty.
QString CpfCellText(const QVariant& value);

// The launcher's patient count: "3 Pacientes", and "1 Paciente" or "0 Paciente".
QString LauncherPatientCountText(int count);
// The browser's patient count: "3 Paciente(s) ", or "Nenhum Paciente " (both end with a blank); while the
// count is still being made (a negative count), "Contando pacientes... ".
QString BrowserPatientCountText(int count);
// "Nenhum Exame", "1 Exame", "3 Exames".
QString ExaminationCountText(int count);
// A patient's name as the name labels show it: whole up to 35 characters, shortened by AbbreviateName beyond.
QString PatientNameCaption(const QString& name);

// The browser's summary of an examination row, seven lines each with its fixed prefix.
struct TExaminationSummary {
    QString id;
    QString doctor;
    QString patient;
    QString eye;
    QString date;
    QString diagnosis;
    QString notes;
};
QString ExaminationSummaryText(const TExaminationSummary& summary);
