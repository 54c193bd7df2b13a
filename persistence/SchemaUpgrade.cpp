#include "SchemaUpgrade.h"

#include "UfrmDataModule.h"

namespace SchemaUpgrade {

namespace {

bool Exists(TDataModule1& module, const QString& statement)
{
    TQuery& query = module.Lookup(statement, {});
    const bool found = !query.Eof();
    query.Close();
    return found;
}

} // namespace

// The first databases changed the column by writing RDB$RELATION_FIELDS directly; the engine no longer
// allows writing its system tables, so the same change is made with its own statements.
void MakeCpfOptional(TDataModule1& module)
{
    if (Exists(module, QStringLiteral("select 1 from RDB$RELATION_CONSTRAINTS "
                                      "where RDB$CONSTRAINT_NAME = 'INTEG_6' and RDB$RELATION_NAME = 'PACIENTE'")))
        module.Execute(QStringLiteral("alter table PACIENTE drop constraint INTEG_6"));
    if (Exists(module, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PACIENTE' "
                                      "and RDB$FIELD_NAME = 'PAC_CPF' and RDB$NULL_FLAG = 1")))
        module.Execute(QStringLiteral("alter table PACIENTE alter PAC_CPF drop not null"));
}

void AddFollowUpBaselines(TDataModule1& module)
{
    if (Exists(module, QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'EVOLUCAO_REFERENCIA'")))
        return;
    module.Execute(QStringLiteral("create table EVOLUCAO_REFERENCIA (EVR_PACIENTE integer not null, "
                                  "EVR_OLHO integer not null, EVR_EXAME integer not null, "
                                  "constraint PK_EVOLUCAO_REFERENCIA primary key (EVR_PACIENTE, EVR_OLHO))"));
}

} // namespace SchemaUpgrade
