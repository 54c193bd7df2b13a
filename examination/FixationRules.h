// The eye and fixation rules of an examination: which side a fixation hour lies on for each eye, which light
// shows it, and how eye and fixation are written for the operator.
#pragma once

#include "Fixation.h"

#include <QString>
#include <cstdint>

// Eye codes, as frames and examination records store them.
constexpr std::uint8_t kEyeOD = 0; // right eye
constexpr std::uint8_t kEyeOS = 1; // left eye

// The other eye.
constexpr std::uint8_t OtherEye(std::uint8_t eye) { return eye == kEyeOD ? kEyeOS : kEyeOD; }

// "OD" or "OS".
QString EyeName(std::uint8_t eye);

// True for the clock hours a fixation light stands at: 0 (centre), 2, 4, 6, 8, 10 and 12.
bool IsFixationHour(int hour);

// The fixation for a chosen hour on that eye: hours 2 and 4 are nasal ("N") on the right eye and temporal
// ("T") on the left, hours 8 and 10 the other way round, and 0, 6 and 12 have no side.
TFixation FixationFor(int hour, std::uint8_t eye);

// The light that shows the hour, as TSerial::SetLight numbers it: 12h 1, 2h 2, 4h 3, 6h 4, 8h 5, 10h 6 and the
// centre (0h) 7.
int FixationLight(int hour);

// The fixation as the operator reads it: "2h (N)" for the hours 2, 4, 8 and 10, the hour alone ("6h") for 0, 6
// and 12 (whatever side a stored record carries) and for a record without a side.
QString FixationText(const TFixation& fixation);
