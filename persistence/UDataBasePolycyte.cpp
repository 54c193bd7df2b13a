#include "UDataBasePolycyte.h"

#include "ActionAudit.h"
#include "Dialogs.h"
#include "ExaminationStore.h"
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "ProgramFolder.h"
#include "SchemaUpgrade.h"
#include "SqlError.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <initializer_list>
#include <optional>

namespace {

const QString kErrorCaption = QStringLiteral("ERRO");
const QLocale kPortuguese(QLocale::Portuguese, QLocale::Brazil);
// The name filter holds this many words at most; further words are ignored.
constexpr int kMaxNameWords = 255;

template <typename Record>
struct TColumn {
    const char* column;
    const char* parameter;
    QString Record::*field;
};

// Columns of the patient statements, in their order, with the parameter and record field of each.
const TColumn<TPaciente> kPatientColumns[] = {
    {"PAC_PRONTUARIO", "prontuario", &TPaciente::Prontuario},
    {"PAC_NOME", "nome", &TPaciente::Nome},
    {"PAC_SEXO", "sexo", &TPaciente::Sexo},
    {"PAC_PROF", "prof", &TPaciente::Prof},
    {"PAC_CIVIL", "civil", &TPaciente::Civil},
    {"PAC_SANGUE", "sangue", &TPaciente::Sangue},
    {"PAC_CPF", "cpf", &TPaciente::CPF},
    {"PAC_RG", "rg", &TPaciente::RG},
    {"PAC_ORGAO", "orgao", &TPaciente::Orgao},
    {"PAC_NASCIMENTO", "nascimento", &TPaciente::Nascimento},
    {"PAC_PAI", "pai", &TPaciente::Pai},
    {"PAC_MAE", "mae", &TPaciente::Mae},
    {"PAC_NATURAL", "natural", &TPaciente::Natural},
    {"PAC_NAT_UF", "nat_uf", &TPaciente::NatUF},
    {"PAC_LOGRADOURO", "logradouro", &TPaciente::Logradouro},
    {"PAC_COMPLEMENTO", "complemento", &TPaciente::Complemento},
    {"PAC_BAIRRO", "bairro", &TPaciente::Bairro},
    {"PAC_CIDADE", "cidade", &TPaciente::Cidade},
    {"PAC_UF", "uf", &TPaciente::UF},
    {"PAC_CEP", "cep", &TPaciente::CEP},
    {"PAC_FONE1", "fone1", &TPaciente::Fone1},
    {"PAC_FONE2", "fone2", &TPaciente::Fone2},
    {"PAC_FONE3", "fone3", &TPaciente::Fone3},
    {"PAC_EMAIL", "email", &TPaciente::Email},
    {"PAC_OBSERVACOES", "observacoes", &TPaciente::Observacoes},
};

const TColumn<TMedico> kDoctorColumns[] = {
    {"MED_NOME", "nome", &TMedico::Nome},
    {"MED_SEXO", "sexo", &TMedico::Sexo},
    {"MED_CRM", "crm", &TMedico::CRM},
    {"MED_ESPECIALIDADE", "especialidade", &TMedico::Especialidade},
    {"MED_CPF", "cpf", &TMedico::CPF},
    {"MED_RG", "rg", &TMedico::RG},
    {"MED_ORGAO", "orgao", &TMedico::Orgao},
    {"MED_NASCIMENTO", "nascimento", &TMedico::Nascimento},
    {"MED_NATURAL", "natural", &TMedico::Natural},
    {"MED_NATURAL_UF", "nat_uf", &TMedico::NatUF},
    {"MED_PAI", "pai", &TMedico::Pai},
    {"MED_MAE", "mae", &TMedico::Mae},
    {"MED_LOGRADOURO", "logradouro", &TMedico::Logradouro},
    {"MED_COMPLEMENTO", "complemento", &TMedico::Complemento},
    {"MED_BAIRRO", "bairro", &TMedico::Bairro},
    {"MED_CIDADE", "cidade", &TMedico::Cidade},
    {"MED_UF", "uf", &TMedico::UF},
    {"MED_CEP", "cep", &TMedico::CEP},
    {"MED_FONE1", "fone1", &TMedico::Fone1},
    {"MED_FONE2", "fone2", &TMedico::Fone2},
    {"MED_FONE3", "fone3", &TMedico::Fone3},
    {"MED_EMAIL", "email", &TMedico::Email},
    {"MED_OBSERVACOES", "observacoes", &TMedico::Observacoes},
};

const QString kPatientListColumns = QStringLiteral(
    "PAC_ID,PAC_STATUS,PAC_PRONTUARIO,PAC_NOME,PAC_SEXO,PAC_PROF,PAC_CIVIL,PAC_SANGUE,PAC_CPF,PAC_RG,PAC_ORGAO,"
    "PAC_NASCIMENTO,PAC_NATURAL,PAC_NAT_UF,PAC_PAI,PAC_MAE,PAC_LOGRADOURO,PAC_COMPLEMENTO,PAC_BAIRRO,PAC_CIDADE,"
    "PAC_UF,PAC_CEP,PAC_FONE1,PAC_FONE2,PAC_FONE3,PAC_EMAIL,PAC_OBSERVACOES");

const QStringList kDoctorListColumns = [] {
    QStringList columns{QStringLiteral("MED_ID"), QStringLiteral("MED_STATUS")};
    for (const auto& c : kDoctorColumns)
        columns << QLatin1String(c.column);
    return columns;
}();

const QStringList kExaminationListColumns =
    QString::fromLatin1(
        "EXM_ID,EXM_STATUS,EXM_MEDICO,EXM_PACIENTE,EXM_DATA,EXM_HORA,EXM_IDADE,EXM_OLHO,EXM_FIX_SIDE,EXM_FIX_POS,"
        "EXM_FIRMWARE,EXM_SOFTWARE,EXM_TOTALCELULAS,EXM_AREAANALISADA,EXM_DENSIDADE,EXM_DP,EXM_AREAMIN,EXM_AREAMED,"
        "EXM_AREAMAX,EXM_HEXAGONAIS,EXM_COEFVAR,EXM_TOTALIMG,EXM_DIAGNOSTICO,EXM_OBSERVACAO,EXM_IMG_CROP_ORIG,"
        "EXM_IMG_CROP_PROC,EXM_MORPHOINFO,EXM_MEGATINFO,EXM_MED_NOME")
        .split(QLatin1Char(','));

// The sort column goes into the statement text, so only columns the list shows are accepted.
QString CheckedSortColumn(const QString& column, const QStringList& allowed)
{
    for (const QString& name : allowed) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    throw EPolycyteError(QStringLiteral("Coluna de ordenação inválida: \"%1\"").arg(column));
}

// An empty text or the empty date mask stands for no date.
bool IsEmptyDate(const QString& text) { return text.trimmed().isEmpty() || text == QLatin1String("  /  /    "); }

QVariant DateParameter(const QString& text)
{
    if (IsEmptyDate(text))
        return QVariant(QMetaType::fromType<QDate>());
    return NumberFormat::StrToDate(text);
}

// A LIKE pattern that finds the text anywhere. The operator's "%", "_" and "\" are plain characters, escaped
// for the statement's "escape '\'".
QString ContainingPattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Words of a name filter: split at single spaces, so two spaces make an empty word that matches every name.
QStringList NameWords(const QString& name)
{
    QStringList words = name.split(QLatin1Char(' '));
    if (words.size() > kMaxNameWords)
        words.resize(kMaxNameWords);
    return words;
}

// One word of a name filter as a condition on a name column with its parameter :p<k>: case and accents are
// ignored ("joao" finds "João", through the Portuguese collation of the database's character set) and % and
// _ match themselves. A word with a character the database cannot hold matches no name (no parameter).
struct TNameCondition {
    QString sql;
    std::optional<QString> pattern;
};

TNameCondition NameCondition(const QString& column, const QString& word, int k)
{
    QStringEncoder encoder("windows-1252");
    const QByteArray encoded = encoder.encode(word);
    if (!encoder.isValid() || encoder.hasError())
        return {QStringLiteral("1=0 "), std::nullopt};
    return {QStringLiteral("%1 collate WIN_PTBR like :p%2 escape '\\' ").arg(column).arg(k), ContainingPattern(word)};
}

// The digits of a CPF search text; dots, dash and blanks as the list shows them are dropped.
QString CpfDigits(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c.isDigit())
            digits += c;
        else if (c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char(' '))
            return text; // not a CPF written with its punctuation: searched as typed
    }
    return digits;
}

// How a record's table is written: the table, the statement heads and the key column the insert returns.
struct TStatementForm {
    const char* table;
    const char* insertHead;
    const char* updateHead;
    const char* key;
};

// What a store wrote: a new row, or the stored values of the columns an update changed and their new values, as
// AuditChanges compares them.
struct TStoredRecord {
    bool inserted = false;
    QVariantMap before;
    QVariantMap after;
};

// The trail's row of a record written: "criar" with the values written, "alterar" with the old and new values of
// the fields that changed; none for a record saved again unchanged, which discloses and changes nothing.
QList<TAuditEntry> RecordEntries(const TStoredRecord& stored, const QString& table, int id, std::optional<int> patient)
{
    const QString changes = AuditChanges(stored.before, stored.after);
    if (!stored.inserted && changes.isEmpty())
        return {};
    return {AuditEntry(stored.inserted ? QStringLiteral("criar") : QStringLiteral("alterar"), table, id, patient,
                       changes)};
}

// Inserts the record (taking the id the insert returns: a look-up by CPF would find another person when the
// CPF is empty or shared) or updates it by id, reading the stored values of the columns first. parameterOf gives
// each column's value, or nothing to leave the column out of the statement. Errors reach the caller.
template <typename Record, std::size_t N, typename ParameterOf>
TStoredRecord StoreRecord(TDataModule1& module, Record& record, const TColumn<Record> (&columns)[N],
                          const TStatementForm& form, ParameterOf parameterOf)
{
    TStoredRecord stored;
    TQuery& query = module.IBQuery;
    query.Clear();
    QStringList names;
    QStringList parameters;
    QStringList assignments;
    for (const auto& c : columns) {
        const std::optional<QVariant> value = parameterOf(c);
        if (!value)
            continue;
        names << QLatin1String(c.column);
        parameters << QLatin1Char(':') + QLatin1String(c.parameter);
        assignments << QStringLiteral(" %1=:%2").arg(QLatin1String(c.column), QLatin1String(c.parameter));
        query.ParamByName(QLatin1String(c.parameter), *value);
        stored.after.insert(QLatin1String(c.column), *value);
    }
    stored.after = ActionAudit::Comparable(stored.after);
    stored.inserted = record.ID == -1;
    if (stored.inserted) {
        query.SQL << QLatin1String(form.insertHead)
                  << QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')')
                  << QStringLiteral("values (") + parameters.join(QStringLiteral(", ")) + QLatin1Char(')')
                  << QStringLiteral("returning ") + QLatin1String(form.key);
        module.Open(query);
        record.ID = query.FieldByName(QLatin1String(form.key)).toInt();
        query.Close();
    } else {
        stored.before =
            ActionAudit::StoredValues(module, QLatin1String(form.table), QLatin1String(form.key), record.ID, names);
        query.SQL << QLatin1String(form.updateHead) << assignments.join(QStringLiteral(",\n"))
                  << QStringLiteral(" where %1=:id").arg(QLatin1String(form.key));
        query.ParamByName(QStringLiteral("id"), record.ID);
        module.ExecSQL(query);
    }
    return stored;
}

// The status column's stored value of a row, or nothing when there is no such row.
std::optional<int> StoredStatus(TDataModule1& module, const char* table, const char* key, const char* status, int id)
{
    const QVariantMap values =
        ActionAudit::StoredValues(module, QLatin1String(table), QLatin1String(key), id, {QLatin1String(status)});
    if (values.isEmpty())
        return std::nullopt;
    return values.value(QLatin1String(status)).toInt();
}

// The trail's action for a status switch: "inativar" to 0, "reativar" to 1, "status" to any other value.
QString StatusAction(int status)
{
    return status == 0   ? QStringLiteral("inativar")
           : status == 1 ? QStringLiteral("reativar")
                         : QStringLiteral("status");
}

TAuditEntry StatusEntry(const char* table, const char* status, int id, bool patient, const QVariant& before, int after)
{
    return AuditEntry(StatusAction(after), QString::fromLatin1(table).toUpper(), id,
                      patient ? std::optional<int>(id) : std::nullopt,
                      AuditChanges({{QLatin1String(status), before}}, {{QLatin1String(status), after}}));
}

} // namespace

TBDPolycyte::TBDPolycyte(TDataModule1& dataModule)
    : FModule(dataModule), FCount(QStringLiteral("PatientCount"), {}), FPatientCount(dataModule)
{
    // Connected before any window's handler, so a window told the total finds the list knowing it already.
    // The shared list may have been rebuilt by another window meanwhile: the total is only for its own list.
    QObject::connect(&FPatientCount, &TSlicedCount::Counted, [this](int total) {
        TQuery& list = FModule.IBQPacList;
        if (list.Active() && list.Openings() == FCountedOpening)
            list.SetRecordCount(total);
    });
}

TQuery& TBDPolycyte::Prepare(TQuery& query, const QStringList& lines)
{
    query.Clear();
    query.SQL = lines;
    return query;
}

namespace {
const QString kWriteSavepoint = QStringLiteral("AUDITED_WRITE");
}

void TBDPolycyte::WriteRecorded(const std::function<QList<TAuditEntry>()>& write, const QString& what)
{
    if (!FModule.InTransaction())
        FModule.StartTransaction();
    FModule.Execute(QStringLiteral("savepoint ") + kWriteSavepoint);
    QList<TAuditEntry> entries;
    try {
        entries = write();
        // The trail's rows come last: each holds the trail's next number until the commit just after.
        for (const TAuditEntry& entry : entries)
            ActionAudit::AppendToWrite(FModule, entry, what);
        FModule.Execute(QStringLiteral("release savepoint ") + kWriteSavepoint);
    } catch (...) {
        try {
            FModule.Execute(QStringLiteral("rollback to savepoint ") + kWriteSavepoint);
            FModule.Execute(QStringLiteral("release savepoint ") + kWriteSavepoint);
        } catch (const std::exception&) {
            // The connection is gone: its transaction, and the change with it, is never committed.
        }
        throw;
    }
    if (entries.isEmpty())
        return; // nothing changed, nothing to commit
    // Kept open, the transaction keeps the windows' lists with their rows and positions.
    try {
        FModule.CommitRetaining();
    } catch (const std::exception& error) {
        try {
            FModule.Rollback();
        } catch (const std::exception&) {
            // A connection that is gone keeps nothing of its transaction either.
        }
        throw EAuditNotRecorded(
            QStringLiteral("Nada foi gravado: o banco de dados não confirmou a gravação de %1.\n\n%2")
                .arg(what, QString::fromUtf8(error.what())));
    }
}

bool TBDPolycyte::Written(TRecordKind kind, const std::function<QList<TAuditEntry>()>& write, const QString& what)
{
    try {
        WriteRecorded(write, what);
        return true;
    } catch (const EAuditNotRecorded& error) {
        Dialogs().Error(kErrorCaption, error.Message());
    } catch (const EPolycyteError& error) {
        ShowDatabaseError(kind, error.Message());
    }
    return false;
}

bool TBDPolycyte::SavePatient(TPaciente& patient)
{
    if (!ActionAudit::Allowed(FModule, TRight::Register))
        return false;
    if (const QStringList errors = ValidatePatient(patient); !errors.isEmpty()) {
        Dialogs().Error(kErrorCaption, InvalidPatientText(errors));
        return false;
    }

    using TPatientField = QString TPaciente::*;
    for (TPatientField field : std::initializer_list<TPatientField>{
             &TPaciente::Nome, &TPaciente::Prof, &TPaciente::Natural, &TPaciente::Pai, &TPaciente::Mae,
             &TPaciente::Logradouro, &TPaciente::Complemento, &TPaciente::Bairro, &TPaciente::Cidade})
        patient.*field = CapitalizeName(patient.*field);
    patient.Email = kPortuguese.toLower(patient.Email);

    const std::int32_t id = patient.ID;
    const bool saved = Written(
        TRecordKind::Patient,
        [&] {
            const TStoredRecord stored =
                StoreRecord(FModule, patient, kPatientColumns,
                            {"PACIENTE", "Insert into paciente", "Update paciente set ", "PAC_ID"},
                            [&](const TColumn<TPaciente>& c) -> std::optional<QVariant> {
                                const QString& value = patient.*(c.field);
                                if (c.field == &TPaciente::Nascimento)
                                    return DateParameter(value);
                                if (c.field == &TPaciente::Prontuario) // the client library would turn "30x3" into 0
                                    return QVariant::fromValue(NumberFormat::StrToInt(value));
                                return value;
                            });
            return RecordEntries(stored, QStringLiteral("PACIENTE"), patient.ID, patient.ID);
        },
        QStringLiteral("o cadastro do paciente"));
    if (!saved)
        patient.ID = id; // a new patient whose insert was undone has no id
    return saved;
}

std::optional<TPaciente> TBDPolycyte::FindPatient(std::int32_t prontuario)
{
    // A query of its own: the shared lists and the scratch query stay as the windows left them.
    TQuery query(QStringLiteral("FindPatient"),
                 {QStringLiteral("select PAC_ID, PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_NASCIMENTO, PAC_STATUS "
                                 "from PACIENTE where PAC_PRONTUARIO = :prontuario")});
    query.ParamByName(QStringLiteral("prontuario"), prontuario);
    FModule.Open(query);
    if (query.Eof())
        return std::nullopt;
    TPaciente patient;
    patient.ID = query.FieldByName(QStringLiteral("PAC_ID")).toInt();
    patient.Prontuario = query.FieldByName(QStringLiteral("PAC_PRONTUARIO")).toString();
    patient.Nome = query.FieldByName(QStringLiteral("PAC_NOME")).toString();
    patient.Sexo = query.FieldByName(QStringLiteral("PAC_SEXO")).toString().trimmed();
    const QDate born = query.FieldByName(QStringLiteral("PAC_NASCIMENTO")).toDate();
    patient.Nascimento = born.isValid() ? NumberFormat::DateToStr(born) : QString();
    patient.Status = query.FieldByName(QStringLiteral("PAC_STATUS")).toInt();
    return patient;
}

bool TBDPolycyte::SaveDoctor(TMedico& doctor)
{
    if (!ActionAudit::Allowed(FModule, TRight::Register))
        return false;
    if (const QStringList errors = ValidateDoctor(doctor); !errors.isEmpty()) {
        Dialogs().Error(kErrorCaption, errors.first());
        return false;
    }

    using TDoctorField = QString TMedico::*;
    for (TDoctorField field : std::initializer_list<TDoctorField>{
             &TMedico::Nome, &TMedico::Especialidade, &TMedico::Natural, &TMedico::Pai, &TMedico::Mae,
             &TMedico::Logradouro, &TMedico::Complemento, &TMedico::Bairro, &TMedico::Cidade})
        doctor.*field = CapitalizeName(doctor.*field);
    doctor.Email = kPortuguese.toLower(doctor.Email);

    // A birth date that is not a real date is left out: a new doctor gets none, a stored one keeps theirs.
    const bool withBirthDate = IsValidDate(doctor.Nascimento);
    const std::int32_t id = doctor.ID;
    const bool saved = Written(
        TRecordKind::Doctor,
        [&] {
            const TStoredRecord stored = StoreRecord(FModule, doctor, kDoctorColumns,
                                                     {"MEDICO", "Insert into medico", "Update medico set ", "MED_ID"},
                                                     [&](const TColumn<TMedico>& c) -> std::optional<QVariant> {
                                                         if (c.field != &TMedico::Nascimento)
                                                             return doctor.*(c.field);
                                                         if (!withBirthDate)
                                                             return std::nullopt;
                                                         return NumberFormat::StrToDate(doctor.Nascimento);
                                                     });
            return RecordEntries(stored, QStringLiteral("MEDICO"), doctor.ID, std::nullopt);
        },
        QStringLiteral("o cadastro do médico"));
    if (!saved)
        doctor.ID = id;
    return saved;
}

bool TBDPolycyte::SaveExamination(TExame& exam, const TReportPictures& pictures)
{
    TExaminationStore store(FModule, ProgramFolder::Path(), IniSettings ? IniSettings->GetImagesPath() : QString());
    return store.SaveExamination(exam, pictures);
}

bool TBDPolycyte::Inactivate(const char* table, const char* key, const char* status, const QString& notFound,
                             TRecordKind kind, std::int32_t id)
{
    if (!ActionAudit::Allowed(FModule, TRight::Register))
        return false;
    bool found = true;
    const bool written = Written(
        kind,
        [&] {
            const std::optional<int> before = StoredStatus(FModule, table, key, status, id);
            found = before.has_value();
            if (!found || *before != 1)
                return QList<TAuditEntry>{};
            TQuery& query =
                Prepare(FModule.IBQuery,
                        {QStringLiteral("Update %1 set %2=0 ").arg(QLatin1String(table), QLatin1String(status)),
                         QStringLiteral(" where %1=:id").arg(QLatin1String(key))});
            query.ParamByName(QStringLiteral("id"), id);
            FModule.ExecSQL(query);
            return QList<TAuditEntry>{StatusEntry(table, status, id, kind == TRecordKind::Patient, 1, 0)};
        },
        kind == TRecordKind::Patient ? QStringLiteral("a inativação do paciente")
                                     : QStringLiteral("a inativação do médico"));
    if (written && !found) {
        Dialogs().Error(kErrorCaption, notFound);
        return false;
    }
    return written;
}

bool TBDPolycyte::InactivatePatient(std::int32_t id)
{
    return Inactivate("paciente", "PAC_ID", "PAC_STATUS", QStringLiteral("ID não Encontrado!"), TRecordKind::Patient,
                      id);
}

bool TBDPolycyte::InactivateDoctor(std::int32_t id)
{
    return Inactivate("medico", "MED_ID", "MED_STATUS", QStringLiteral("ID do Médico não Encontrado!"),
                      TRecordKind::Doctor, id);
}

bool TBDPolycyte::RestoreDoctors()
{
    if (!ActionAudit::Allowed(FModule, TRight::Register))
        return false;
    return Written(
        TRecordKind::Doctor,
        [&] {
            // Each doctor brought back is a row of the trail of its own.
            QList<TAuditEntry> entries;
            QSqlQuery inactive(FModule.Database());
            inactive.setForwardOnly(true);
            if (!inactive.exec(QStringLiteral("select MED_ID, MED_STATUS from medico where MED_STATUS is distinct "
                                              "from 1 order by MED_ID")))
                ThrowDatabaseError(inactive.lastError());
            while (inactive.next())
                entries << StatusEntry("medico", "MED_STATUS", inactive.value(0).toInt(), false, inactive.value(1), 1);
            if (inactive.lastError().isValid())
                ThrowDatabaseError(inactive.lastError());
            if (!entries.isEmpty())
                FModule.Execute(QStringLiteral("update medico set MED_STATUS=1"));
            return entries;
        },
        QStringLiteral("a reativação dos médicos"));
}

bool TBDPolycyte::RestorePatient(std::int32_t id)
{
    if (!ActionAudit::Allowed(FModule, TRight::Register))
        return false;
    return Written(
        TRecordKind::Patient, [&] { return SwitchPatientStatus(id, 1); }, QStringLiteral("a reativação do paciente"));
}

void TBDPolycyte::SetPatientStatus(std::int32_t id, std::int32_t status)
{
    RequireRight(FModule.User, TRight::Register);
    WriteRecorded([&] { return SwitchPatientStatus(id, status); }, QStringLiteral("a mudança de situação do paciente"));
}

QList<TAuditEntry> TBDPolycyte::SwitchPatientStatus(std::int32_t id, std::int32_t status)
{
    const std::optional<int> before = StoredStatus(FModule, "paciente", "PAC_ID", "PAC_STATUS", id);
    if (!before || *before == status)
        return {};
    TQuery& query =
        Prepare(FModule.IBQuery, {QStringLiteral("Update Paciente set PAC_STATUS=:ParamSTATUS where PAC_ID=:ParamID")});
    query.ParamByName(QStringLiteral("ParamSTATUS"), status);
    query.ParamByName(QStringLiteral("ParamID"), id);
    FModule.ExecSQL(query);
    return {StatusEntry("paciente", "PAC_STATUS", id, true, *before, status)};
}

QString TBDPolycyte::NextDirection(QString& orderBy)
{
    if (orderBy.contains(QLatin1Char('-'))) {
        SortDirection = QStringLiteral("ASC");
        orderBy.remove(0, 1);
    } else if (orderBy.contains(QLatin1Char('+'))) {
        SortDirection = QStringLiteral("DESC");
        orderBy.remove(0, 1);
    } else {
        SortDirection = SortDirection == QLatin1String("ASC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
    }
    return SortDirection;
}

int TBDPolycyte::OpenList(TQuery& query, int recNo, TQuery* countQuery, const char* countColumn)
{
    FModule.Open(query);
    return CountList(query, recNo, countQuery, countColumn);
}

int TBDPolycyte::CountList(TQuery& query, int recNo, TQuery* countQuery, const char* countColumn)
{
    int count = 0;
    if (!query.Model()->canFetchMore()) {
        count = query.Model()->rowCount(); // the first rows fetched were all of them
    } else if (countColumn) {
        count = query.FieldByName(QLatin1String(countColumn)).toInt();
        query.SetRecordCount(count);
    } else if (countQuery) {
        FModule.Open(*countQuery);
        count = countQuery->FieldByName(countQuery->Model()->record().fieldName(0)).toInt();
        countQuery->Close();
        query.SetRecordCount(count);
    } else {
        count = query.RecordCount();
    }
    query.First();
    if (count > 0 && recNo > 1)
        query.MoveTo(std::min(recNo, count) - 1);
    return count;
}

int TBDPolycyte::ListPatients(const QString& name, std::int32_t status, std::int32_t prontuario, const QString& cpf,
                              std::int32_t doctorID, const QString& sex, const QString& dateInitial,
                              const QString& dateFinal, const QString& orderBy, std::int32_t recNo)
{
    FPatientCount.Cancel();
    const bool byDate = IsValidDate(dateInitial) && IsValidDate(dateFinal);
    Conjunction = QStringLiteral("and");
    QString sortColumn = orderBy;
    QString direction;
    if (!orderBy.isEmpty()) {
        direction = NextDirection(sortColumn);
        QStringList allowed = kPatientListColumns.split(QLatin1Char(','));
        allowed << QStringLiteral("PAC_IDADE") << QStringLiteral("PAC_EXMDATA") << QStringLiteral("PAC_TOTALEXAME");
        CheckedSortColumn(sortColumn, allowed);
    }

    // The conditions on the patient's own columns, shared by the list and its count.
    QStringList where;
    QVariantMap parameters;
    if (status <= 1) {
        where << QStringLiteral("where PAC_Status=:status ");
        parameters.insert(QStringLiteral("status"), status);
    } else {
        where << (status == 2 ? QStringLiteral("where PAC_Status>=0 ") : QStringLiteral("where PAC_Status=123 "));
    }
    if (prontuario > 0) {
        where << QStringLiteral("and Pac_Prontuario=:ParamPront ");
        parameters.insert(QStringLiteral("ParamPront"), prontuario);
    } else if (!CpfDigits(cpf).isEmpty()) {
        // CPFs are stored as their digits; "390.533", as the list shows them, finds them too.
        where << QStringLiteral("and Pac_CPF like :ParamCPF escape '\\' ");
        parameters.insert(QStringLiteral("ParamCPF"), ContainingPattern(CpfDigits(cpf)));
    }
    if (!sex.isEmpty()) {
        where << QStringLiteral("and Pac_Sexo=:ParamSexo ");
        parameters.insert(QStringLiteral("ParamSexo"), sex);
    }
    if (!name.trimmed().isEmpty()) {
        const QStringList words = NameWords(name);
        for (int k = 1; k <= words.size(); ++k) {
            const TNameCondition condition = NameCondition(QStringLiteral("PAC_NOME"), words[k - 1], k);
            where << (k == 1 ? QStringLiteral("and ") : Conjunction + QLatin1Char(' ')) + condition.sql;
            if (condition.pattern)
                parameters.insert(QStringLiteral("p%1").arg(k), *condition.pattern);
        }
    }
    // The conditions on the patient's examinations.
    QString examination;
    if (doctorID > 0) {
        examination = QStringLiteral("and Exm_Medico=:ParamDoctor ");
        parameters.insert(QStringLiteral("ParamDoctor"), doctorID);
    } else if (doctorID == 0) {
        examination = QStringLiteral("and Exm_Medico is not NULL ");
    }
    if (byDate) {
        examination += QStringLiteral("and (EXM_DATA between :DataI and :DataF) ");
        parameters.insert(QStringLiteral("DataI"), NumberFormat::StrToDate(dateInitial));
        parameters.insert(QStringLiteral("DataF"), NumberFormat::StrToDate(dateFinal));
    }

    TQuery& query = Prepare(FModule.IBQPacList, {});
    QStringList& sql = query.SQL;
    sql << QStringLiteral("select ") + kPatientListColumns +
               QStringLiteral(",trunc((current_date - PAC_NASCIMENTO) / 365.2422) as PAC_IDADE,");
    QStringList count;
    if (byDate) {
        // One row for each examination date of the patient in the range, with that date's examinations.
        sql.front().replace(0, 6, QStringLiteral("select distinct"));
        sql << QStringLiteral("EXM_DATA as PAC_EXMDATA,")
            << QStringLiteral("count(EXM_ID) as PAC_TOTALEXAME from paciente join exame on PAC_ID=EXM_Paciente ")
            << where << examination
            << QStringLiteral("group by ") + kPatientListColumns + QStringLiteral(",PAC_IDADE,PAC_EXMDATA");
        count << QStringLiteral("select count(*) from (") << sql << QStringLiteral(")");
    } else {
        // One row for each patient. The examinations are counted and tested per patient through its index
        // (the doctor's index left out: a patient has few examinations), so the first rows come back at once
        // even from a clinic's years of patients; a doctor's patients are found through the doctor's index.
        const QString perPatient =
            QStringLiteral("from exame where EXM_Paciente=PAC_ID ") +
            QString(examination).replace(QStringLiteral("Exm_Medico="), QStringLiteral("Exm_Medico+0="));
        sql << QStringLiteral("current_date as PAC_EXMDATA,")
            << QStringLiteral("(select count(EXM_ID) ") + perPatient + QStringLiteral(") as PAC_TOTALEXAME");
        if (doctorID > 0) {
            sql << QStringLiteral("from paciente join (select distinct EXM_Paciente as DOCTOR_PATIENT from exame ") +
                       QStringLiteral("where Exm_Medico=:ParamDoctor) D on D.DOCTOR_PATIENT=PAC_ID ");
            count << QStringLiteral(
                         "select count(distinct EXM_Paciente) from exame join paciente on PAC_ID=EXM_Paciente ")
                  << where << examination;
        } else {
            sql << QStringLiteral("from paciente ");
            count << QStringLiteral("select count(*) from paciente ") << where;
        }
        sql << where;
        if (doctorID == 0) {
            sql << QStringLiteral("and exists (select 1 ") + perPatient + QStringLiteral(") ");
            count << QStringLiteral("and exists (select 1 ") + perPatient + QStringLiteral(") ");
        }
    }
    // With a filter that leaves few patients, sorting them beats walking a whole index in order; the empty
    // concatenation and the second sort key keep the order and let the engine choose so. Once every row is
    // sorted anyway, the same statement also counts them. Without such a filter the engine walks the index of
    // the sort column (names, ids and record numbers have one each way), so the first rows and any page of
    // them come back without sorting every patient; a unique column needs no second key.
    const bool selective = prontuario > 0 || !cpf.isEmpty() || !name.trimmed().isEmpty() || doctorID > 0 || byDate;
    if (selective)
        sql.insert(1, QStringLiteral("count(*) over () as PAC_ROWCOUNT,"));
    if (orderBy.isEmpty()) {
        sql << (selective ? QStringLiteral("order by PAC_NOME||''") : QStringLiteral("order by PAC_NOME"));
    } else {
        const auto is = [&](const char* column) {
            return sortColumn.compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
        };
        const bool alone = is("PAC_NOME") || (!selective && (is("PAC_ID") || is("PAC_PRONTUARIO")));
        sql << QStringLiteral("order by ") + sortColumn + QLatin1Char(' ') + direction +
                   (alone ? QString() : QStringLiteral(" ,PAC_NOME ASC"));
    }
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        query.ParamByName(it.key(), it.value());
    LastPatientSQL = sql.join(QLatin1Char('\n'));
    LastPatientParameters = parameters;

    if (selective)
        return OpenList(query, recNo, nullptr, "PAC_ROWCOUNT");
    if (doctorID == 0 && FCountInSlices) {
        FModule.Open(query);
        if (!query.Model()->canFetchMore()) // the first rows fetched were all of them
            return CountList(query, recNo);
        count << QStringLiteral("and PAC_ID between :SliceFrom and :SliceTo");
        FCountedOpening = query.Openings();
        FPatientCount.Start(count, parameters);
        query.First();
        return kCountPending;
    }
    Prepare(FCount, count);
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        FCount.ParamByName(it.key(), it.value());
    return OpenList(query, recNo, &FCount);
}

int TBDPolycyte::ListDoctors(const QString& name, std::int32_t status, const QString& orderBy)
{
    if (!orderBy.isEmpty())
        CheckedSortColumn(orderBy, kDoctorListColumns);
    TQuery& query = Prepare(FModule.IBQMedList, {});
    QStringList& sql = query.SQL;
    if (!name.isEmpty()) {
        const QStringList words = NameWords(name);
        sql << QStringLiteral("select * from MEDICO where ");
        for (int k = 1; k <= words.size(); ++k) {
            const TNameCondition condition = NameCondition(QStringLiteral("MED_NOME"), words[k - 1], k);
            sql << (k > 1 ? Conjunction + QLatin1Char(' ') : QString()) + condition.sql;
            if (condition.pattern)
                query.ParamByName(QStringLiteral("p%1").arg(k), *condition.pattern);
        }
        sql << QStringLiteral("and MED_STATUS=:status ");
        sql << (orderBy.isEmpty() ? QStringLiteral("order by MED_NOME") : QStringLiteral("order by ") + orderBy);
    } else {
        sql << QStringLiteral("select * from MEDICO where MED_Status=:status order by ") +
                   (orderBy.isEmpty() ? QStringLiteral("MED_NOME") : orderBy + QStringLiteral(" ASC"));
    }
    query.ParamByName(QStringLiteral("status"), status);
    return OpenList(query, 1);
}

int TBDPolycyte::ListExaminations(std::int32_t patientID, std::int32_t doctorID, const QString& dateInitial,
                                  const QString& dateFinal, const QString& orderBy)
{
    QString sortColumn = orderBy;
    QString direction;
    if (!orderBy.isEmpty()) {
        direction = NextDirection(sortColumn);
        CheckedSortColumn(sortColumn, kExaminationListColumns);
    }
    TQuery& query =
        Prepare(FModule.IBQExmList, {QStringLiteral("select * from EXAME_RESUMO "), QStringLiteral("where ")});
    QStringList& sql = query.SQL;
    if (doctorID != 0) {
        sql << QStringLiteral("(EXM_PACIENTE=:paciente and ") << QStringLiteral(" EXM_MEDICO=:medico) ");
        query.ParamByName(QStringLiteral("medico"), doctorID);
    } else {
        sql << QStringLiteral("(EXM_PACIENTE=:paciente) ");
    }
    query.ParamByName(QStringLiteral("paciente"), patientID);
    if (IsValidDate(dateInitial) && IsValidDate(dateFinal)) {
        sql << QStringLiteral(" and (EXM_DATA between :DataInicial and :DataFinal) ");
        query.ParamByName(QStringLiteral("DataInicial"), NumberFormat::StrToDate(dateInitial));
        query.ParamByName(QStringLiteral("DataFinal"), NumberFormat::StrToDate(dateFinal));
    }
    sql << (orderBy.isEmpty() ? QStringLiteral("Order by EXM_Data desc, EXM_Hora desc")
                              : QStringLiteral("Order by ") + sortColumn + QLatin1Char(' ') + direction);
    return OpenList(query, 1);
}

QString TBDPolycyte::GetDatabaseVersion()
{
    TQuery& query = FModule.IBQDBINFO;
    query.SQL = QStringList{QStringLiteral("select * from DB_INFO")};
    FModule.Open(query);
    return query.FieldByName(QStringLiteral("DB_VERSION")).toString();
}

bool TBDPolycyte::UpgradeDatabase()
{
    QString version;
    try {
        version = GetDatabaseVersion();
        if (const QString refusal = SchemaUpgrade::WriteRefusal(version); !refusal.isEmpty()) {
            Dialogs().Error(QStringLiteral("ERRO"), refusal);
            return false;
        }
        if (SchemaUpgrade::CompareVersions(version, QLatin1String(SchemaUpgrade::kCurrentVersion)) == 0)
            return true;
        // A person's own login may not change the database's structure: the installation upgrades it as its owner.
        if (FModule.PersonalLogins) {
            Dialogs().Error(QStringLiteral("ERRO"),
                            QStringLiteral("O banco de dados está na versão %1 e este programa precisa da versão %2. "
                                           "Ele é atualizado pela instalação do programa (polycyte-dbtool upgrade, "
                                           "com a senha do dono do banco): avise o responsável pela informática.")
                                .arg(version, QLatin1String(SchemaUpgrade::kCurrentVersion)));
            return false;
        }
        if (version == QLatin1String("1.0.0.0"))
            SchemaUpgrade::MakeCpfOptional(FModule);
        SchemaUpgrade::AddFollowUpBaselines(FModule);
        SchemaUpgrade::AddMeasurementPrecision(FModule);
        SchemaUpgrade::AddAuditTrail(FModule);
        SchemaUpgrade::AddExaminationOrder(FModule);
        SchemaUpgrade::AddTracedFigures(FModule);
        SchemaUpgrade::AddAccountsAndSignatures(FModule);
        SchemaUpgrade::AddExaminationUids(FModule);
        SchemaUpgrade::AddServerRoles(FModule);
        // Only the stamp read is moved: one written meanwhile by another workstation is not taken back.
        FModule.IBQuery.Clear();
        FModule.IBQuery.SQL = QStringList{QStringLiteral("update DB_INFO set DB_VERSION = :version "
                                                         "where DB_VERSION = :previous")};
        FModule.IBQuery.ParamByName(QStringLiteral("version"), QLatin1String(SchemaUpgrade::kCurrentVersion));
        FModule.IBQuery.ParamByName(QStringLiteral("previous"), version);
        FModule.ExecSQL(FModule.IBQuery);
        FModule.Commit();
    } catch (const std::exception& error) {
        Dialogs().Error(QStringLiteral("ERRO"),
                        QStringLiteral("Não foi possível atualizar o banco de dados da versão %1 para a versão %2:\n\n%3")
                            .arg(version, QLatin1String(SchemaUpgrade::kCurrentVersion), QString::fromUtf8(error.what())));
        return false;
    }
    return true;
}
