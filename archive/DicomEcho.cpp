/*
 * Finds out whether a DICOM node answers, in stages. Echo first checks that the library is ready,
 * then tries a plain TCP connection through NotConnected, then prepares a DcmSCU for the
 * verification class, negotiates an association and sends one C-ECHO. Each stage that fails
 * becomes a TOutcome with a result kind and a short Portuguese reason. Only a completed echo gives
 * Answered with an empty reason.
 */
#include "DicomEcho.h"

#include "DcmtkSetup.h"

#include <QTcpSocket>
#include <optional>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/dimse.h>
#include <dcmtk/dcmnet/scu.h>

namespace DicomEcho {

namespace {

TOutcome Outcome(TResult result, const QString& reason) { return {result, reason}; }

QString Silent(int timeout) { return QStringLiteral("nenhuma resposta em %1 s").arg(timeout); }

// The library reports a silent peer either as a read timeout at the network layer or as no data at
// the message layer, and both count as timed out.
bool TimedOut(const OFCondition& condition)
{
    return condition == DUL_READTIMEOUT || condition == DIMSE_NODATAAVAILABLE;
}

// The DICOM library names a refused port, an unknown host and a silent one in the system's words (and
// language); a plain connection first tells them apart reliably.
std::optional<TOutcome> NotConnected(const QString& host, int port, int timeout)
{
    // waitForConnected takes milliseconds, hence timeout * 1000. A connection that succeeds is
    // aborted at once, because it only proves that the port listens; the library then opens its
    // own.
    QTcpSocket socket;
    socket.connectToHost(host.trimmed(), static_cast<quint16>(port));
    if (socket.waitForConnected(timeout * 1000)) {
        socket.abort();
        return std::nullopt;
    }
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return Outcome(TResult::Unreachable, QStringLiteral("conexão recusada"));
    case QAbstractSocket::HostNotFoundError:
        return Outcome(TResult::Unreachable, QStringLiteral("endereço não encontrado"));
    case QAbstractSocket::SocketTimeoutError:
        return Outcome(TResult::TimedOut, Silent(timeout));
    case QAbstractSocket::NetworkError:
        return Outcome(TResult::Unreachable, QStringLiteral("a rede não alcança o endereço"));
    // Any other socket error keeps Qt's own text as the reason.
    default:
        return Outcome(TResult::Unreachable, socket.errorString());
    }
}

} // namespace

TOutcome Echo(const QString& callingAE, const QString& host, int port, const QString& calledAE, int timeout)
{
    QString why;
    if (!DcmtkSetup::Ready(why))
        return Outcome(TResult::Failed, why);
    if (std::optional<TOutcome> failed = NotConnected(host, port, timeout))
        return *failed;

    DcmSCU scu;
    if (const QString problem =
            DcmtkSetup::Prepare(scu, callingAE, host, port, calledAE, timeout, UID_VerificationSOPClass);
        !problem.isEmpty())
        return Outcome(TResult::Failed, problem);
    const OFCondition negotiated = scu.negotiateAssociation();
    // The checks go from the most specific to the most general. A rejection points to the AE
    // titles, no accepted presentation context points to the service, a timeout means silence, and
    // any other bad condition means the port does not speak DICOM.
    if (negotiated == DUL_ASSOCIATIONREJECTED)
        return Outcome(TResult::Refused, QStringLiteral("a conexão foi recusada; confira os títulos AE (este posto: "
                                                        "%1; servidor: %2)")
                                             .arg(callingAE, calledAE));
    if (negotiated == NET_EC_NoAcceptablePresentationContexts)
        return Outcome(TResult::Refused, QStringLiteral("o servidor não aceita a verificação (C-ECHO)"));
    if (TimedOut(negotiated))
        return Outcome(TResult::TimedOut, Silent(timeout));
    if (negotiated.bad())
        return Outcome(TResult::Failed, QStringLiteral("a resposta não é DICOM (%1); confira o endereço e a porta")
                                            .arg(QString::fromUtf8(negotiated.text())));

    const OFCondition echoed = scu.sendECHORequest(0);
    if (echoed.bad()) {
        const bool late = TimedOut(echoed);
        // A node that stopped answering would be waited on once more for the end of an abort it never reads.
        if (late)
            scu.closeAssociation(DCMSCU_PEER_ABORTED_ASSOCIATION);
        else
            scu.abortAssociation();
        return late ? Outcome(TResult::TimedOut, Silent(timeout))
                    : Outcome(TResult::Failed,
                              QStringLiteral("o C-ECHO falhou (%1)").arg(QString::fromUtf8(echoed.text())));
    }
    // After a successful answer the association is released normally, not aborted.
    scu.releaseAssociation();
    return Outcome(TResult::Answered, QString());
}

} // namespace DicomEcho
