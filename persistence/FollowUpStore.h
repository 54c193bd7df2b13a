// What the follow-up of a patient's endothelium reads from the database and writes to it: the patient, all of
// the patient's examinations in one statement, and the baseline examination the operator chose for each eye.
#pragma once

#include "Records.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TDataModule1;

namespace FollowUpStore {

struct TPatientHeader {
    std::int32_t ID = 0;
    QString Nome;
    std::int32_t Prontuario = 0;
    QDate Nascimento; // null when not stored
};

// The stored choice of each eye (index 0 OD, 1 OS): the examination id, or none.
using TBaselines = std::array<std::optional<std::int32_t>, 2>;

// The patient of that id; none when it is not stored. Statement errors reach the caller.
std::optional<TPatientHeader> LoadPatient(TDataModule1& module, std::int32_t patientId);

// Every stored examination of the patient with its doctor's name, in no particular order: id, date and time
// (empty texts when not stored), eye (-1 when the row holds neither 0 nor 1), density, cell count, hexagonal
// count, CV, pachymetry and frames used. Statement errors reach the caller.
std::vector<TExame> LoadExaminations(TDataModule1& module, std::int32_t patientId);

// The baseline stored for each eye of the patient. A database without the baseline table (not yet upgraded)
// has none. Statement errors reach the caller.
TBaselines LoadBaselines(TDataModule1& module, std::int32_t patientId);

// Stores examId as the baseline of the patient's eye (0 OD, 1 OS) in the module's transaction with its row of the
// audit trail ("criar" or "alterar" on EVOLUCAO_REFERENCIA, the old and new examination), appended last: the
// caller commits right after, or rolls back. The same baseline again stores and records nothing. Returns false,
// storing nothing, when that examination is not one of the patient's of that eye. Throws EDatabaseError when the
// engine refuses (a database without the baseline table among others) and EAuditNotRecorded when the trail
// cannot record it, with nothing stored either way.
bool SaveBaseline(TDataModule1& module, std::int32_t patientId, int eye, std::int32_t examId);

} // namespace FollowUpStore
