/*
 * Enabling binds the proxy to its query's model; disabling detaches it, showing no rows.
 */
#include "TDataSource.h"

#include "TQuery.h"

TDataSource::TDataSource(const QString& name, TQuery& query) : FQuery(query) { setObjectName(name); }

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled != Enabled())
        setSourceModel(enabled ? FQuery.Model() : nullptr);
}
