/*
 * Brings an existing database up to the schema a new one gets, one step per function. Each step
 * first asks the engine's system tables (RDB$…) whether the object is already there, so running a
 * step again changes nothing. Some steps commit partway because the engine lets triggers and rows
 * use new columns and tables only after they are committed. AddSchemaObjects and
 * AddExaminationColumns take their statements from DatabaseCreator::SchemaStatements, so an
 * upgraded database gets the same definitions as a new one. CompareVersions and WriteRefusal judge
 * whether this program may write to a database of a given version.
 */
#include "SchemaUpgrade.h"

#include "DatabaseCreator.h"
#include "ExamUids.h"
#include "PolycyteError.h"
#include "UfrmDataModule.h"

#include <QRegularExpression>
#include <QStringList>

namespace SchemaUpgrade {

namespace {

bool Exists(TDataModule1& module, const QString& statement, const QVariantMap& parameters = {})
{
    // Runs on the module's scratch query: true when at least one row comes back, and the query is
    // closed either way.
    TQuery& query = module.Lookup(statement, parameters);
    const bool found = !query.Eof();
    query.Close();
    return found;
}

} // namespace

// The first databases changed the column by writing RDB$RELATION_FIELDS directly; the engine no longer
// allows writing its system tables, so the same change is made with its own statements.
void MakeCpfOptional(TDataModule1& module)
{
    // The two checks are independent, so a database that already lacks one of the two still gets
    // the other change.
    if (Exists(module, QStringLiteral("select 1 from RDB$RELATION_CONSTRAINTS "
                                      "where RDB$CONSTRAINT_NAME = 'INTEG_6' and RDB$RELATION_NAME = 'PACIENTE'")))
        module.Execute(QStringLiteral("alter table PACIENTE drop constraint INTEG_6"));
    if (Exists(module, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PACIENTE' "
                                      "and RDB$FIELD_NAME = 'PAC_CPF' and RDB$NULL_FLAG = 1")))
        module.Execute(QStringLiteral("alter table PACIENTE alter PAC_CPF drop not null"));
}

void AddFollowUpBaselines(TDataModule1& module)
{
    // An existing table is left as it is; its columns are not compared.
    if (Exists(module, QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'EVOLUCAO_REFERENCIA'")))
        return;
    // The primary key on patient and eye allows one baseline per eye of each patient, at most.
    module.Execute(QStringLiteral("create table EVOLUCAO_REFERENCIA (EVR_PACIENTE integer not null, "
                                  "EVR_OLHO integer not null, EVR_EXAME integer not null, "
                                  "constraint PK_EVOLUCAO_REFERENCIA primary key (EVR_PACIENTE, EVR_OLHO))"));
}

void AddMeasurementPrecision(TDataModule1& module)
{
    // Only literal column names are spliced into the statement text.
    const auto has = [&module](const char* column) {
        return Exists(module, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'EXAME' "
                                             "and RDB$FIELD_NAME = '%1'")
                                  .arg(QLatin1String(column)));
    };
    if (!has("EXM_CELULASCONTADAS"))
        module.Execute(QStringLiteral("alter table EXAME add EXM_CELULASCONTADAS integer"));
    if (!has("EXM_PRECISAODENS"))
        module.Execute(QStringLiteral("alter table EXAME add EXM_PRECISAODENS numeric(18,3)"));
}

namespace {

// Creates, each only when it is missing, the schema's tables, exceptions, triggers and indexes whose name matches
// the pattern. The schema's statements are taken as they stand, so an upgraded database gets exactly the objects,
// triggers and messages a new one has.
void AddSchemaObjects(TDataModule1& module, const QRegularExpression& names, const QString& what)
{
    // DESCENDING covers descending indexes. VIEW is recognised, but no lookup exists for it, so a
    // view whose name matches the pattern throws below.
    static const QRegularExpression created(
        QStringLiteral("^CREATE\\s+(?:DESCENDING\\s+)?(TABLE|EXCEPTION|TRIGGER|INDEX|VIEW)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QMap<QString, QString> lookups{
        {QStringLiteral("TABLE"), QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :name")},
        {QStringLiteral("EXCEPTION"), QStringLiteral("select 1 from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = :name")},
        {QStringLiteral("TRIGGER"), QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = :name")},
        {QStringLiteral("INDEX"), QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = :name")},
    };
    int found = 0;
    for (const QString& statement : DatabaseCreator::SchemaStatements()) {
        const QRegularExpressionMatch match = created.match(statement);
        if (!match.hasMatch())
            continue;
        // Names are uppercased because the system tables hold unquoted identifiers in upper case.
        const QString kind = match.captured(1).toUpper(), name = match.captured(2).toUpper();
        if (!names.match(name).hasMatch())
            continue;
        if (!lookups.contains(kind))
            throw EPolycyteError(QStringLiteral("Comando do esquema não reconhecido: %1").arg(statement.left(60)));
        // Every matching object is counted, whether it is created or already there, so a second
        // run still finds them; zero means the schema's statements have none by that name.
        ++found;
        // Objects are looked up by name only: an existing object of that name keeps its definition
        // even when it differs from the schema's.
        if (!Exists(module, lookups.value(kind), {{QStringLiteral("name"), name}}))
            module.Execute(statement);
    }
    if (found == 0)
        throw EPolycyteError(QStringLiteral("O esquema do programa não tem %1").arg(what));
}

} // namespace

void AddAuditTrail(TDataModule1& module)
{
    // The pattern is unanchored, so it takes every object whose name contains AUDITORIA.
    static const QRegularExpression names(QStringLiteral("AUDITORIA"));
    AddSchemaObjects(module, names, QStringLiteral("a trilha de auditoria"));
}

void AddAccountsAndSignatures(TDataModule1& module)
{
    const auto has = [&module](const char* column) {
        return Exists(module, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'EXAME' "
                                             "and RDB$FIELD_NAME = '%1'")
                                  .arg(QLatin1String(column)));
    };
    if (!has("EXM_ASSINADOPOR"))
        module.Execute(QStringLiteral("alter table EXAME add EXM_ASSINADOPOR integer"));
    if (!has("EXM_ASSINADOEM"))
        module.Execute(QStringLiteral("alter table EXAME add EXM_ASSINADOEM timestamp"));
    if (!has("EXM_ASSINATURA"))
        module.Execute(QStringLiteral("alter table EXAME add EXM_ASSINATURA char(64)"));
    if (!has("EXM_PDFASSINADO"))
        module.Execute(QStringLiteral("alter table EXAME add EXM_PDFASSINADO varchar(100)"));
    // The trigger on EXAME names the new columns, which the engine sees only once they are committed.
    module.Commit();
    // Also unanchored: any table, exception, trigger or index whose name contains one of the three
    // words.
    static const QRegularExpression names(QStringLiteral("USUARIO|ADENDO|EXAME_ASSINADO"));
    AddSchemaObjects(module, names, QStringLiteral("as contas e as assinaturas"));
}

namespace {

// Adds the EXAME columns that are missing; once any was added, commits them and, where the trigger that keeps a
// signed examination unchanged exists, replaces it by the schema's, which names them, as soon as every column that
// one names is there.
void AddExaminationColumns(TDataModule1& module, std::initializer_list<std::pair<const char*, const char*>> columns)
{
    bool added = false;
    for (const auto& [column, type] : columns) {
        if (Exists(module, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'EXAME' "
                                          "and RDB$FIELD_NAME = '%1'")
                               .arg(QLatin1String(column))))
            continue;
        // Column and type come from the literal pairs the callers pass.
        module.Execute(QStringLiteral("alter table EXAME add %1 %2").arg(QLatin1String(column), QLatin1String(type)));
        added = true;
    }
    // With nothing added, there is no commit and the trigger is left untouched.
    if (!added)
        return;
    // The trigger can name the columns only once they are committed.
    module.Commit();
    // A database without the trigger is left without it; it is not created here.
    if (!Exists(module,
                QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'EXAME_ASSINADO_ALTERACAO'")))
        return;
    static const QRegularExpression trigger(QStringLiteral("^CREATE\\s+TRIGGER\\s+EXAME_ASSINADO_ALTERACAO\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression named(QStringLiteral("\\bNEW\\.(\\w+)"));
    for (const QString& statement : DatabaseCreator::SchemaStatements()) {
        if (trigger.match(statement).hasMatch()) {
            // A database stamped before a later step's columns (1.5.0.0: the order's are added, the traced figures'
            // not yet) would refuse the schema's trigger: it is replaced by the step that adds the last of them.
            for (auto column = named.globalMatch(statement); column.hasNext();) {
                if (!Exists(module, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
                                                   "'EXAME' and RDB$FIELD_NAME = :name"),
                            {{QStringLiteral("name"), column.next().captured(1).toUpper()}}))
                    return;
            }
            // "CREATE TRIGGER EXAME_ASSINADO_ALTERACAO …" becomes "CREATE OR ALTER TRIGGER
            // EXAME_ASSINADO_ALTERACAO …", replacing the existing trigger in place.
            module.Execute(QStringLiteral("CREATE OR ALTER") + statement.mid(QStringLiteral("CREATE").size()));
            return;
        }
    }
    // Reached only when no schema statement defines the trigger.
    throw EPolycyteError(QStringLiteral("O esquema do programa não tem a trava do exame assinado"));
}

} // namespace

void AddExaminationOrder(TDataModule1& module)
{
    AddExaminationColumns(
        module, {{"EXM_ACESSO", "varchar(16)"}, {"EXM_PROCEDIMENTO", "varchar(16)"}, {"EXM_ESTUDOUID", "varchar(64)"}});
}

void AddTracedFigures(TDataModule1& module)
{
    AddExaminationColumns(module, {{"EXM_BORDAS_CELULAS", "integer"},
                                   {"EXM_BORDAS_DENSIDADE", "integer"},
                                   {"EXM_BORDAS_AREAMED", "numeric(18,3)"},
                                   {"EXM_BORDAS_COEFVAR", "numeric(18,3)"},
                                   {"EXM_BORDAS_HEXAGONAIS", "numeric(18,1)"}});
}

void AddExaminationUids(TDataModule1& module)
{
    // The column is added before the EXAME_UID objects are created, and both are committed
    // together below.
    if (!Exists(module, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'DB_INFO' "
                                       "and RDB$FIELD_NAME = 'DB_UIDRAIZ'")))
        module.Execute(QStringLiteral("alter table DB_INFO add DB_UIDRAIZ varchar(20)"));
    static const QRegularExpression names(QStringLiteral("^EXAME_UID$"));
    AddSchemaObjects(module, names, QStringLiteral("os identificadores DICOM dos exames"));
    // The table and the column take rows only once committed.
    module.Commit();
    // Examinations stored until now may have gone out already under the identifiers of then: they keep them.
    module.Execute(QStringLiteral("insert into EXAME_UID (EXU_EXAME) select EXM_ID from EXAME "
                                  "where not exists (select 1 from EXAME_UID where EXU_EXAME = EXM_ID)"));
    // Only a null or blank DB_UIDRAIZ is filled, so a database's number, once set, survives later
    // runs.
    module.Execute(QStringLiteral("update DB_INFO set DB_UIDRAIZ = '%1' where coalesce(DB_UIDRAIZ, '') = ''")
                       .arg(ExamUids::NewDatabaseNumber()));
}

void AddServerRoles(TDataModule1& module)
{
    // The password column is made nullable only while it still carries the not-null flag.
    if (Exists(module, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'USUARIO' "
                                      "and RDB$FIELD_NAME = 'USU_SENHA' and RDB$NULL_FLAG = 1")))
        module.Execute(QStringLiteral("alter table USUARIO alter USU_SENHA drop not null"));
    // With a default of 0 and not null, every existing account gets 0 in the new column.
    if (!Exists(module, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'USUARIO' "
                                       "and RDB$FIELD_NAME = 'USU_TROCARSENHA'")))
        module.Execute(QStringLiteral("alter table USUARIO add USU_TROCARSENHA smallint default 0 not null"));
    // The column changes are committed before the roles are added.
    module.Commit();
    DatabaseCreator::AddRoles(module);
}

std::optional<int> CompareVersions(const QString& a, const QString& b)
{
    // Each version must have exactly four dot-separated parts, each a non-negative integer;
    // "1.2.3" or "1.a.0.0" gives no order.
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    if (left.size() != 4 || right.size() != 4)
        return std::nullopt;
    for (int k = 0; k < 4; ++k) {
        bool leftRead = false, rightRead = false;
        const int l = left[k].toInt(&leftRead), r = right[k].toInt(&rightRead);
        if (!leftRead || !rightRead || l < 0 || r < 0)
            return std::nullopt;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

QString WriteRefusal(const QString& version)
{
    // An unreadable version or a newer one gives a message; an equal or older one gives an empty
    // text.
    const std::optional<int> order = CompareVersions(version, QLatin1String(kCurrentVersion));
    if (!order)
        return QStringLiteral("O banco de dados tem a versão \"%1\", que este programa não reconhece (ele conhece "
                              "até a versão %2). Para não danificar os dados, nada será gravado nele: verifique o banco "
                              "de dados configurado ou fale com o suporte técnico.")
            .arg(version, QLatin1String(kCurrentVersion));
    if (*order > 0)
        return QStringLiteral("O banco de dados tem a versão %1, mais nova que a versão %2 que este programa conhece: "
                              "ele foi atualizado por uma versão mais nova do Polycyte. Para não danificar os dados, "
                              "nada será gravado nele: instale nesta estação a versão mais nova do programa.")
            .arg(version.trimmed(), QLatin1String(kCurrentVersion));
    return {};
}

} // namespace SchemaUpgrade
