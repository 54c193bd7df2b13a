// The follow-up of a patient's endothelium over time: for each eye, the stored examinations oldest first with
// their change of density from a baseline, and the least-squares rate of that change per year. Plain data
// computed from stored examinations; the window, the charts and the printed page show it.
#pragma once

#include "Records.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Two examinations at least this many days apart are needed before a rate is given.
inline constexpr int kMinimumRateSpanDays = 30;

// One examination of an eye as the follow-up shows it.
struct TFollowUpRow {
    std::int32_t ExamId = 0;
    QDate Date;         // null when the examination has no date
    QString DateText;   // dd/mm/yyyy (with the time when the eye has another examination that day), or "sem data"
    QString AgeText;    // whole years at the examination; empty without a birth date or a date
    QString Density;    // cells/mm²
    QString Precision;  // "±3,1": the density's 95 % precision, percent; "—" when not kept
    QString CV;         // %
    QString Hexagonal;  // % of the cells counted
    QString Pachymetry; // µm
    QString Frames;
    QString Doctor;
    QString ChangeCells;   // "+12", "-150", "0"; "—" when the row cannot be compared with the baseline
    QString ChangePercent; // "-5,3"; "—" likewise
    QString Note;          // "Referência", "Sem células contadas", "Sem data"
    // A dated examination with counted cells: it may be the baseline and takes part in the rate and the charts.
    bool Measured = false;
    bool Baseline = false;
    double DensityValue = 0.0;
    double CVPercent = 0.0;
    double HexagonalPercent = 0.0;
};

// The least-squares slope of density against time, or why there is none.
struct TFollowUpRate {
    bool Available = false;
    double CellsPerYear = 0.0;   // cells/mm² per year; negative when cells are lost
    double PercentPerYear = 0.0; // the same in % of the baseline's density
    int Points = 0;              // examinations the slope was fitted over
    int SpanDays = 0;            // from the first to the last of them
    QString Text;                // the rate as the window and the page show it, or the reason for none
};

struct TFollowUpEye {
    int Eye = 0;                    // 0 OD, 1 OS
    std::vector<TFollowUpRow> Rows; // dated rows oldest first (same day: by time, then id), undated rows last
    int BaselineRow = -1;           // index into Rows; -1 when no row can be the baseline
    bool BaselineChosen = false;    // the operator's stored choice is in effect, not the oldest examination
    QString BaselineNote;           // why a stored choice was not used, else empty
    TFollowUpRate Rate;
    QString State; // what the eye shows when it has no examination, else empty
};

struct TFollowUp {
    std::array<TFollowUpEye, 2> Eyes;
    int WithoutEye = 0; // examinations stored without a known eye, shown in neither
    QString State;      // "Nenhum exame ..." when neither eye has an examination, else empty
};

// The follow-up of both eyes from the patient's examinations (any order, either eye; Olho -1 for a row
// without a known eye), the patient's birth date (may be null) and the baseline stored for each eye. A stored
// baseline that is not a measured examination of that eye is set aside for the oldest measured one.
TFollowUp BuildFollowUp(const std::vector<TExame>& exams, const QDate& birthDate,
                        const std::array<std::optional<std::int32_t>, 2>& baselines);

// The rate over (date, density) points from the baseline on, with the baseline's density: available with at
// least two points at least kMinimumRateSpanDays apart and a baseline density above 0.
TFollowUpRate FollowUpRate(const std::vector<std::pair<QDate, double>>& points, double baselineDensity);

// "Olho direito (OD)" / "Olho esquerdo (OS)".
QString FollowUpEyeCaption(int eye);
// The column titles of the follow-up table, in the order of TFollowUpRow's texts.
const std::array<QString, 12>& FollowUpColumnTitles();
// The texts of a row in the order of the column titles.
std::array<QString, 12> FollowUpRowTexts(const TFollowUpRow& row);
