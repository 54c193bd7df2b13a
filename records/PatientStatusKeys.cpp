/*
 * Turns the Insert and Delete keys over a patient list into a status change for the current row's
 * patient, but only after a yes from the operator; the result tells the caller whether to reload
 * its list.
 */
#include "PatientStatusKeys.h"

#include "Dialogs.h"
#include "ListGrid.h"
#include "UDataBasePolycyte.h"

bool SwitchPatientStatusByKey(TListGrid& grid, TBDPolycyte& access, int key)
{
    const int row = grid.CurrentRowNumber();
    // With no current row, or any other key, nothing is asked or changed.
    if (row < 0 || (key != Qt::Key_Insert && key != Qt::Key_Delete))
        return false;
    const TListGrid::TRowStatus current = grid.RowStatus(row);
    // Insert on an active patient, or Delete on one not active, falls through to false without
    // asking.
    if (key == Qt::Key_Insert && current.status != 1) {
        if (!Dialogs().Question(QStringLiteral("Aviso"), QStringLiteral("Deseja Tornar Este Paciente Ativo?")))
            return false;
        access.SetPatientStatus(current.id, 1);
        return true;
    }
    if (key == Qt::Key_Delete && current.status == 1) {
        if (!Dialogs().Question(QStringLiteral("Aviso"), QStringLiteral("Deseja Tornar Este Paciente Inativo?")))
            return false;
        access.SetPatientStatus(current.id, 0);
        return true;
    }
    return false;
}
