// Brings a database of the first schema (CPF required and unique) to the current form.
#pragma once

class TDataModule1;

namespace SchemaUpgrade {

// Drops the unique constraint INTEG_6 on PACIENTE.PAC_CPF when it exists and lets the column be empty when
// it is still required, in the module's transaction; commits nothing. Doing it again changes nothing.
// Throws EDatabaseError when the engine refuses.
void MakeCpfOptional(TDataModule1& module);

} // namespace SchemaUpgrade
