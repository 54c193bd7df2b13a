/*
 * Runs one Modality Worklist C-FIND for a day and turns the result into a TOutcome. Query checks
 * the host and the DICOM library's readiness, prepares a DcmSCU through DcmtkSetup, negotiates,
 * and maps each association failure to its own TResult and message. It builds the keys with
 * PutKeys, sends the FIND, releases, and then walks the answers. Each pending answer is decoded by
 * Decode and converted by ItemOf, or recorded in Unread. TAnswers owns the responses, so every
 * return path frees them.
 */
#include "WorklistQuery.h"

#include "DcmtkSetup.h"

#include <QRegularExpression>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/dimse.h>
#include <dcmtk/dcmnet/scu.h>

#include <memory>

namespace WorklistQuery {

namespace {

QString Worklist(const TWorklistSettings& worklist)
{
    // Example: calledAE "WL", host " pacs " and port 104 give "WL (pacs:104)"; the host is
    // trimmed, the AE title is not.
    return QStringLiteral("%1 (%2:%3)").arg(worklist.calledAE, worklist.host.trimmed()).arg(worklist.port);
}

// Outcomes built here carry no items and no unread texts.
TOutcome Outcome(TResult result, const QString& message) { return {result, message, {}, {}}; }

// The connection could not be made at all: nothing listens there, or the host is not known.
bool NotReached(const OFCondition& condition)
{
    // The module is checked first so that a code from another module with the same number cannot
    // match.
    return condition.module() == OFM_dcmnet &&
           (condition.code() == DULC_TCPINITERROR || condition.code() == DULC_UNKNOWNHOST ||
            condition.code() == DULC_REQUESTASSOCIATIONFAILED);
}

bool TimedOut(const OFCondition& condition)
{
    // Either condition means the worklist said nothing within the timeout, whether during
    // negotiation or during the FIND.
    return condition == DUL_READTIMEOUT || condition == DIMSE_NODATAAVAILABLE;
}

// The query: the keys matched (the station, the modality, the day) and the ones only returned, empty.
void PutKeys(DcmDataset& keys, const TWorklistSettings& worklist, QDate day)
{
    // These keys are inserted empty so the worklist returns them; SpecificCharacterSet is asked
    // for so Decode knows how the texts are encoded.
    for (const DcmTagKey& tag :
         {DCM_SpecificCharacterSet, DCM_PatientName, DCM_PatientID, DCM_PatientBirthDate, DCM_PatientSex,
          DCM_AccessionNumber, DCM_RequestedProcedureID, DCM_RequestedProcedureDescription, DCM_StudyInstanceUID})
        keys.insertEmptyElement(tag);
    DcmItem* step = nullptr;
    // The matching keys live in the first item of the step sequence; position 0 creates that item
    // when it is absent.
    keys.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, 0);
    step->putAndInsertString(DCM_ScheduledStationAETitle, worklist.Station().toLatin1().constData());
    step->putAndInsertString(DCM_Modality, worklist.modality.toLatin1().constData());
    step->putAndInsertString(DCM_ScheduledProcedureStepStartDate,
                             day.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData());
    // Start time and step description are not matched, only returned for ItemOf.
    step->insertEmptyElement(DCM_ScheduledProcedureStepStartTime);
    step->insertEmptyElement(DCM_ScheduledProcedureStepDescription);
}

QString Text(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    // A missing tag gives the empty text. The value is read as UTF-8 because Decode has already
    // converted the answer.
    if (item.findAndGetOFStringArray(tag, value).bad())
        return {};
    return QString::fromUtf8(value.c_str()).trimmed();
}

// A DICOM date YYYYMMDD (the old form YYYY.MM.DD too); invalid otherwise.
QDate DateOf(const QString& text)
{
    QString digits = text;
    // Removing the dots reduces both forms to eight digits; any other length is invalid, and
    // fromString also rejects impossible days.
    digits.remove(QLatin1Char('.'));
    return digits.size() == 8 ? QDate::fromString(digits, QStringLiteral("yyyyMMdd")) : QDate();
}

// A DICOM time HH, HHMM, HHMMSS with optional fraction (the old form HH:MM:SS too); invalid otherwise.
QTime TimeOf(const QString& text)
{
    // Examples: "143015.25" keeps "143015" and gives 14:30:15; "14:30" becomes "1430" and gives
    // 14:30:00; "1" is of odd length and gives an invalid time.
    QString digits = text.section(QLatin1Char('.'), 0, 0);
    digits.remove(QLatin1Char(':'));
    if (digits.isEmpty() || digits.size() % 2 != 0 || digits.size() > 6)
        return {};
    bool ok = true;
    // A missing pair reads as 0, so "14" gives 14:00:00. A non-digit pair clears ok, which skips
    // the later pairs, and an out-of-range value such as 25 makes QTime invalid.
    const auto part = [&](int at) { return digits.size() > at ? digits.mid(at, 2).toInt(&ok) : 0; };
    const int hour = part(0);
    const int minute = ok ? part(2) : 0;
    const int second = ok ? part(4) : 0;
    return ok ? QTime(hour, minute, second) : QTime();
}

// The answer's texts are decoded from the character set it names into UTF-8 by the DICOM library. Without one
// the texts are ASCII by the standard, yet worklists of Brazilian hospitals send Latin-1 names regardless: they
// are read as Latin-1, of which ASCII is a part. The empty text when decoded, otherwise why not.
QString Decode(DcmItem& answer)
{
    OFString charset;
    // The lookup's result is ignored: a missing tag leaves charset empty and takes the Latin-1
    // path.
    answer.findAndGetOFStringArray(DCM_SpecificCharacterSet, charset);
    if (QString::fromLatin1(charset.c_str()).trimmed().isEmpty())
        answer.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
    // convertToUTF8 rewrites the answer in place. The failure message names the character set as
    // the answer sent it, read before the default was put in.
    if (answer.convertToUTF8().good())
        return {};
    return QStringLiteral("conjunto de caracteres \"%1\" não suportado").arg(QString::fromLatin1(charset.c_str()));
}

TWorklistItem ItemOf(DcmItem& answer)
{
    TWorklistItem item;
    item.PatientName = DisplayName(Text(answer, DCM_PatientName));
    item.PatientId = Text(answer, DCM_PatientID);
    item.BirthDate = DateOf(Text(answer, DCM_PatientBirthDate));
    const QString sex = Text(answer, DCM_PatientSex).toUpper();
    // Any other value, such as "O", becomes empty.
    item.Sex = sex == QLatin1String("M") || sex == QLatin1String("F") ? sex : QString();
    item.AccessionNumber = Text(answer, DCM_AccessionNumber);
    item.RequestedProcedureId = Text(answer, DCM_RequestedProcedureID);
    item.RequestedProcedureDescription = Text(answer, DCM_RequestedProcedureDescription);
    item.StudyInstanceUid = Text(answer, DCM_StudyInstanceUID);
    DcmItem* step = nullptr;
    // Only the first step item is read; the null check covers a lookup that succeeds without an
    // item.
    if (answer.findAndGetSequenceItem(DCM_ScheduledProcedureStepSequence, step, 0).good() && step) {
        const QDate date = DateOf(Text(*step, DCM_ScheduledProcedureStepStartDate));
        const QTime time = TimeOf(Text(*step, DCM_ScheduledProcedureStepStartTime));
        if (date.isValid())
            item.ScheduledAt = QDateTime(date, time.isValid() ? time : QTime(0, 0));
        if (item.RequestedProcedureDescription.isEmpty())
            item.RequestedProcedureDescription = Text(*step, DCM_ScheduledProcedureStepDescription);
    }
    return item;
}

// Owns the answers sendFINDRequest hands over.
struct TAnswers {
    // The raw pointers sendFINDRequest appends; deleting them here frees them on every return from
    // Query, including early ones.
    OFList<QRResponse*> List;
    ~TAnswers()
    {
        for (QRResponse* response : List)
            delete response;
    }
};

} // namespace

QString DisplayName(const QString& personName)
{
    // Example: "SOUZA^ANA^MARIA^DRA" gives "ANA MARIA SOUZA"; the prefix in component 3 is never
    // read.
    const QString alphabetic = personName.section(QLatin1Char('='), 0, 0);
    if (!alphabetic.contains(QLatin1Char('^')))
        return alphabetic.simplified();
    const QStringList parts = alphabetic.split(QLatin1Char('^'));
    const auto part = [&](int k) { return k < parts.size() ? parts[k].simplified() : QString(); };
    QStringList words;
    // The order is given, middle, family, suffix; empty components are skipped, so no double
    // blanks appear.
    for (const QString& word : {part(1), part(2), part(0), part(4)})
        if (!word.isEmpty())
            words << word;
    return words.join(QLatin1Char(' '));
}

TOutcome Query(const TWorklistSettings& worklist, QDate day)
{
    // A blank host is refused before any network work.
    if (worklist.host.trimmed().isEmpty())
        return Outcome(TResult::NotConfigured,
                       QStringLiteral("Nenhuma lista de trabalho configurada: informe o endereço do servidor em "
                                      "[WORKLIST] host no arquivo de configuração."));
    QString why;
    // Ready explains in why what keeps the DICOM library from being used.
    if (!DcmtkSetup::Ready(why))
        return Outcome(TResult::Failed, why);

    DcmSCU scu;
    // Prepare returns the empty text on success and the operator's message otherwise.
    if (const QString problem = DcmtkSetup::Prepare(scu, worklist.callingAE, worklist.host, worklist.port, worklist.calledAE,
                                                   worklist.timeout, UID_FINDModalityWorklistInformationModel);
        !problem.isEmpty())
        return Outcome(TResult::Failed, problem);

    const OFCondition negotiated = scu.negotiateAssociation();
    // The specific conditions are tested before the general bad() test, which would otherwise
    // catch every one of them as Garbage.
    if (negotiated == NET_EC_NoAcceptablePresentationContexts)
        return Outcome(
            TResult::Failed,
            QStringLiteral("O servidor %1 não oferece lista de trabalho (Modality Worklist).").arg(Worklist(worklist)));
    if (negotiated == DUL_ASSOCIATIONREJECTED)
        return Outcome(TResult::Refused, QStringLiteral("A lista de trabalho %1 recusou a conexão. Confira os títulos "
                                                        "AE (este posto: %2) na configuração da lista de trabalho.")
                                             .arg(Worklist(worklist), worklist.callingAE));
    if (NotReached(negotiated))
        return Outcome(TResult::Unreachable, QStringLiteral("Não foi possível conectar à lista de trabalho %1: %2. "
                                                            "Confira se o servidor está ligado e o endereço.")
                                                 .arg(Worklist(worklist), QString::fromUtf8(negotiated.text())));
    if (TimedOut(negotiated))
        return Outcome(TResult::TimedOut, QStringLiteral("A lista de trabalho %1 não respondeu em %2 s.")
                                              .arg(Worklist(worklist))
                                              .arg(worklist.timeout));
    if (negotiated.bad())
        return Outcome(TResult::Garbage, QStringLiteral("A lista de trabalho %1 respondeu algo que não é DICOM (%2). "
                                                        "Confira o endereço e a porta.")
                                             .arg(Worklist(worklist), QString::fromUtf8(negotiated.text())));

    // The empty transfer syntax takes the first accepted context for the worklist's FIND.
    const T_ASC_PresentationContextID context =
        scu.findPresentationContextID(UID_FINDModalityWorklistInformationModel, "");
    DcmDataset keys;
    PutKeys(keys, worklist, day);
    TAnswers answers;
    const OFCondition found = scu.sendFINDRequest(context, &keys, &answers.List);
    if (found.bad()) {
        const bool late = TimedOut(found);
        // A worklist that stopped answering would be waited on once more for the end of an abort it never
        // reads: the connection is dropped instead, so the whole query honours the timeout.
        if (late)
            scu.closeAssociation(DCMSCU_PEER_ABORTED_ASSOCIATION);
        else
            scu.abortAssociation();
        if (late)
            return Outcome(TResult::TimedOut, QStringLiteral("A lista de trabalho %1 não respondeu em %2 s.")
                                                  .arg(Worklist(worklist))
                                                  .arg(worklist.timeout));
        return Outcome(TResult::Garbage, QStringLiteral("A conexão com a lista de trabalho %1 foi interrompida ou "
                                                        "a resposta não pôde ser lida (%2).")
                                             .arg(Worklist(worklist), QString::fromUtf8(found.text())));
    }
    scu.releaseAssociation();

    TOutcome outcome;
    // After the loop, status holds the last response's status, the one that ends the C-FIND.
    Uint16 status = STATUS_Success;
    int number = 0;
    for (QRResponse* answer : answers.List) {
        status = answer->m_status;
        // Only pending responses carry matches; the final response and datasetless ones are
        // skipped, and number counts only the rest for the unread message ("O 3º pedido").
        if (!DICOM_PENDING_STATUS(answer->m_status) || !answer->m_dataset)
            continue;
        ++number;
        if (const QString problem = Decode(*answer->m_dataset); !problem.isEmpty()) {
            outcome.Unread << QStringLiteral("O %1º pedido não pôde ser lido: %2.").arg(number).arg(problem);
            continue;
        }
        outcome.Items << ItemOf(*answer->m_dataset);
    }
    // A final status such as 0x0122 fails the query and is shown as "status 0x0122". A list that
    // ends on a pending status still counts as listed.
    if (answers.List.empty() || (status != STATUS_Success && !DICOM_PENDING_STATUS(status))) {
        TOutcome failed = Outcome(TResult::Failed, QStringLiteral("A lista de trabalho %1 recusou a consulta "
                                                                  "(status 0x%2).")
                                                       .arg(Worklist(worklist))
                                                       .arg(status, 4, 16, QLatin1Char('0')));
        // No response at all gets its own message instead of a status that was never received.
        if (answers.List.empty())
            failed.Message =
                QStringLiteral("A lista de trabalho %1 encerrou a consulta sem resposta.").arg(Worklist(worklist));
        return failed;
    }
    outcome.Result = TResult::Listed;
    // The count includes unread procedures: 3 items and 1 unread give "4 exame(s)"; only when both
    // lists are empty does the message say nothing is scheduled.
    outcome.Message = outcome.Items.isEmpty() && outcome.Unread.isEmpty()
                          ? QStringLiteral("Nenhum exame agendado para %1 na lista de trabalho %2.")
                                .arg(day.toString(QStringLiteral("dd/MM/yyyy")), Worklist(worklist))
                          : QStringLiteral("%1 exame(s) agendado(s) para %2 na lista de trabalho %3.")
                                .arg(outcome.Items.size() + outcome.Unread.size())
                                .arg(day.toString(QStringLiteral("dd/MM/yyyy")), Worklist(worklist));
    return outcome;
}

} // namespace WorklistQuery
