// The three detection sensitivities of the page "Imagens capturadas", their values and the explanations
// shown when the pointer is over their buttons.
#pragma once

#include <QString>

enum class TSensitivityLevel { High, Normal, Low };

// -2.5 for "Alta", -3.0 for "Normal", -3.5 for "Baixa".
double SensitivityValue(TSensitivityLevel level);
// The button that matches a frame's stored value: -2.5 "Alta", -3.5 "Baixa", anything else "Normal".
TSensitivityLevel SensitivityLevelOf(double value);
// The explanation under the buttons while the pointer is over the level's button.
QString SensitivityExplanation(TSensitivityLevel level);
