// The loader of stored examinations: one EXAME row, its doctor and its patient's record number and birth date,
// read into the TExame record the examination window reviews.
#pragma once

#include "Records.h"

#include <cstdint>

class TDataModule1;

class TDExamination {
public:
    explicit TDExamination(TDataModule1& dataModule);

    // Fills exam with the stored examination of that id: doctor, patient, date and time, eye and fixation, the
    // figures with their side counts and area bins, the two picture paths and the texts, and the patient's age
    // on the examination date (0 when the patient has no birth date). Empty columns read as 0 or empty text.
    // Returns false, leaving exam as it was, when there is no such examination. Throws EPolycyteError naming
    // the column when a stored count text cannot be read; statement errors reach the caller.
    bool LoadExamination(std::int32_t id, TExame& exam);

    // The message for an examination id that is not stored.
    static QString NotFoundText(std::int32_t id);

private:
    TDataModule1& FModule;
};
