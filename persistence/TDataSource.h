// What a grid binds to: a list query's rows while enabled, no rows while disabled.
#pragma once

#include <QIdentityProxyModel>

class TQuery;

class TDataSource : public QIdentityProxyModel {
    Q_OBJECT
public:
    TDataSource(const QString& name, TQuery& query);
    void SetEnabled(bool enabled);
    bool Enabled() const { return sourceModel() != nullptr; }
    TQuery& DataSet() { return FQuery; }
    // Says that the query was opened again with the same statement and its current row put back (after a commit
    // closed it), so a grid shows that row as current again.
    void AnnounceReopened() { emit Reopened(); }

signals:
    void Reopened();

private:
    TQuery& FQuery;
};
