// One image through the analysis driver, written out as JSON or CSV.
#include "FrameReport.h"

#include "DensityPrecision.h"
#include "FrameQuality.h"
#include "GreyConversion.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Writes 17 significant digits so the text reads back as the same double; for example, 0.1 becomes
// 0.10000000000000001. Infinity and NaN become "null", and CsvRow writes that same word into its
// fields.
std::string Number(double v)
{
    if (!std::isfinite(v))
        return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string JsonString(const QString& s)
{
    std::string out = "\"";
    for (unsigned char c : s.toStdString()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Quotes a field only when it holds a comma, a quote, CR or LF, and doubles each quote inside it.
// For example, a"b,c becomes "a""b,c", while plain text is written as it stands.
std::string CsvField(const QString& s)
{
    const std::string text = s.toStdString();
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A fold expression that puts the separator before every part except the first. For example,
// Joined(",", "1", "2", "3") gives "1,2,3". Each part must be a std::string, since it is appended
// to one.
template <class... T>
std::string Joined(const char* separator, const T&... parts)
{
    std::string out;
    bool first = true;
    ((out += (first ? std::string() : std::string(separator)) + parts, first = false), ...);
    return out;
}

std::string Int(long long v) { return std::to_string(v); }

// The traced figures as a JSON object, or as CSV fields; null or empty fields when nothing was traced.
std::string TracedJson(const TFrameReport& r)
{
    if (!r.Traced)
        return "null";
    const TTracedFigures& t = r.Traced->Figures;
    return "{\"CellCount\":" + Int(t.CellCount) + ",\"Density\":" + Number(t.Density) +
           ",\"AreaCV\":" + Number(t.AreaCV) + ",\"HexagonalPercent\":" + Number(t.HexagonalPercent) +
           ",\"MeanArea\":" + Number(t.MeanArea) + "}";
}

std::string TracedCsv(const TFrameReport& r)
{
    // Four commas make five empty fields, one for each traced column of CsvHeader(true).
    if (!r.Traced)
        return ",,,,";
    const TTracedFigures& t = r.Traced->Figures;
    return Joined(",", Int(t.CellCount), Number(t.Density), Number(t.AreaCV), Number(t.HexagonalPercent),
                  Number(t.MeanArea));
}

// The 95 % relative precision of the frame's density, percent; none without counted cells.
std::optional<double> Precision(const TCellFigures& s) { return DensityPrecision95(s.AreaCV, s.CellCount); }

} // namespace

// Loads and checks the picture, places it as frame 0 of a new buffer owned by the report, and runs
// the analysis on the region. It throws EImageError when the picture cannot be loaded, the buffer
// cannot take it, or the statistics fail. JsonLine and CsvRow later read frame 0 from
// report.Buffer, so the report must keep the buffer.
TFrameReport AnalyzeImage(const QString& path, const TAnalyzeOptions& options, double pixelToMM, double pixelToPaq)
{
    const QImage image = LoadFrameImage(path);
    TFrameReport report;
    report.Image = path;
    report.Sensitivity = options.Sensitivity;
    report.Buffer = std::make_unique<TBFrameBuffer>();
    if (!report.Buffer->AddFrame(image, TFixation{}, options.Sensitivity, TPachMarks{}, TRegion{}, 100, 0))
        throw EImageError(QStringLiteral("%1: %2").arg(path, kOutOfMemoryMessage).toStdString());
    TBFrameBuffer& buffer = *report.Buffer;
    // Region stays empty when the buffer does not accept the rectangle as valid. It then appears
    // as null in JSON and as four empty fields in CSV.
    buffer.SetRegion(0, options.Left, options.Top, options.Right, options.Bottom);
    if (buffer.HasValidRegion(0))
        report.Region = buffer.GetRegion(0);
    report.Run = SelectRegionAndAnalyse(buffer, 0, options.Left, options.Top, options.Right, options.Bottom, pixelToMM);
    // The statistics have shown their error; the figures they left are not figures of this picture.
    if (!report.Run.StatisticsOk)
        throw EImageError(
            QStringLiteral("%1: as estatísticas não puderam ser calculadas; nenhum resultado desta imagem")
                .arg(path)
                .toStdString());
    // Computed even without both reflections; JsonLine and CsvRow print it only when PachMeasured
    // is set.
    report.Thickness = PachThickness(buffer.Frame(0).PachPixels, pixelToPaq);
    report.PixelToMM = pixelToMM;
    report.TracedAsked = options.Traced;
    // Traced from the same markers, after the tessellation's figures are made: they do not depend on it.
    if (options.Traced && report.Analysed() && report.Run.Markers) {
        const auto start = std::chrono::steady_clock::now();
        report.Traced = TraceCells(buffer.GreyImage(0), *report.Run.Markers, buffer.GetRegion(0), pixelToMM);
        // Times only TraceCells, in milliseconds, and is reported under "traced" in the JSON "ms"
        // object.
        report.TraceMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    return report;
}

// Maps the run's result to a fixed code, or an empty string for an analysed frame. The return
// after the switch covers a value that matches no case.
std::string TFrameReport::Reason() const
{
    switch (Run.Result) {
    case TAnalysisResult::Analysed:
        return std::string();
    case TAnalysisResult::NoRegion:
        return "region_too_small";
    case TAnalysisResult::TooFewCells:
        return Run.TooManyComponents ? "too_many_components" : "too_few_markers";
    }
    return std::string();
}

std::string JsonLine(const TFrameReport& r, const TAnalyzeOptions& options)
{
    const TFrameRecord& f = r.Buffer->Frame(0);
    // Null unless analysed, so vertexCount is 0 and the cell list is empty even when the frame
    // holds a matrix.
    const TDistMatrix* matrix = r.Analysed() ? f.Matrix.get() : nullptr;
    std::string out = "{\"image\":" + JsonString(r.Image);
    out += ",\"region\":";
    if (r.Region)
        out.append("[")
            .append(Joined(",", Int(r.Region->Left), Int(r.Region->Top), Int(r.Region->Right), Int(r.Region->Bottom)))
            .append("]");
    else
        out.append("null");
    out += ",\"sensitivity\":" + Number(r.Sensitivity);
    out += ",\"markerCount\":" + Int(r.Run.MarkerCount);
    out += std::string(",\"analysed\":") + (r.Analysed() ? "true" : "false");
    out += ",\"reason\":";
    if (r.Analysed())
        out += "null";
    else
        out.append(1, '"').append(r.Reason()).append(1, '"');
    if (options.Markers) {
        out += ",\"markers\":[";
        if (r.Run.Markers) {
            const TMarkerTable& m = *r.Run.Markers;
            // Marker numbers start at 1 and run through MarkerCountOf. Each entry is written as
            // row, col, pixelCount, manual.
            for (int k = 1; k <= MarkerCountOf(m); ++k)
                out.append(k > 1 ? ",[" : "[")
                    .append(Joined(",", Int(m[k].Row), Int(m[k].Col), Int(m[k].PixelCount), Int(m[k].Manual)))
                    .append("]");
        }
        out += "]";
    }
    if (options.Cells) {
        // Every cell the tessellation kept; "counted" marks those inside the region that the figures count.
        out += ",\"cellColumns\":[\"cell\",\"areaPixels\",\"sides\",\"row\",\"col\",\"counted\",\"areaUm2\"]";
        out += ",\"cells\":[";
        if (matrix) {
            const TCellTable& cells = matrix->Cells();
            const TRegion region = r.Buffer->GetRegion(0);
            bool first = true;
            for (int k = 1; k <= matrix->MarkerCount(); ++k) {
                const TCellEntry& c = cells[k];
                // Entries equal to a default-constructed one are skipped. The cell number k is
                // still written, so the numbering can have gaps.
                if (c == TCellEntry{})
                    continue;
                out.append(first ? "[" : ",[")
                    .append(Joined(",", Int(k), Int(c.Area), Int(c.Sides), Int(c.Row), Int(c.Col),
                                   Int(IsCountedCell(c, region) ? 1 : 0),
                                   Number(CellAreaMicrons(c.Area, r.PixelToMM))))
                    .append("]");
                first = false;
            }
        }
        out += "]";
    }
    out += ",\"vertexCount\":" + Int(matrix ? matrix->VertexCount() : 0);
    const TCellFigures& s = f.Figures;
    const std::optional<double> precision = Precision(s);
    std::string bins;
    for (int b = 0; b < kAreaBinCount; ++b)
        bins.append(b ? "," : "").append(Int(s.AreaBins[b]));
    out += ",\"stats\":{\"CellCount\":" + Int(s.CellCount) + ",\"Sides4\":" + Int(s.Sides4) +
           ",\"Sides5\":" + Int(s.Sides5) + ",\"Sides6\":" + Int(s.Sides6) + ",\"Sides7\":" + Int(s.Sides7) +
           ",\"SidesOther\":" + Int(s.SidesOther) + ",\"Density\":" + Int(s.Density) + ",\"AreaBins\":[" + bins +
           "],\"MaxArea\":" + Number(s.MaxArea) + ",\"MinArea\":" + Number(s.MinArea) +
           ",\"MeanArea\":" + Number(s.MeanArea) + ",\"AnalysedArea\":" + Number(s.AnalysedArea) +
           ",\"AreaSD\":" + Number(s.AreaSD) + ",\"AreaCV\":" + Number(s.AreaCV) +
           ",\"HexagonalPercent\":" + Number(HexagonalPercent(s.Sides6, s.CellCount)) +
           ",\"DensityPrecision95\":" + (precision ? Number(*precision) : std::string("null")) + "}";
    // The key is present only when tracing was asked for, and holds null when nothing was traced.
    if (r.TracedAsked)
        out += ",\"traced\":" + TracedJson(r);
    out += ",\"pach\":{\"X1\":" + Int(f.PachX1) + ",\"X2\":" + Int(f.PachX2) + ",\"Pixels\":" + Int(f.PachPixels) +
           ",\"Measured\":" + (f.PachMeasured ? "true" : "false") + "}";
    // Without both reflections there is no thickness: null, not the distance to column 0.
    out += ",\"thickness\":" + (f.PachMeasured ? Int(r.Thickness) : std::string("null"));
    // The traced timing appears only when asked for, matching the traced key above.
    out += ",\"ms\":{\"detect\":" + Number(r.Run.DetectMs) + ",\"tessellate\":" + Number(r.Run.TessellateMs) +
           ",\"stats\":" + Number(r.Run.StatsMs) +
           (r.TracedAsked ? ",\"traced\":" + Number(r.TraceMs) : std::string()) + "}}";
    return out;
}

// The column order must match CsvRow field by field. The seven Area columns are filled by CsvRow's
// AreaBins loop, so their count must equal kAreaBinCount. traced should be the reports'
// TracedAsked, so header and rows have the same width.
std::string CsvHeader(bool traced)
{
    const std::string tracedColumns =
        traced ? ",tracedCellCount,tracedDensity,tracedAreaCV,tracedHexagonalPercent,tracedMeanArea" : "";
    return "image,left,top,right,bottom,sensitivity,markerCount,analysed,reason,vertexCount,CellCount,Sides4,Sides5,"
           "Sides6,Sides7,SidesOther,Density,AreaOver699,Area600to699,Area500to599,Area400to499,Area300to399,"
           "Area200to299,AreaUnder200,MaxArea,MinArea,MeanArea,AnalysedArea,AreaSD,AreaCV,HexagonalPercent,"
           "DensityPrecision95,PachX1,PachX2,PachPixels,thickness,msDetect,msTessellate,msStats" +
           tracedColumns;
}

// Missing values become empty fields: the region, the precision, the thickness without both
// reflections, and the reason of an analysed frame. Unlike JSON, no PachMeasured field is written.
std::string CsvRow(const TFrameReport& r)
{
    const TFrameRecord& f = r.Buffer->Frame(0);
    const TCellFigures& s = f.Figures;
    const TDistMatrix* matrix = r.Analysed() ? f.Matrix.get() : nullptr;
    const std::optional<double> precision = Precision(s);
    std::string row = CsvField(r.Image);
    if (r.Region)
        row.append(",").append(
            Joined(",", Int(r.Region->Left), Int(r.Region->Top), Int(r.Region->Right), Int(r.Region->Bottom)));
    else
        row += ",,,,";
    row.append(",").append(Joined(",", Number(r.Sensitivity), Int(r.Run.MarkerCount),
                                  std::string(r.Analysed() ? "true" : "false"), r.Reason(),
                                  Int(matrix ? matrix->VertexCount() : 0),
                                  Int(s.CellCount), Int(s.Sides4), Int(s.Sides5), Int(s.Sides6), Int(s.Sides7),
                                  Int(s.SidesOther), Int(s.Density)));
    for (int b = 0; b < kAreaBinCount; ++b)
        row.append(",").append(Int(s.AreaBins[b]));
    row.append(",").append(Joined(",", Number(s.MaxArea), Number(s.MinArea), Number(s.MeanArea), Number(s.AnalysedArea),
                                  Number(s.AreaSD), Number(s.AreaCV), Number(HexagonalPercent(s.Sides6, s.CellCount)),
                                  precision ? Number(*precision) : std::string(), Int(f.PachX1), Int(f.PachX2),
                                  Int(f.PachPixels), f.PachMeasured ? Int(r.Thickness) : std::string(),
                                  Number(r.Run.DetectMs), Number(r.Run.TessellateMs), Number(r.Run.StatsMs)));
    if (r.TracedAsked)
        row.append(",").append(TracedCsv(r));
    return row;
}

// Uses the same file and size checks as the analysis. It converts the frame to one grey byte per
// pixel and scores that.
double ImageQuality(const QString& path)
{
    const QImage image = LoadFrameImage(path);
    std::vector<uint8_t> grey(kFramePixels);
    ImageToGrey(image, grey);
    return FrameQualityScore(grey);
}

// One JSON object per picture, with the same escaping and number format as the analysis lines.
std::string QualityJsonLine(const QString& path, double quality)
{
    return "{\"file\":" + JsonString(path) + ",\"quality\":" + Number(quality) + "}";
}

std::string QualityCsvHeader() { return "file,quality"; }

// The path is quoted only when needed, as with the analysis rows.
std::string QualityCsvRow(const QString& path, double quality) { return CsvField(path) + "," + Number(quality); }
