// The Insert and Delete keys over a patient list: after the operator's yes, the current patient becomes active
// or inactive. The patient register and the examination browser both offer them.
#pragma once

class TBDPolycyte;
class TListGrid;

// Asks, then switches the current row's patient to active (Insert, when not active) or inactive (Delete, when
// active). True when a status was switched, so the caller refreshes its list.
bool SwitchPatientStatusByKey(TListGrid& grid, TBDPolycyte& access, int key);
