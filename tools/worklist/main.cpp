// polycyte-worklist: asks the hospital's worklist of [WORKLIST] for the procedures scheduled on this station for a
// day and prints each as one JSON object a line (UTF-8); with --import, registers or matches each one's patient
// as "Lista de trabalho" of the launcher does, through the access layer, which records "criar" in the audit trail.
#include "Dialogs.h"
#include "PolycyteError.h"
#include "ProgramFolder.h"
#include "ToolLogin.h"
#include "UBIniSettings.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "WorklistPatients.h"
#include "WorklistQuery.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// Each text goes out as one UTF-8 line and is flushed at once, so a reader consuming the output
// line by line gets every object as soon as it is printed.
void Print(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
    std::fflush(stream);
}

// Command-line mistakes exit with 2 and show the help; Failure below exits with 1 for problems
// found while running, so callers can tell the two apart.
int Usage(const QCommandLineParser& parser, const QString& problem)
{
    Print(stderr, QStringLiteral("polycyte-worklist: ") + problem);
    Print(stderr, parser.helpText());
    return 2;
}

int Failure(const QString& problem)
{
    Print(stderr, QStringLiteral("polycyte-worklist: ") + problem);
    return 1;
}

// An empty study UID is written as JSON null; the other text fields in Line stay as empty strings.
QJsonValue TextOrNull(const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

// One object per worklist item; an invalid birth date or scheduled time becomes null, and valid
// ones are written in ISO format.
QJsonObject Line(const TWorklistItem& item)
{
    return {
        {QStringLiteral("patientName"), item.PatientName},
        {QStringLiteral("patientId"), item.PatientId},
        {QStringLiteral("birthDate"),
         item.BirthDate.isValid() ? QJsonValue(item.BirthDate.toString(Qt::ISODate)) : QJsonValue()},
        {QStringLiteral("sex"), item.Sex},
        {QStringLiteral("accessionNumber"), item.AccessionNumber},
        {QStringLiteral("requestedProcedureId"), item.RequestedProcedureId},
        {QStringLiteral("requestedProcedureDescription"), item.RequestedProcedureDescription},
        {QStringLiteral("scheduledAt"),
         item.ScheduledAt.isValid() ? QJsonValue(item.ScheduledAt.toString(Qt::ISODate)) : QJsonValue()},
        {QStringLiteral("studyInstanceUid"), TextOrNull(item.StudyInstanceUid)},
    };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("polycyte-worklist"));
    InstallDialogs(std::make_unique<TConsoleDialogs>());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lista os exames agendados para este posto na lista de trabalho do hospital ([WORKLIST] da "
                       "configuração), um objeto JSON por linha.\n"
                       "Com --import, quando a configuração não guarda senha, entra no banco de dados com o usuário "
                       "da variável ISC_USER e a senha da variável ISC_PASSWORD (no terminal, perguntados quando "
                       "faltam)."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("ini"), QStringLiteral("Arquivo de configuração (padrão: o do programa)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("date"), QStringLiteral("Dia dos agendamentos, AAAAMMDD (padrão: hoje)."),
                      QStringLiteral("YYYYMMDD")});
    parser.addOption({QStringLiteral("import"),
                      QStringLiteral("Cadastra cada paciente que ainda não está no banco de dados (pelo número de "
                                     "prontuário) ou o encontra, como faz \"Lista de trabalho\" em \"Controle de "
                                     "Exames\"; cada linha diz então o código do paciente e se foi cadastrado.")});
    // parse is used instead of process, so a parse error returns exit 2 through Usage rather than
    // letting Qt end the program itself.
    if (!parser.parse(app.arguments()))
        return Usage(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        Print(stdout, parser.helpText());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return Usage(parser, QStringLiteral("argumento inesperado: ") + parser.positionalArguments().first());
    QDate day = QDate::currentDate();
    if (parser.isSet(QStringLiteral("date"))) {
        const QString text = parser.value(QStringLiteral("date"));
        // Anything that is not exactly eight characters becomes an invalid date, so only the
        // AAAAMMDD form is accepted.
        day = text.size() == 8 ? QDate::fromString(text, QStringLiteral("yyyyMMdd")) : QDate();
        if (!day.isValid())
            return Usage(parser, QStringLiteral("data inválida em --date (use AAAAMMDD): ") + text);
    }
    const bool import = parser.isSet(QStringLiteral("import"));

    TWorklistSettings worklist;
    // Stays null without --import; that decides below whether an access layer is built and
    // patients are matched.
    std::unique_ptr<TDataModule1> module;
    try {
        const QString ini =
            parser.isSet(QStringLiteral("ini")) ? parser.value(QStringLiteral("ini")) : DefaultSettingsFile();
        // A missing file is reported by name before any settings are read from it.
        if (!QFileInfo::exists(ini))
            throw EPolycyteError(QStringLiteral("Arquivo de configuração não encontrado: ") + ini);
        IniSettings = std::make_unique<TBIniSettings>(ini);
        worklist = IniSettings->GetWorklist();
        // A host of only spaces counts as unconfigured.
        if (worklist.host.trimmed().isEmpty())
            throw EPolycyteError(QStringLiteral("nenhuma lista de trabalho configurada em [WORKLIST] host de ") + ini);
        // The database is opened before the worklist is asked, so an import never ends with orders fetched and
        // nowhere to put them.
        if (import) {
            const TDatabaseConnection connection = IniSettings->GetDatabaseConnection();
            // An empty database path in the settings falls back to Database/Polycyte.FDB resolved
            // against the program folder.
            const QString path =
                connection.path.isEmpty()
                    ? ProgramFolder::Resolve(ProgramFolder::Path(), QStringLiteral("Database/Polycyte.FDB"))
                    : connection.path;
            module = std::make_unique<TDataModule1>();
            ToolLogin::Connect(*module, path, ToolLogin::FromSettings(connection));
            // Checked before the worklist is queried, so if the check throws, the user ends with
            // exit 1 through the catch below and no orders are fetched.
            RequireRight(module->User, TRight::Register);
        }
    } catch (const std::exception& error) {
        return Failure(QString::fromUtf8(error.what()));
    }

    // A query that is not listed ends with exit 1 and its message, and nothing is printed on
    // stdout.
    const WorklistQuery::TOutcome outcome = WorklistQuery::Query(worklist, day);
    if (!outcome.Listed())
        return Failure(outcome.Message);
    int failed = 0;
    std::unique_ptr<TBDPolycyte> access = module ? std::make_unique<TBDPolycyte>(*module) : nullptr;
    for (const TWorklistItem& item : outcome.Items) {
        QJsonObject line = Line(item);
        if (access) {
            WorklistPatients::TOutcome patient;
            // An exception from one item is kept as that item's message, so the remaining items
            // are still processed.
            try {
                patient = WorklistPatients::MatchOrRegister(*access, item);
            } catch (const std::exception& error) {
                patient.Message = QString::fromUtf8(error.what());
            }
            // A patient neither found nor registered is counted and reported on stderr, and its
            // line is left out of stdout.
            if (!patient.Found()) {
                ++failed;
                Print(stderr,
                      QStringLiteral("polycyte-worklist: pedido %1: %2").arg(item.AccessionNumber, patient.Message));
                continue;
            }
            // A name mismatch is only a warning: the line is still printed with the patient code.
            if (patient.NameDiffers)
                Print(stderr,
                      QStringLiteral("polycyte-worklist: pedido %1: %2").arg(item.AccessionNumber, patient.Message));
            line.insert(QStringLiteral("patient"), patient.PatientId);
            // True only for a patient registered by this run; false when an existing patient was
            // matched.
            line.insert(QStringLiteral("registered"), patient.Result == WorklistPatients::TResult::Registered);
        }
        Print(stdout, QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
    }
    // Entries the query could not read are reported after all lines, and any of them makes the
    // exit status 1.
    for (const QString& unread : outcome.Unread)
        Print(stderr, QStringLiteral("polycyte-worklist: ") + unread);
    // Exit 0 only when every item was matched or registered and nothing was left unread; the lines
    // already printed remain valid either way.
    return failed == 0 && outcome.Unread.isEmpty() ? 0 : 1;
}
