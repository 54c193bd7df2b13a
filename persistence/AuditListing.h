// What the audit window lists and checks: the trail's rows newest first through the administrator's filters, as
// texts for the grid, and the integrity check with its verdict in the operator's words. Both read the trail apart
// from the program's transaction (TDataModule1::RunApart), so they show every row committed until now, by any
// workstation, and leave the other windows' lists as they are. Every value typed into a filter is a parameter of
// the statement, never part of its text.
#pragma once

#include "AuditTrail.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TDataModule1;

struct TAuditFilter {
    QDate From;      // the first day (local time); invalid: from the first row
    QDate To;        // the last day, whole (local time); invalid: up to now
    QString User;    // part of the user's name, in any case; empty: anyone
    QString Action;  // the action as recorded ("imprimir"); empty: any
    QString Patient; // a patient's record number, or part of the name in any case; empty: any or none
};

// One row of the trail as the window shows it.
struct TAuditListRow {
    int Id = 0;
    QString Moment; // local time, dd/MM/yyyy HH:mm:ss
    QString User;
    QString Station;
    QString Action;
    QString Table;
    QString Record;  // the id of the row acted on
    QString Patient; // "<record number> - <name>", or "código <id>" when the register no longer has the patient
    QString Detail;
};

struct TAuditListing {
    QList<TAuditListRow> Rows;
    bool More = false; // more rows match the filter than were listed
};

namespace AuditListing {

// How many rows a listing holds at most: the newest of those that match.
constexpr int kLimit = 1000;

// The actions the program records, for the window's choice of action.
QStringList KnownActions();

// The rows matching the filter, newest first, at most limit of them. Throws EDatabaseError when the trail cannot
// be read.
TAuditListing List(TDataModule1& module, const TAuditFilter& filter, int limit = kLimit);

// The line over the grid: how many rows are shown, and when there are more, that only the newest are.
QString CountText(const TAuditListing& listing, int limit = kLimit);

// Checks the whole trail as committed until now (TAuditTrail::Verify). Throws EDatabaseError when it cannot be
// read.
TAuditVerification Verify(TDataModule1& module);

// What a glance at the end of the trail shows wrong (TAuditTrail::Alert), as committed until now; empty when
// nothing. Throws EDatabaseError when it cannot be read.
QString Alert(TDataModule1& module);

// The verdict: "A trilha de auditoria está íntegra (N registros)." or the first broken row with the reason.
QString VerificationText(const TAuditVerification& result);

} // namespace AuditListing
