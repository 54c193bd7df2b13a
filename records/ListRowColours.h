// The colours of a record list's rows: active rows blue, inactive rows red, the current row in full colour.
#pragma once

#include <QColor>
#include <cstdint>

struct TRowColours {
    QColor background;
    QColor text;
};

// The colours of a row from the status and id that decide them (the drawn row's, or for an examination list
// its patient's) and whether the row is the current one. An id of 0 or less on the current row means the
// list is empty: white on white.
TRowColours RowColours(std::int32_t status, std::int32_t id, bool current);

// The colours the status check boxes wear, so they double as a legend.
QColor ActiveRowColour();
QColor InactiveRowColour();
