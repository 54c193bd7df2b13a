// The steps that bring a database of an older form (the first one: CPF required and unique; before the
// follow-up: no baseline table) to the current form.
#pragma once

class TDataModule1;

namespace SchemaUpgrade {

// Drops the unique constraint INTEG_6 on PACIENTE.PAC_CPF when it exists and lets the column be empty when
// it is still required, in the module's transaction; commits nothing. Doing it again changes nothing.
// Throws EDatabaseError when the engine refuses.
void MakeCpfOptional(TDataModule1& module);

// Creates the follow-up's baseline table EVOLUCAO_REFERENCIA when it does not exist, in the module's
// transaction; commits nothing. Doing it again changes nothing. Throws EDatabaseError when the engine refuses.
void AddFollowUpBaselines(TDataModule1& module);

// The version stamp of the current form.
inline constexpr const char* kCurrentVersion = "1.2.0.0";

} // namespace SchemaUpgrade
