// Reads a stored examination for its report: the EXAME row with its doctor, and the patient's name and birth
// date, as the review of a stored examination shows them.
#pragma once

#include "Records.h"

#include <QString>

class TDataModule1;

struct TStoredExamination {
    TExame Exam;
    QString PatientName;
    QString BirthDate; // dd/mm/yyyy, empty when the patient has none
};

// The examination of that id; throws EPolycyteError when there is none or its count texts are malformed, and
// EDatabaseError when a statement fails.
TStoredExamination ReadStoredExamination(TDataModule1& dataModule, std::int32_t id);
