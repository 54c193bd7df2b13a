/*
 * Maps the choices made on "Edição" onto the overlay's display flags.
 */
#include "EditingDisplay.h"

TOverlayDisplay TEditingDisplay::Overlay() const
{
    return {ColourBySides, Outline != TOutlineChoice::EdgesOnly, Outline != TOutlineChoice::CentresOnly,
            Transparency};
}
