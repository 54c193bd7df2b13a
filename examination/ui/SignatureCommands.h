// "Assinar laudo" and "Adendo" on a stored examination, shared by the browser and the examination window: the
// doctor's certificate and its password asked through the dialogs service, the report's PDF signed with them and
// kept in the examination's folder, the signature recorded; an addendum's text asked and added. Each outcome is
// told through the dialogs service.
#pragma once

#include <cstdint>

class TDataModule1;

namespace SignatureCommands {

// Signs the report of the stored examination as the session's user (its responsible doctor): asks for the
// certificate file (.p12 or .pfx) and its password, confirms that the examination is locked from then on, writes
// the signed PDF into the examination's folder and records the signature, then offers to save a copy. A refusal,
// a wrong password or a failure is told and nothing is kept. True when signed.
bool SignReport(TDataModule1& dataModule, std::int32_t id);

// Asks for the text of an addendum to the signed examination and adds it as the session's user. True when added.
bool AddAddendum(TDataModule1& dataModule, std::int32_t id);

} // namespace SignatureCommands
