/*
 * Builds the per-eye follow-up from stored examinations. RowOf turns each examination into a
 * display row. BuildFollowUp splits the rows by eye, sorts them, appends times to rows that share
 * a day, picks a baseline, and fills the change columns of measured rows. FollowUpRate then fits
 * the density slope over the baseline and the later measured rows. kDash marks every missing
 * value. The column titles and FollowUpRowTexts must list the same twelve columns in the same
 * order.
 */
#include "FollowUp.h"

#include "MeasurementGuard.h"
#include "NumberFormat.h"
#include "PatientAge.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

const QString kDash = QStringLiteral("—");

// The plus is added only when the formatted text has a nonzero digit, so a value like 0.04 under
// "0.0" gets no sign. Negative values carry the minus from the formatting.
QString Signed(const QString& pattern, double value)
{
    const QString text = NumberFormat::FormatFloat(pattern, value);
    return value > 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? QStringLiteral("+") + text : text;
}

TFollowUpRow RowOf(const TExame& exam, const QDate& birthDate)
{
    TFollowUpRow row;
    row.ExamId = exam.ID;
    // An empty Data skips parsing, and the date stays null.
    if (!exam.Data.isEmpty()) {
        try {
            row.Date = NumberFormat::StrToDate(exam.Data);
        } catch (const std::exception&) {
            row.Date = QDate(); // an unreadable date counts as none
        }
    }
    row.DateText = row.Date.isValid() ? NumberFormat::DateToStr(row.Date) : QStringLiteral("sem data");
    if (const auto age = AgeInYears(birthDate, row.Date))
        row.AgeText = QString::number(*age);
    const TCellFigures& f = exam.Figures;
    // Both a count and a density above 0 are needed. A row with cells counted but zero density
    // still shows its hexagonal share, but shows dashes for density and CV and is not Measured.
    const bool cells = f.CellCount > 0 && f.Density > 0;
    row.Measured = row.Date.isValid() && cells;
    row.DensityValue = f.Density;
    row.Density = cells ? QString::number(f.Density) : kDash;
    row.Precision = exam.PrecisaoDensidade ? QStringLiteral("±") + PrecisionText(*exam.PrecisaoDensidade) : kDash;
    // AreaCV is a fraction, so 0.12 becomes 12. The number is kept even without cells.
    row.CVPercent = f.AreaCV * 100.0;
    row.CV = cells ? NumberFormat::FormatFloat(QStringLiteral("00"), row.CVPercent) : kDash;
    // Without counted cells there is no share of hexagonal cells; the division is not made.
    row.HexagonalPercent = f.CellCount > 0 ? double(f.Sides6) / double(f.CellCount) * 100.0 : 0.0;
    row.Hexagonal = f.CellCount > 0 ? NumberFormat::FormatFloat(QStringLiteral("00"), row.HexagonalPercent) : kDash;
    row.Pachymetry = exam.PaqMed ? QString::number(*exam.PaqMed) : kDash;
    row.Frames = QString::number(exam.TotalIMG);
    row.Doctor = exam.MedicoNome;
    // Change columns start as dashes, and BuildFollowUp overwrites them only for measured rows.
    row.ChangeCells = kDash;
    row.ChangePercent = kDash;
    // A missing date takes precedence over missing cells in the note.
    if (!row.Date.isValid())
        row.Note = QStringLiteral("Sem data");
    else if (!cells)
        row.Note = QStringLiteral("Sem células contadas");
    return row;
}

QString RateText(const TFollowUpRate& rate)
{
    // The first arg call fills %1 and %2 with the two signed rates; the next two fill %3 and %4
    // with the point count and span.
    return QStringLiteral("Taxa de variação da densidade: %1 cél/mm² por ano (%2 % da referência por ano), "
                          "%3 exames em %4 dias")
        .arg(Signed(QStringLiteral("0"), rate.CellsPerYear), Signed(QStringLiteral("0.0"), rate.PercentPerYear))
        .arg(rate.Points)
        .arg(rate.SpanDays);
}

} // namespace

TFollowUpRate FollowUpRate(const std::vector<std::pair<QDate, double>>& points, double baselineDensity)
{
    TFollowUpRate rate;
    // Points is set before any check, so every reason text still reports how many examinations
    // there were.
    rate.Points = int(points.size());
    // Writing !(x > 0) also rejects NaN.
    if (points.empty() || !(baselineDensity > 0)) {
        rate.Text = QStringLiteral("Sem taxa: não há exame de referência com células contadas.");
        return rate;
    }
    // Points need not be sorted. first is the earliest date and last is the latest, so with a
    // single point SpanDays is 0.
    const auto [first, last] = std::minmax_element(points.begin(), points.end(),
                                                   [](const auto& a, const auto& b) { return a.first < b.first; });
    rate.SpanDays = int(first->first.daysTo(last->first));
    if (points.size() < 2) {
        rate.Text = QStringLiteral("Sem taxa: é preciso ao menos dois exames a partir da referência.");
        return rate;
    }
    if (rate.SpanDays < kMinimumRateSpanDays) {
        rate.Text = QStringLiteral("Sem taxa: os exames a partir da referência estão a menos de %1 dias um do outro.")
                        .arg(kMinimumRateSpanDays);
        return rate;
    }
    // Time in years from the first point; the slope does not depend on where time starts.
    const QDate origin = first->first;
    // This is an ordinary least-squares slope, Σ(dx·dy)/Σ(dx²). For example, points at x 0 and 1
    // year with 2500 and 2400 cells give means 0.5 and 2450, sxy −50 and sxx 0.5, so the slope is
    // −100 cells/year, which is −4 %/year against a 2500 baseline.
    double meanX = 0, meanY = 0;
    for (const auto& [date, density] : points) {
        meanX += origin.daysTo(date) / 365.25;
        meanY += density;
    }
    meanX /= double(points.size());
    meanY /= double(points.size());
    double sxy = 0, sxx = 0;
    for (const auto& [date, density] : points) {
        const double dx = origin.daysTo(date) / 365.25 - meanX;
        sxy += dx * (density - meanY);
        sxx += dx * dx;
    }
    // sxx > 0: two of the points are at least kMinimumRateSpanDays apart.
    rate.Available = true;
    rate.CellsPerYear = sxy / sxx;
    rate.PercentPerYear = rate.CellsPerYear / baselineDensity * 100.0;
    rate.Text = RateText(rate);
    return rate;
}

namespace {

// Examinations of one day (rows sorted, each with its stored time hh:mm:ss) are told apart by their time:
// hh:mm after the date, or the whole time when two of that day share the minute.
void TellSameDayApart(std::vector<std::pair<TFollowUpRow, QString>>& rows)
{
    // Rows are already sorted, so examinations of one day are adjacent and each run of equal dates
    // is one group. Undated rows never form a group, because the loop requires a valid date.
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t end = first + 1;
        while (end < rows.size() && rows[first].first.Date.isValid() && rows[end].first.Date == rows[first].first.Date)
            ++end;
        if (end - first > 1) {
            QStringList minutes;
            for (std::size_t k = first; k < end; ++k)
                minutes << rows[k].second.left(5);
            for (std::size_t k = first; k < end; ++k) {
                const QString& time = rows[k].second;
                const bool shared = minutes.count(time.left(5)) > 1;
                if (!time.isEmpty())
                    rows[k].first.DateText += QLatin1Char(' ') + (shared ? time : time.left(5));
            }
        }
        first = end;
    }
}

} // namespace

TFollowUp BuildFollowUp(const std::vector<TExame>& exams, const QDate& birthDate,
                        const std::array<std::optional<std::int32_t>, 2>& baselines)
{
    TFollowUp result;
    std::array<std::vector<std::pair<TFollowUpRow, QString>>, 2> byEye; // each row with its time, for the order
    for (const TExame& exam : exams) {
        // An eye code other than 0 or 1 is counted and left out of both eyes.
        if (exam.Olho != 0 && exam.Olho != 1) {
            ++result.WithoutEye;
            continue;
        }
        byEye[static_cast<std::size_t>(exam.Olho)].emplace_back(RowOf(exam, birthDate), exam.Hora);
    }
    for (int eye = 0; eye < 2; ++eye) {
        TFollowUpEye& out = result.Eyes[static_cast<std::size_t>(eye)];
        out.Eye = eye;
        auto& rows = byEye[static_cast<std::size_t>(eye)];
        // Undated rows sort last because false < true. Ties then go by date, by the hh:mm:ss
        // string (which sorts in time order), and by id. The stable sort keeps the input order for
        // identical keys.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            const auto key = [](const auto& r) {
                return std::make_tuple(!r.first.Date.isValid(), r.first.Date, r.second, r.first.ExamId);
            };
            return key(a) < key(b);
        });
        // This must run after the sort, since it relies on rows of one day being adjacent.
        TellSameDayApart(rows);
        // The rows are moved out, which leaves byEye holding moved-from rows that are not read
        // again.
        for (auto& [row, time] : rows)
            out.Rows.push_back(std::move(row));
        if (out.Rows.empty()) {
            out.State = eye == 0 ? QStringLiteral("Nenhum exame do olho direito (OD).")
                                 : QStringLiteral("Nenhum exame do olho esquerdo (OS).");
            out.Rate.Text = QStringLiteral("Sem taxa: nenhum exame deste olho.");
            continue;
        }

        // The baseline: the stored choice when it is a measured row of this eye, else the oldest measured row.
        const auto measured = [&](int i) { return out.Rows[static_cast<std::size_t>(i)].Measured; };
        // The search does not stop at the first match, so with duplicate ids the last matching
        // measured row wins. An unmeasured match is ignored and produces the note.
        if (const auto& chosen = baselines[static_cast<std::size_t>(eye)]) {
            for (int i = 0; i < int(out.Rows.size()); ++i) {
                if (out.Rows[static_cast<std::size_t>(i)].ExamId == *chosen && measured(i)) {
                    out.BaselineRow = i;
                    out.BaselineChosen = true;
                }
            }
            if (!out.BaselineChosen)
                out.BaselineNote = QStringLiteral("O exame escolhido como referência não está disponível ou "
                                                  "não tem células contadas; a referência é o exame mais antigo.");
        }
        // This runs only when no stored choice was taken. Sorting puts measured rows in date
        // order, so the first measured row is the oldest.
        for (int i = 0; out.BaselineRow < 0 && i < int(out.Rows.size()); ++i) {
            if (measured(i))
                out.BaselineRow = i;
        }
        // The eye still lists its rows, with dashes in the change columns.
        if (out.BaselineRow < 0) {
            out.Rate.Text = QStringLiteral("Sem taxa: nenhum exame deste olho tem data e células contadas.");
            continue;
        }

        TFollowUpRow& baseline = out.Rows[static_cast<std::size_t>(out.BaselineRow)];
        baseline.Baseline = true;
        baseline.Note = QStringLiteral("Referência");
        // A measured row needs a density above 0, so the percent change below never divides by
        // zero.
        const double reference = baseline.DensityValue;
        std::vector<std::pair<QDate, double>> points;
        for (int i = 0; i < int(out.Rows.size()); ++i) {
            TFollowUpRow& row = out.Rows[static_cast<std::size_t>(i)];
            if (!row.Measured)
                continue;
            // Rows older than the baseline also get a change (for example 2400 against 2500 gives
            // "-100" and −4 %), but only the baseline and later rows feed the rate.
            const double change = row.DensityValue - reference;
            row.ChangeCells = Signed(QStringLiteral("0"), change);
            row.ChangePercent = Signed(QStringLiteral("0.0"), change / reference * 100.0);
            if (i >= out.BaselineRow)
                points.emplace_back(row.Date, row.DensityValue);
        }
        // The points include the baseline itself, which is the first of them by date.
        out.Rate = FollowUpRate(points, reference);
    }
    // The patient-level message is set only when both eyes are empty, and WithoutEye decides which
    // message applies.
    if (result.Eyes[0].Rows.empty() && result.Eyes[1].Rows.empty())
        result.State = result.WithoutEye > 0
                           ? QStringLiteral("Nenhum exame deste paciente tem o olho (OD ou OS) registrado.")
                           : QStringLiteral("Nenhum exame deste paciente foi encontrado.");
    return result;
}

QString FollowUpEyeCaption(int eye)
{
    return eye == 0 ? QStringLiteral("Olho direito (OD)") : QStringLiteral("Olho esquerdo (OS)");
}

const std::array<QString, 12>& FollowUpColumnTitles()
{
    // The table is built once, on the first call, and its order must match FollowUpRowTexts.
    static const std::array<QString, 12> titles{QStringLiteral("Data"),
                                                QStringLiteral("Idade"),
                                                QStringLiteral("Densidade (cél/mm²)"),
                                                QStringLiteral("Precisão (%)"),
                                                QStringLiteral("Variação (cél/mm²)"),
                                                QStringLiteral("Variação (%)"),
                                                QStringLiteral("CV (%)"),
                                                QStringLiteral("Hexagonais (%)"),
                                                QStringLiteral("Paquimetria (µm)"),
                                                QStringLiteral("Imagens"),
                                                QStringLiteral("Médico"),
                                                QStringLiteral("Obs.")};
    return titles;
}

std::array<QString, 12> FollowUpRowTexts(const TFollowUpRow& row)
{
    return {row.DateText, row.AgeText,   row.Density,    row.Precision, row.ChangeCells, row.ChangePercent,
            row.CV,       row.Hexagonal, row.Pachymetry, row.Frames,    row.Doctor,      row.Note};
}
