// Reading the command line of polycyte-analyze.
#include "AnalyzeOptions.h"

#include <cmath>

// The only description of the options; keep it in step with the names and checks in
// ParseAnalyzeArguments. Its sensitivity default of -3.0 is the one TAnalyzeOptions starts with.
const char* const kAnalyzeUsage =
    "uso: polycyte-analyze [opções] IMAGEM...\n"
    "     polycyte-analyze --quality [--format json|csv] IMAGEM...\n"
    "  --quality               só a nota de foco de cada imagem, sem região nem análise (maior = mais nítida,\n"
    "                          0 = nenhuma estrutura na escala das células): um objeto {\"file\",\"quality\"} por\n"
    "                          linha, ou o CSV file,quality; as opções da análise são ignoradas, e as que gravam\n"
    "                          arquivos, recusadas\n"
    "  --region L,T,R,B        retângulo da seleção em pixels da imagem (obrigatório, salvo com --quality)\n"
    "  --sensitivity S         limiar da detecção, padrão -3.0 (-2.5 \"Alta\", -3.5 \"Baixa\")\n"
    "  --pixel-to-mm F         mm por pixel; padrão: METRICS/pixelToMM do polycyte.ini ao lado do programa\n"
    "  --pixel-to-paq F        µm por pixel da paquimetria; padrão: METRICS/pixelToPaq, idem\n"
    "  --format json|csv       json (padrão): um objeto por imagem por linha; csv: um cabeçalho e uma linha\n"
    "                          por imagem\n"
    "  --markers               inclui a tabela de marcadores no JSON\n"
    "  --cells                 inclui a tabela de células no JSON (com a marca das contadas e a área em µm²)\n"
    "  --traced                mede também as células traçadas nos vales escuros da imagem, a partir dos mesmos\n"
    "                          marcadores: \"traced\" no JSON (CellCount, Density, AreaCV, HexagonalPercent,\n"
    "                          MeanArea; só das células inteiras dentro da região) e colunas traced* no CSV;\n"
    "                          os números da tesselação não mudam\n"
    "  --labels-out ARQUIVO    grava CellLabels em int32 little-endian, 640x480, linha a linha (uma imagem)\n"
    "  --edges-out ARQUIVO     grava EdgeMap do mesmo modo (uma imagem)\n"
    "  --overlay ARQUIVO.png   grava a vista 640x480 com a análise desenhada como a estação a mostra,\n"
    "                          contorno da região incluído (uma imagem)\n"
    "  --crop-out ARQUIVO.png  grava o recorte da região realçada, sem sobreposição (uma imagem)\n"
    "  --processed-out ARQUIVO.png  grava o recorte da região com a sobreposição (uma imagem)\n"
    "  --overlay-mode M        selection (padrão): contornos e centros, linhas da paquimetria nas marcas\n"
    "                          automáticas; review: a exibição da página de edição (as duas opções abaixo)\n"
    "  --colour-by-sides       review: colore as células pelo número de lados\n"
    "  --show centres|edges|both  review: o que se desenha das células, padrão edges\n"
    "  --show traced           --overlay mostra a região realçada com as bordas traçadas (amarelo) das células\n"
    "                          medidas, sem a tesselação; implica --traced\n"
    "  --transparency N        opacidade dos contornos e saturação das cores de lados, 0..100, padrão 30\n"
    "  --enhance F,B,A,E,L,P   realce da exibição FIRlen,minBlack,alpha0,beta0,largMin,perc; padrão:\n"
    "                          IMAGEPROCESSING do polycyte.ini ao lado do programa, ou os valores de fábrica\n";

// The isfinite test turns away infinity, which would otherwise pass "> 0.0", and NaN. For example,
// 0.0, -1 and infinity give false, while 0.002 gives true.
bool IsScale(double value) { return std::isfinite(value) && value > 0.0; }

namespace {

// EUsageError derives from std::invalid_argument, which takes a std::string, so every message is
// turned into one here.
std::string Text(const QString& s) { return s.toStdString(); }

// Trims surrounding blanks first, so " 30 " is read as 30. Text such as "30.5", "abc" or a value
// outside int's range makes toInt fail, and the error names both the option and the raw value.
int WholeNumber(const QString& option, const QString& value)
{
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    if (!ok)
        throw EUsageError(Text(option + " precisa de um número inteiro, recebeu '" + value + "'"));
    return v;
}

// ok alone is not enough, because "inf" and "nan" can parse successfully. The isfinite check makes
// every number this returns finite.
double Number(const QString& option, const QString& value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw EUsageError(Text(option + " precisa de um número, recebeu '" + value + "'"));
    return v;
}

// A calibration: a number above 0.
double Scale(const QString& option, const QString& value)
{
    // Parses before checking the range, so the two failures give different messages. "abc" gets
    // "precisa de um número", while a parsed "0" or "-2" gets "deve ser maior que 0".
    const double v = Number(option, value);
    if (!IsScale(v))
        throw EUsageError(Text(option + " deve ser maior que 0, recebeu '" + value + "'"));
    return v;
}

// Needs exactly six comma-separated fields, in the order FIRlen, MinBlack (integers), then Alpha0,
// Beta0, LargMin, Perc (finite numbers); no ranges are checked. For example, "8,20,0.5,1,3,0.9" is
// accepted, while "8,20,0.5,1,3" has five parts and throws.
TEnhanceSettings EnhanceValues(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(','));
    // Builds the exception instead of throwing it, so every failure below throws the same message,
    // which quotes the whole value.
    const auto bad = [&value]() {
        return EUsageError(Text("--enhance precisa de FIRlen,minBlack,alpha0,beta0,largMin,perc (dois inteiros "
                                "e quatro números), recebeu '" +
                                value + "'"));
    };
    if (parts.size() != 6)
        throw bad();
    TEnhanceSettings s;
    // ok chains the conversions: each one runs only while all earlier ones succeeded. The first
    // bad field leaves ok false, and the rest are skipped.
    bool ok = true;
    s.FIRlen = parts[0].trimmed().toInt(&ok);
    if (ok)
        s.MinBlack = parts[1].trimmed().toInt(&ok);
    // Pointers to the four decimal fields let one loop fill them. The loop reads parts[k + 2]
    // because parts 0 and 1 were the integers.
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

// Reads the arguments in a single pass. Value-less flags come first; any argument not starting
// with "--" is an image path, so a single-dash word other than "-h" is taken as an image. Every
// other "--" argument consumes the next argument as its value, whatever it looks like, so
// "--format --cells" fails as a bad format. A repeated option overwrites the earlier one. The
// cross-option checks run only after the loop, so option order does not matter.
TAnalyzeOptions ParseAnalyzeArguments(const QStringList& arguments)
{
    TAnalyzeOptions o;
    // Needed because the default region 0,0,0,0 cannot be told apart from one given on the command
    // line.
    bool haveRegion = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Returns at once, before the remaining arguments and all final checks. "--help" alone,
        // with no region or image, therefore succeeds.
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
        if (arg == QLatin1String("--traced")) {
            o.Traced = true;
            continue;
        }
        if (arg == QLatin1String("--quality")) {
            o.Quality = true;
            continue;
        }
        // "-" and single-dash words other than "-h" also land here as image paths.
        if (!arg.startsWith(QLatin1String("--"))) {
            o.Images << arg;
            continue;
        }
        // Reached by every remaining "--" argument, unknown ones included. An unknown option that
        // ends the line therefore reports a missing value, not "opção desconhecida".
        if (i + 1 >= arguments.size())
            throw EUsageError(Text(arg + " precisa de um valor"));
        // The pre-increment consumes the value, so the loop does not treat it as an argument of
        // its own.
        const QString value = arguments[++i];
        if (arg == QLatin1String("--region")) {
            const QStringList parts = value.split(QLatin1Char(','));
            int v[4] = {};
            // ok starts false unless there are exactly four parts, so the loop is skipped and the
            // error below is thrown.
            bool ok = parts.size() == 4;
            // Stops at the first part that is not an integer, leaving ok false.
            for (int k = 0; ok && k < 4; ++k)
                v[k] = parts[k].trimmed().toInt(&ok);
            if (!ok)
                throw EUsageError(Text("--region precisa de quatro inteiros L,T,R,B, recebeu '" + value + "'"));
            // The workstation's selection may reach the far edge of the view (x = 640, y = 480); beyond the
            // picture there are no pixels and no cells to count.
            if (v[0] < 0 || v[2] < 0 || v[0] > kFrameWidth || v[2] > kFrameWidth || v[1] < 0 || v[3] < 0 ||
                v[1] > kFrameHeight || v[3] > kFrameHeight)
                throw EUsageError(Text("--region precisa estar dentro da imagem (0 a 640 na horizontal, 0 a 480 na "
                                       "vertical), recebeu '" +
                                       value + "'"));
            // Stored only after all four values passed the range check, so a refused region leaves
            // the earlier values untouched.
            o.Left = v[0];
            o.Top = v[1];
            o.Right = v[2];
            o.Bottom = v[3];
            haveRegion = true;
        } else if (arg == QLatin1String("--sensitivity")) {
            // Any finite number is accepted; no range is enforced here.
            o.Sensitivity = Number(arg, value);
        } else if (arg == QLatin1String("--pixel-to-mm")) {
            o.PixelToMM = Scale(arg, value);
        } else if (arg == QLatin1String("--pixel-to-paq")) {
            o.PixelToPaq = Scale(arg, value);
        } else if (arg == QLatin1String("--format")) {
            if (value != QLatin1String("json") && value != QLatin1String("csv"))
                throw EUsageError(Text("--format é json ou csv, recebeu '" + value + "'"));
            // "json" leaves Csv false, so a later "--format json" undoes an earlier "--format
            // csv".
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
                throw EUsageError(Text("--overlay-mode é selection ou review, recebeu '" + value + "'"));
            // Any value other than "review" that got past the check is "selection", which is
            // stored as AfterSelection.
            o.OverlayMode = value == QLatin1String("review") ? TOverlayMode::Review : TOverlayMode::AfterSelection;
        } else if (arg == QLatin1String("--show")) {
            // Handled before the check because "traced" is not a choice of what to draw. It turns
            // tracing on as well and leaves Display.Centres and Display.Edges untouched.
            if (value == QLatin1String("traced")) {
                o.ShowTraced = true;
                o.Traced = true;
                continue;
            }
            if (value != QLatin1String("centres") && value != QLatin1String("edges") && value != QLatin1String("both"))
                throw EUsageError(Text("--show é centres, edges, both ou traced, recebeu '" + value + "'"));
            // centres gives Centres only, edges gives Edges only, and both sets both flags.
            o.Display.Centres = value != QLatin1String("edges");
            o.Display.Edges = value != QLatin1String("centres");
        } else if (arg == QLatin1String("--transparency")) {
            // Read as a whole number first, then range-checked, so "abc" and "150" get different
            // messages.
            o.Display.Transparency = WholeNumber(arg, value);
            if (o.Display.Transparency < 0 || o.Display.Transparency > kTransparencyMaximum)
                throw EUsageError(Text("--transparency vai de 0 a 100, recebeu '" + value + "'"));
        } else if (arg == QLatin1String("--enhance")) {
            // Replaces the empty optional, so the polycyte.ini settings are not used for this run.
            o.Enhance = EnhanceValues(value);
        } else {
            throw EUsageError(Text("opção desconhecida " + arg));
        }
    }
    // With --quality no region is needed, so the zero default region is left in place.
    if (!haveRegion && !o.Quality)
        throw EUsageError("--region L,T,R,B é obrigatório");
    if (o.Images.isEmpty())
        throw EUsageError("nenhuma imagem informada");
    // Draws() covers --overlay, --crop-out and --processed-out; the two raw tables are added here.
    const bool writesFiles = !o.LabelsOut.isEmpty() || !o.EdgesOut.isEmpty() || o.Draws();
    // Without an analysis there is nothing to write; a file silently left unwritten would be worse than a refusal.
    if (writesFiles && o.Quality)
        throw EUsageError("--quality não grava arquivos: retire --labels-out, --edges-out, --overlay, --crop-out e "
                          "--processed-out");
    // Each output option takes a single path, so a second image would have nowhere of its own to
    // go.
    if (writesFiles && o.Images.size() > 1)
        throw EUsageError("--labels-out, --edges-out, --overlay, --crop-out e --processed-out aceitam uma imagem só");
    return o;
}
