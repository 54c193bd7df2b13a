/*
 * Sends one DICOM file over an association of its own and turns each way the send can end into a
 * TOutcome with an operator message. Send goes in a fixed order: settings, DICOM dictionary,
 * loading the file and reading its SOP class, preparing the SCU for that class, negotiating, one
 * C-STORE, then release. Each failure returns at once with its own TResult. KindOf picks the
 * wording from the SOP class, so the messages speak of a report or a picture.
 */
#include "PacsSender.h"

#include "DcmtkSetup.h"

#include <QFile>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/dimse.h>
#include <dcmtk/dcmnet/scu.h>

namespace PacsSender {

namespace {

QString Archive(const TPacsSettings& pacs)
{
    // Names the archive as called AE, host and port, such as "ARCHIVE (pacs:104)".
    return QStringLiteral("%1 (%2:%3)").arg(pacs.calledAE, pacs.host).arg(pacs.port);
}

TOutcome Outcome(TResult result, const QString& message) { return {result, message}; }

// How the messages name what is sent: a report or a picture of the examination.
struct TKind {
    QString Object;   // "o relatório", "a imagem"
    QString Plural;   // what an archive that does not take the class refuses
    QString Stored;   // the sentence's start on success
    QString Archived; // "arquivado", "arquivada"
};

// Encapsulated PDF gets the report's words; any other SOP class is worded as a picture.
TKind KindOf(const OFString& sopClass)
{
    if (sopClass == UID_EncapsulatedPDFStorage)
        return {QStringLiteral("o relatório"), QStringLiteral("relatórios em PDF (Encapsulated PDF)"),
                QStringLiteral("Relatório arquivado"), QStringLiteral("arquivado")};
    return {QStringLiteral("a imagem"), QStringLiteral("imagens de fotografia oftálmica (Ophthalmic Photography)"),
            QStringLiteral("Imagem arquivada"), QStringLiteral("arquivada")};
}

} // namespace

TOutcome Send(const TPacsSettings& pacs, const QString& dicomFile)
{
    // A host of only spaces also counts as not configured.
    if (pacs.host.trimmed().isEmpty())
        return Outcome(TResult::NotConfigured, QStringLiteral("Nenhum PACS configurado: informe o endereço do arquivo "
                                                              "em [PACS] host no arquivo de configuração."));
    QString why;
    if (!DcmtkSetup::Ready(why))
        return Outcome(TResult::Failed, why);
    DcmFileFormat file;
    OFString sopClass;
    // The SOP class is required to negotiate, so a file without one is treated like an unreadable
    // file.
    if (file.loadFile(OFFilename(QFile::encodeName(dicomFile).constData())).bad() ||
        file.getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass).bad())
        return Outcome(TResult::BadFile, QStringLiteral("O arquivo %1 não é um objeto DICOM legível.").arg(dicomFile));

    const TKind kind = KindOf(sopClass);
    DcmSCU scu;
    // Prepare gets the file's SOP class, so the association proposes that class.
    if (const QString problem = DcmtkSetup::Prepare(scu, pacs.callingAE, pacs.host, pacs.port, pacs.calledAE,
                                                   pacs.timeout, sopClass.c_str());
        !problem.isEmpty())
        return Outcome(TResult::Failed, problem);

    const OFCondition negotiated = scu.negotiateAssociation();
    // The two specific conditions are tested before the general bad(); otherwise a refusal or an
    // unsupported class would be reported as unreachable.
    if (negotiated == NET_EC_NoAcceptablePresentationContexts)
        return Outcome(TResult::NotAccepted,
                       QStringLiteral("O PACS %1 não aceita %2.").arg(Archive(pacs), kind.Plural));
    if (negotiated == DUL_ASSOCIATIONREJECTED)
        return Outcome(TResult::Refused, QStringLiteral("O PACS %1 recusou a conexão. Confira os títulos AE (este "
                                                        "posto: %2) na configuração do PACS.")
                                             .arg(Archive(pacs), pacs.callingAE));
    if (negotiated.bad())
        return Outcome(TResult::Unreachable, QStringLiteral("Não foi possível conectar ao PACS %1 em %2 s: %3")
                                                 .arg(Archive(pacs))
                                                 .arg(pacs.timeout)
                                                 .arg(QString::fromUtf8(negotiated.text())));

    // Starts at a value that is neither success nor a warning, so a status that is never set
    // counts as a refusal below.
    Uint16 status = 0xFFFF;
    // Presentation context 0 lets DcmSCU pick one matching the dataset's class. The empty file
    // name sends the dataset already loaded in memory.
    const OFCondition sent = scu.sendSTORERequest(0, OFFilename(), file.getDataset(), status);
    if (sent.bad()) {
        const bool timedOut = sent == DIMSE_NODATAAVAILABLE || sent == DUL_READTIMEOUT;
        // An archive that stopped answering would be waited on once more for the end of an abort it never
        // reads: the connection is dropped instead, so the whole send honours the timeout.
        if (timedOut)
            scu.closeAssociation(DCMSCU_PEER_ABORTED_ASSOCIATION);
        else
            scu.abortAssociation();
        return Outcome(TResult::Interrupted,
                       timedOut ? QStringLiteral("O PACS %1 não respondeu em %2 s; %3 pode não ter sido %4.")
                                      .arg(Archive(pacs))
                                      .arg(pacs.timeout)
                                      .arg(kind.Object, kind.Archived)
                                : QStringLiteral("A conexão com o PACS %1 foi interrompida durante o envio (%2); %3 "
                                                 "pode não ter sido %4.")
                                      .arg(Archive(pacs), QString::fromUtf8(sent.text()), kind.Object, kind.Archived));
    }
    // Reached only when the store got an answer. Warning statuses count as stored; any other
    // status is Failed, with 0xA700 shown as "0xa700" and 0x110 padded to "0x0110".
    scu.releaseAssociation();
    if (status != STATUS_Success && !DICOM_WARNING_STATUS(status))
        return Outcome(TResult::Failed, QStringLiteral("O PACS %1 recusou %2 (status 0x%3).")
                                            .arg(Archive(pacs), kind.Object)
                                            .arg(status, 4, 16, QLatin1Char('0')));
    return Outcome(TResult::Stored, QStringLiteral("%1 no PACS %2.").arg(kind.Stored, Archive(pacs)));
}

} // namespace PacsSender
