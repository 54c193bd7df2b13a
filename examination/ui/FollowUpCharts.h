// The follow-up's two charts drawn with Qt Charts, the same way in the window and on the printed page:
// density against date for both eyes with each baseline marked, and CV and hexagonal share against date.
#pragma once

#include "FollowUp.h"

class QChart;

// Each replaces the chart's series and axes with the follow-up's measured examinations; dates read dd/mm/yyyy.
void ShowFollowUpDensity(QChart& chart, const TFollowUp& followUp);
void ShowFollowUpShape(QChart& chart, const TFollowUp& followUp);
