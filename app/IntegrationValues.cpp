/*
 * Turns the texts of the PACS and worklist integration page into settings and back: it reads the
 * stored texts from the settings file, checks each field, saves the PACS and worklist settings,
 * and tests both servers. kFieldKeys gives each TIntegrationField its section, key and display
 * name in enum order, so an enum value is also an index into it and into TIntegrationTexts. Checks
 * run PACS fields first, then worklist fields, and stop at the first problem found. Tests reuse
 * those checks, then send a DICOM C-ECHO, and for the worklist also query today's requests,
 * turning each outcome into one sentence for the operator.
 */
#include "IntegrationValues.h"

#include "DicomEcho.h"
#include "WorklistQuery.h"

#include <algorithm>
#include <exception>

namespace {

using F = TIntegrationField;

// Where a field of the page lives in the settings file, and the name its messages give it.
struct TFieldKey {
    const char* section;
    const char* key;
    const char* name;
};

// Indexed by TIntegrationField.
constexpr TFieldKey kFieldKeys[kIntegrationFieldCount] = {
    {"PACS", "host", "Servidor do PACS"},
    {"PACS", "port", "Porta do PACS"},
    {"PACS", "calledAE", "Título AE do PACS"},
    {"PACS", "callingAE", "Título AE deste posto para o PACS"},
    {"PACS", "timeout", "Espera do PACS"},
    {"PACS", "uidRoot", "Raiz de UID"},
    {"WORKLIST", "host", "Servidor da lista de trabalho"},
    {"WORKLIST", "port", "Porta da lista de trabalho"},
    {"WORKLIST", "calledAE", "Título AE da lista de trabalho"},
    {"WORKLIST", "callingAE", "Título AE deste posto para a lista de trabalho"},
    {"WORKLIST", "timeout", "Espera da lista de trabalho"},
    {"WORKLIST", "modality", "Modalidade"},
    {"WORKLIST", "stationAE", "Estação agendada"},
};

// Casts the enum to an index, which holds only while kFieldKeys follows the enum's order.
const TFieldKey& KeyOf(F field) { return kFieldKeys[static_cast<int>(field)]; }

// The order of these lists is the order in which problems are reported.
constexpr F kPacsFields[] = {F::PacsHost,      F::PacsPort,    F::PacsCalledAE,
                             F::PacsCallingAE, F::PacsTimeout, F::PacsUidRoot};
constexpr F kWorklistFields[] = {F::WorklistHost,    F::WorklistPort,     F::WorklistCalledAE, F::WorklistCallingAE,
                                 F::WorklistTimeout, F::WorklistModality, F::WorklistStationAE};

template <std::size_t N>
std::optional<TIntegrationProblem> FirstProblem(const TIntegrationTexts& typed, const F (&fields)[N])
{
    for (F field : fields) {
        // The check goes by the bare key, so both port fields share one rule, and both timeout
        // fields another; the text is trimmed first, giving for example O valor de "Porta do PACS"
        // followed by the problem.
        const QString problem = TBIniSettings::DicomValueProblem(KeyOf(field).key, typed[field].trimmed());
        if (!problem.isEmpty())
            return TIntegrationProblem{
                field, QStringLiteral("O valor de \"%1\" %2.").arg(IntegrationFieldName(field), problem)};
    }
    return std::nullopt;
}

QString Where(const QString& host, int port) { return QStringLiteral("%1:%2").arg(host.trimmed()).arg(port); }

// The answer to an echo that did not come back: a node that could not be reached (or stayed silent) "did not
// answer"; one that answered but turned the test down "did not accept it".
QString NotAnswered(const QString& node, const QString& host, int port, const DicomEcho::TOutcome& echo)
{
    // Only unreachable and timed-out echoes count as silence; every other failure means the node
    // answered and refused.
    const bool silent = echo.Result == DicomEcho::TResult::Unreachable || echo.Result == DicomEcho::TResult::TimedOut;
    return silent ? QStringLiteral("%1 não respondeu em %2: %3.").arg(node, Where(host, port), echo.Reason)
                  : QStringLiteral("%1 em %2 não aceitou o teste: %3.").arg(node, Where(host, port), echo.Reason);
}

// A test that could not run to its end for a reason of this station (the DICOM library, say) is told too.
template <typename TTest>
TIntegrationTestOutcome Reported(TTest test)
{
    // Only std::exception is turned into a failed outcome; its message is read as UTF-8.
    try {
        return test();
    } catch (const std::exception& error) {
        return {false, QStringLiteral("O teste não pôde ser feito: %1").arg(QString::fromUtf8(error.what()))};
    }
}

} // namespace

QString IntegrationFieldName(TIntegrationField field) { return QString::fromUtf8(KeyOf(field).name); }

TIntegrationTexts StoredIntegration(const TBIniSettings& settings)
{
    const TPacsSettings pacs;
    const TWorklistSettings worklist;
    // What the program uses when the file has no such key (an older file).
    const QString fallback[kIntegrationFieldCount] = {
        pacs.host,          QString::number(pacs.port),        pacs.calledAE,
        pacs.callingAE,     QString::number(pacs.timeout),     pacs.uidRoot,
        worklist.host,      QString::number(worklist.port),    worklist.calledAE,
        worklist.callingAE, QString::number(worklist.timeout), worklist.modality,
        worklist.stationAE};
    TIntegrationTexts texts;
    for (int i = 0; i < kIntegrationFieldCount; ++i) {
        const QString text = TBIniSettings::ReadValue(settings.FileName(), QStringLiteral("Str"),
                                                      QLatin1String(kFieldKeys[i].section), QLatin1String(kFieldKeys[i].key));
        // A read giving the text "error" is taken as a missing key and replaced by its default;
        // everything else is trimmed.
        texts.Fields[i] = text == QLatin1String("error") ? fallback[i] : text.trimmed();
    }
    return texts;
}

// Every field is compared as text, so a typed value that differs from the stored one only by
// surrounding spaces still counts as a change.
bool HasIntegrationChanges(const TIntegrationTexts& typed, const TIntegrationTexts& stored) { return typed != stored; }

std::optional<TIntegrationProblem> CheckPacs(const TIntegrationTexts& typed)
{
    return FirstProblem(typed, kPacsFields);
}

std::optional<TIntegrationProblem> CheckWorklist(const TIntegrationTexts& typed)
{
    return FirstProblem(typed, kWorklistFields);
}

std::optional<TIntegrationProblem> CheckIntegration(const TIntegrationTexts& typed)
{
    if (std::optional<TIntegrationProblem> problem = CheckPacs(typed))
        return problem;
    return CheckWorklist(typed);
}

// Only meaningful after CheckPacs passes: toInt gives 0 for a port or timeout that is not a
// number.
TPacsSettings PacsOf(const TIntegrationTexts& typed)
{
    TPacsSettings pacs;
    pacs.host = typed[F::PacsHost].trimmed();
    pacs.port = typed[F::PacsPort].trimmed().toInt();
    pacs.calledAE = typed[F::PacsCalledAE].trimmed();
    pacs.callingAE = typed[F::PacsCallingAE].trimmed();
    pacs.timeout = typed[F::PacsTimeout].trimmed().toInt();
    pacs.uidRoot = typed[F::PacsUidRoot].trimmed();
    return pacs;
}

TWorklistSettings WorklistOf(const TIntegrationTexts& typed)
{
    TWorklistSettings worklist;
    worklist.host = typed[F::WorklistHost].trimmed();
    worklist.port = typed[F::WorklistPort].trimmed().toInt();
    worklist.calledAE = typed[F::WorklistCalledAE].trimmed();
    worklist.callingAE = typed[F::WorklistCallingAE].trimmed();
    worklist.timeout = typed[F::WorklistTimeout].trimmed().toInt();
    worklist.modality = typed[F::WorklistModality].trimmed();
    worklist.stationAE = typed[F::WorklistStationAE].trimmed();
    return worklist;
}

std::optional<TIntegrationProblem> SaveIntegration(TBIniSettings& settings, const TIntegrationTexts& typed)
{
    // Nothing is written unless every field of both servers passes.
    if (std::optional<TIntegrationProblem> problem = CheckIntegration(typed))
        return problem;
    settings.SetPacs(PacsOf(typed));
    settings.SetWorklist(WorklistOf(typed));
    return std::nullopt;
}

// The host and port only appear in the failure message.
TIntegrationTestOutcome PacsTestOutcome(const TPacsSettings& pacs, const DicomEcho::TOutcome& echo)
{
    if (echo.Answered())
        return {true, QStringLiteral("O arquivo PACS respondeu (C-ECHO aceito).")};
    return {false, NotAnswered(QStringLiteral("O arquivo PACS"), pacs.host, pacs.port, echo)};
}

// A null query means only the echo was run, and an answer to it is a success.
TIntegrationTestOutcome WorklistTestOutcome(const TWorklistSettings& worklist, const DicomEcho::TOutcome& echo,
                                            const WorklistQuery::TOutcome* query)
{
    const QString server = QStringLiteral("O servidor da lista de trabalho");
    if (!echo.Answered())
        return {false, NotAnswered(server, worklist.host, worklist.port, echo)};
    const QString answered = QStringLiteral("O servidor da lista de trabalho respondeu (C-ECHO aceito).");
    if (!query)
        return {true, answered};
    if (!query->Listed())
        return {false, QStringLiteral("O servidor da lista de trabalho respondeu (C-ECHO aceito), mas a consulta dos "
                                      "pedidos falhou: %1")
                           .arg(query->Message)};
    // Requests counted are those read plus those that could not be read: 4 items and 1 unread give
    // 5 pedido(s).
    return {true, QStringLiteral("%1 Lista de trabalho de hoje: %2 pedido(s).")
                      .arg(answered)
                      .arg(query->Items.size() + query->Unread.size())};
}

TIntegrationTestOutcome TestPacs(const TIntegrationTexts& typed)
{
    if (std::optional<TIntegrationProblem> problem = CheckPacs(typed))
        return {false, problem->Message};
    const TPacsSettings pacs = PacsOf(typed);
    // An empty host counts as a server not configured, and nothing is sent.
    if (pacs.host.isEmpty())
        return {false, QStringLiteral("Nenhum arquivo PACS configurado: informe o servidor para testar.")};
    return Reported([&] {
        // A stored timeout larger than kIntegrationTestTimeout is lowered to it for the test only;
        // the settings keep their own value.
        const int timeout = std::min(pacs.timeout, kIntegrationTestTimeout);
        return PacsTestOutcome(pacs, DicomEcho::Echo(pacs.callingAE, pacs.host, pacs.port, pacs.calledAE, timeout));
    });
}

TIntegrationTestOutcome TestWorklist(const TIntegrationTexts& typed)
{
    if (std::optional<TIntegrationProblem> problem = CheckWorklist(typed))
        return {false, problem->Message};
    TWorklistSettings worklist = WorklistOf(typed);
    if (worklist.host.isEmpty())
        return {false, QStringLiteral("Nenhuma lista de trabalho configurada: informe o servidor para testar.")};
    return Reported([&] {
        // Only the local copy is capped, and the worklist query below then uses the capped timeout
        // too.
        worklist.timeout = std::min(worklist.timeout, kIntegrationTestTimeout);
        const DicomEcho::TOutcome echo =
            DicomEcho::Echo(worklist.callingAE, worklist.host, worklist.port, worklist.calledAE, worklist.timeout);
        // Without an answer to the echo, the query is not attempted.
        if (!echo.Answered())
            return WorklistTestOutcome(worklist, echo, nullptr);
        // The query asks for today's date on this station's clock.
        const WorklistQuery::TOutcome query = WorklistQuery::Query(worklist, QDate::currentDate());
        return WorklistTestOutcome(worklist, echo, &query);
    });
}
