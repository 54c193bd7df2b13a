// polycyte-synth: writes a synthetic endothelium frame as a grey PNG and its true cell centres as JSON.
#include "SynthEndothelium.h"
#include "SynthVariedCells.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace {

// Usage text in Portuguese, printed alone on --help and appended to the messages for a missing
// value, an unknown option and a missing --out or --truth.
const char* const kUsage =
    "uso: polycyte-synth --out QUADRO.png --truth CELULAS.json [--seed N] [--density CELULAS_POR_MM2]\n"
    "       [--mm-per-pixel MM] [--size-variation 0..0.45] [--blur SIGMA] [--noise SIGMA]\n"
    "       [--illumination 0..1] [--contrast FATOR] [--field-width PIXELS] [--area-spread 0..1]\n"
    "  --mm-per-pixel: padrão 0.0014, a calibração de fábrica da estação (METRICS/pixelToMM), para que\n"
    "  polycyte-analyze com as configurações de fábrica meça a densidade verdadeira\n"
    "  --area-spread: desenha células de tamanho e forma variados (dispersão log-normal dos raios; 0.10 a 0.22\n"
    "  dão CV de área de cerca de 0.20 a 0.35); a verdade traz então os lados e o contorno de cada célula\n";

// Every error path in main returns this value, so any failure ends with exit status 2 and one line
// on stderr prefixed with the tool's name.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "polycyte-synth: %s\n", message.c_str());
    return 2;
}

double ToNumber(const char* option, const char* text)
{
    bool ok = false;
    const double v = QString::fromUtf8(text).toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(std::string("a opção ") + option + " precisa de um número, recebeu '" + text + "'");
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    TSynthParams params;
    // The workstation's factory calibration, so a picture analysed with the factory settings gives back the
    // density it was drawn with.
    params.MmPerPixel = 0.0014;
    QString out, truth;
    std::optional<double> areaSpread;
    try {
        // Each option takes exactly one value, so the loop consumes arguments in pairs; --help is
        // only recognised in an option position and ends the program at once, even after other
        // options.
        for (int i = 1; i < argc; ++i) {
            const char* opt = argv[i];
            if (std::strcmp(opt, "--help") == 0) {
                std::fputs(kUsage, stdout);
                return 0;
            }
            // An option given as the last argument has no value and fails here rather than reading
            // past argv.
            if (i + 1 >= argc)
                return Fail(std::string("a opção ") + opt + " precisa de um valor\n" + kUsage);
            const char* val = argv[++i];
            if (std::strcmp(opt, "--out") == 0)
                out = QString::fromLocal8Bit(val);
            else if (std::strcmp(opt, "--truth") == 0)
                truth = QString::fromLocal8Bit(val);
            else if (std::strcmp(opt, "--seed") == 0) {
                bool ok = false;
                // The seed is read as an unsigned 64-bit integer, so text with a fraction such as
                // "1.5" is refused instead of being truncated.
                params.Seed = QString::fromUtf8(val).toULongLong(&ok);
                if (!ok)
                    return Fail(std::string("a opção --seed precisa de um número inteiro, recebeu '") + val + "'");
            } else if (std::strcmp(opt, "--density") == 0)
                params.DensityPerMm2 = ToNumber(opt, val);
            else if (std::strcmp(opt, "--mm-per-pixel") == 0)
                params.MmPerPixel = ToNumber(opt, val);
            else if (std::strcmp(opt, "--size-variation") == 0)
                params.SizeVariation = ToNumber(opt, val);
            else if (std::strcmp(opt, "--blur") == 0)
                params.Blur = ToNumber(opt, val);
            else if (std::strcmp(opt, "--noise") == 0)
                params.Noise = ToNumber(opt, val);
            else if (std::strcmp(opt, "--illumination") == 0)
                params.Illumination = ToNumber(opt, val);
            else if (std::strcmp(opt, "--contrast") == 0)
                params.Contrast = ToNumber(opt, val);
            else if (std::strcmp(opt, "--field-width") == 0)
                params.FieldWidth = ToNumber(opt, val);
            else if (std::strcmp(opt, "--area-spread") == 0)
                areaSpread = ToNumber(opt, val);
            else
                return Fail(std::string("opção desconhecida ") + opt + "\n" + kUsage);
        }
        // Checked after the loop, so --out and --truth may appear in any order among the options.
        if (out.isEmpty() || truth.isEmpty())
            return Fail(std::string("--out e --truth são obrigatórios\n") + kUsage);

        // Stays default-constructed when --area-spread is absent; its Cells are read only under
        // the same condition.
        TSynthTruth varied;
        if (areaSpread) {
            TSynthVariation variation;
            variation.AreaSpread = *areaSpread;
            varied = GenerateVariedEndothelium(params, variation);
        }
        const TSynthFrame frame = areaSpread ? varied.Frame : GenerateEndothelium(params);
        // Rows are copied one at a time because QImage pads each scanline to a 4-byte boundary,
        // while frame.Grey is packed Width bytes per row; for a width of 601 each scanline holds
        // 604 bytes.
        QImage image(frame.Width, frame.Height, QImage::Format_Grayscale8);
        for (int y = 0; y < frame.Height; ++y)
            std::memcpy(image.scanLine(y), frame.Grey.data() + static_cast<std::size_t>(y) * frame.Width,
                        static_cast<std::size_t>(frame.Width));
        // The picture is written before the truth file, so a failure writing the truth leaves the
        // PNG on disk.
        if (!image.save(out, "PNG"))
            return Fail("não foi possível gravar " + out.toStdString());

        QJsonArray cells;
        // The index k is also used for varied.Cells, so the varied generator's cell list is read
        // in step with frame.Cells.
        for (std::size_t k = 0; k < frame.Cells.size(); ++k) {
            const TSynthCell& c = frame.Cells[k];
            QJsonObject o;
            o["row"] = c.Row;
            o["col"] = c.Col;
            o["area"] = c.Area;
            o["whole"] = c.Whole;
            o["inField"] = c.InField;
            if (areaSpread) {
                const TSynthTrueCell& t = varied.Cells[k];
                o["sides"] = t.Sides;
                o["box"] = QJsonArray{t.Left, t.Top, t.Right, t.Bottom};
            }
            cells.append(o);
        }
        QJsonObject doc;
        doc["width"] = frame.Width;
        doc["height"] = frame.Height;
        // Written as text because JSON numbers are doubles, and a 64-bit seed above 2^53 would
        // lose digits as a number.
        doc["seed"] = QString::number(params.Seed);
        doc["densityPerMm2"] = params.DensityPerMm2;
        doc["mmPerPixel"] = params.MmPerPixel;
        doc["pitchPixels"] = SynthPitch(params);
        doc["cells"] = cells;
        QFile file(truth);
        // Truncate replaces any earlier truth file, and a negative write count is treated as a
        // failed write.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(QJsonDocument(doc).toJson(QJsonDocument::Indented)) < 0)
            return Fail("não foi possível gravar " + truth.toStdString());
        return 0;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
