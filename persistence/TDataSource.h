// What a grid binds to: a list query's rows while enabled, no rows while disabled.
#pragma once

#include <QIdentityProxyModel>

class TQuery;

class TDataSource : public QIdentityProxyModel {
public:
    TDataSource(const QString& name, TQuery& query);
    void SetEnabled(bool enabled);
    bool Enabled() const { return sourceModel() != nullptr; }
    TQuery& DataSet() { return FQuery; }

private:
    TQuery& FQuery;
};
