// Reading the command line of polycyte-analyze.
#include "AnalyzeOptions.h"

#include <cmath>

const char* const kAnalyzeUsage =
    "usage: polycyte-analyze [options] IMAGE...\n"
    "  --region L,T,R,B        selection rectangle in image pixels (required)\n"
    "  --sensitivity S         detection threshold, default -3.0 (-2.5 \"Alta\", -3.5 \"Baixa\")\n"
    "  --pixel-to-mm F         mm per pixel; default: METRICS/pixelToMM of polycyte.ini beside the program\n"
    "  --pixel-to-paq F        um per pachymetry pixel; default: METRICS/pixelToPaq likewise\n"
    "  --format json|csv       json (default): one object per image per line; csv: a header and one row each\n"
    "  --markers               include the marker table in the JSON\n"
    "  --cells                 include the cell table in the JSON\n"
    "  --labels-out FILE       write CellLabels as raw little-endian int32, 640x480, row-major (one image)\n"
    "  --edges-out FILE        write EdgeMap the same way (one image)\n"
    "  --overlay FILE.png      write the 640x480 view with the analysis drawn as the workstation shows it,\n"
    "                          region outline included (one image)\n"
    "  --crop-out FILE.png     write the frame's cut-out of the enhanced region, without overlay (one image)\n"
    "  --processed-out FILE.png  write the frame's cut-out of the region with the overlay (one image)\n"
    "  --overlay-mode M        selection (default): outlines and centres, pachymetry lines at the automatic\n"
    "                          marks; review: the display of the editing page (the two options below)\n"
    "  --colour-by-sides       review: colour the cells by their number of sides\n"
    "  --show centres|edges|both  review: what is drawn of the cells, default edges\n"
    "  --transparency N        opacity of outlines and saturation of side colours, 0..100, default 30\n"
    "  --enhance F,B,A,E,L,P   display enhancement FIRlen,minBlack,alpha0,beta0,largMin,perc; default:\n"
    "                          IMAGEPROCESSING of polycyte.ini beside the program, or the factory values\n";

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

int WholeNumber(const QString& option, const QString& value)
{
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    if (!ok)
        throw EUsageError(Text(option + " needs a whole number, got '" + value + "'"));
    return v;
}

double Number(const QString& option, const QString& value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw EUsageError(Text(option + " needs a number, got '" + value + "'"));
    return v;
}

TEnhanceSettings EnhanceValues(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(','));
    const auto bad = [&value]() {
        return EUsageError(Text("--enhance needs FIRlen,minBlack,alpha0,beta0,largMin,perc (two whole numbers, "
                                "then four numbers), got '" +
                                value + "'"));
    };
    if (parts.size() != 6)
        throw bad();
    TEnhanceSettings s;
    bool ok = true;
    s.FIRlen = parts[0].trimmed().toInt(&ok);
    if (ok)
        s.MinBlack = parts[1].trimmed().toInt(&ok);
    double* const decimals[] = {&s.Alpha0, &s.Beta0, &s.LargMin, &s.Perc};
    for (int k = 0; ok && k < 4; ++k) {
        *decimals[k] = parts[k + 2].trimmed().toDouble(&ok);
        ok = ok && std::isfinite(*decimals[k]);
    }
    if (!ok)
        throw bad();
    return s;
}

} // namespace

TAnalyzeOptions ParseAnalyzeArguments(const QStringList& arguments)
{
    TAnalyzeOptions o;
    bool haveRegion = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.Help = true;
            return o;
        }
        if (arg == QLatin1String("--markers")) {
            o.Markers = true;
            continue;
        }
        if (arg == QLatin1String("--cells")) {
            o.Cells = true;
            continue;
        }
        if (arg == QLatin1String("--colour-by-sides")) {
            o.Display.ColourBySides = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            o.Images << arg;
            continue;
        }
        if (i + 1 >= arguments.size())
            throw EUsageError(Text(arg + " needs a value"));
        const QString value = arguments[++i];
        if (arg == QLatin1String("--region")) {
            const QStringList parts = value.split(QLatin1Char(','));
            int v[4] = {};
            bool ok = parts.size() == 4;
            for (int k = 0; ok && k < 4; ++k)
                v[k] = parts[k].trimmed().toInt(&ok);
            if (!ok)
                throw EUsageError(Text("--region needs four whole numbers L,T,R,B, got '" + value + "'"));
            o.Left = v[0];
            o.Top = v[1];
            o.Right = v[2];
            o.Bottom = v[3];
            haveRegion = true;
        } else if (arg == QLatin1String("--sensitivity")) {
            o.Sensitivity = Number(arg, value);
        } else if (arg == QLatin1String("--pixel-to-mm")) {
            o.PixelToMM = Number(arg, value);
            if (*o.PixelToMM <= 0.0)
                throw EUsageError(Text("--pixel-to-mm must be above 0, got '" + value + "'"));
        } else if (arg == QLatin1String("--pixel-to-paq")) {
            o.PixelToPaq = Number(arg, value);
        } else if (arg == QLatin1String("--format")) {
            if (value != QLatin1String("json") && value != QLatin1String("csv"))
                throw EUsageError(Text("--format is json or csv, got '" + value + "'"));
            o.Csv = value == QLatin1String("csv");
        } else if (arg == QLatin1String("--labels-out")) {
            o.LabelsOut = value;
        } else if (arg == QLatin1String("--edges-out")) {
            o.EdgesOut = value;
        } else if (arg == QLatin1String("--overlay")) {
            o.OverlayOut = value;
        } else if (arg == QLatin1String("--crop-out")) {
            o.CropOut = value;
        } else if (arg == QLatin1String("--processed-out")) {
            o.ProcessedOut = value;
        } else if (arg == QLatin1String("--overlay-mode")) {
            if (value != QLatin1String("selection") && value != QLatin1String("review"))
                throw EUsageError(Text("--overlay-mode is selection or review, got '" + value + "'"));
            o.OverlayMode = value == QLatin1String("review") ? TOverlayMode::Review : TOverlayMode::AfterSelection;
        } else if (arg == QLatin1String("--show")) {
            if (value != QLatin1String("centres") && value != QLatin1String("edges") && value != QLatin1String("both"))
                throw EUsageError(Text("--show is centres, edges or both, got '" + value + "'"));
            o.Display.Centres = value != QLatin1String("edges");
            o.Display.Edges = value != QLatin1String("centres");
        } else if (arg == QLatin1String("--transparency")) {
            o.Display.Transparency = WholeNumber(arg, value);
            if (o.Display.Transparency < 0 || o.Display.Transparency > kTransparencyMaximum)
                throw EUsageError(Text("--transparency is 0..100, got '" + value + "'"));
        } else if (arg == QLatin1String("--enhance")) {
            o.Enhance = EnhanceValues(value);
        } else {
            throw EUsageError(Text("unknown option " + arg));
        }
    }
    if (!haveRegion)
        throw EUsageError("--region L,T,R,B is required");
    if (o.Images.isEmpty())
        throw EUsageError("no image given");
    const bool writesFiles = !o.LabelsOut.isEmpty() || !o.EdgesOut.isEmpty() || o.Draws();
    if (writesFiles && o.Images.size() > 1)
        throw EUsageError("--labels-out, --edges-out, --overlay, --crop-out and --processed-out take one image only");
    return o;
}
