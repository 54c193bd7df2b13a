/*
 * Picks a list row's background and text colours from its status, its id and whether it is
 * current.
 */
#include "ListRowColours.h"

QColor ActiveRowColour() { return QColor(0xD0, 0xD0, 0xFF); }
QColor InactiveRowColour() { return QColor(0xFF, 0xD0, 0xD0); }

TRowColours RowColours(std::int32_t status, std::int32_t id, bool current)
{
    // A non-current row gets the light active colour for status 1, otherwise the light inactive
    // colour, always with black text.
    if (!current)
        return {status == 1 ? ActiveRowColour() : InactiveRowColour(), Qt::black};
    if (status == 1)
        return {QColor(0x00, 0x00, 0xFF), Qt::white};
    // A current row whose status is not 1 turns strong red only when its id is positive.
    if (id > 0)
        return {QColor(0xFF, 0x00, 0x00), Qt::white};
    return {Qt::white, Qt::white};
}
