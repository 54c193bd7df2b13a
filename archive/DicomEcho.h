// Asks a DICOM node whether it answers at all (a C-ECHO, the verification service, on an association of its own)
// and, when it does not, says why in a few plain words the operator can act on.
#pragma once

#include <QString>

namespace DicomEcho {

enum class TResult { Answered, Unreachable, TimedOut, Refused, Failed };

struct TOutcome {
    TResult Result = TResult::Failed;
    // Empty when answered; otherwise a few words of why not, to follow a colon: "conexão recusada",
    // "endereço não encontrado", "nenhuma resposta em 5 s", "o título AE ... não foi aceito", ...
    QString Reason;
    bool Answered() const { return Result == TResult::Answered; }
};

// Connects to host:port (a plain TCP connection first, which tells a refused port from an unknown host or a
// silent one), then negotiates the verification service callingAE -> calledAE and sends one C-ECHO; every wait
// bounded by timeout seconds. Blocks until done; safe to run on a worker thread. Nothing is written to any log.
TOutcome Echo(const QString& callingAE, const QString& host, int port, const QString& calledAE, int timeout);

} // namespace DicomEcho
