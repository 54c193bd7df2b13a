// polycyte-analyze: re-analyses stored frames without the workstation, one JSON line or CSV row per image; with
// --quality it only rates each frame's focus.
#include "AnalysisOverlay.h"
#include "AnalyzeOptions.h"
#include "FrameReport.h"
#include "PolycyteError.h"
#include "TracedBorders.h"
#include "UBIniSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <cstdio>
#include <tuple>
#include <unistd.h>

namespace {

// Parses the arguments and takes any missing calibration, or the enhancement, from the settings
// file. Then, for each image in order, it either rates its focus or analyses it and prints one
// line. After an analysis it writes any label or edge planes and pictures that were asked for.
// Every failure goes through Fail, which prints a prefixed message on standard error and returns
// 2; main uses that as the exit status.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "polycyte-analyze: %s\n", message.c_str());
    return 2;
}

// Writes a 640x480 plane as raw little-endian int32, row-major.
void WritePlane(const QString& path, std::span<const int32_t> plane)
{
    // Each int32 takes four bytes. The buffer is left uninitialised because the loop overwrites
    // every byte.
    QByteArray bytes(static_cast<qsizetype>(plane.size() * 4), Qt::Uninitialized);
    for (std::size_t k = 0; k < plane.size(); ++k)
        qToLittleEndian<int32_t>(plane[k], bytes.data() + 4 * k);
    QFile file(path);
    // A short write counts as a failure just as a failed open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw EImageError(QStringLiteral("não foi possível gravar %1: %2").arg(path, file.errorString()).toStdString());
}

void WritePicture(const QImage& picture, const QString& path)
{
    if (!picture.save(path, "PNG"))
        throw EImageError(QStringLiteral("não foi possível gravar %1").arg(path).toStdString());
}

// The pictures of the analysis as the workstation draws them. Without an analysis the view is the frame as it
// is and there are no cut-outs to write.
void WritePictures(const TFrameReport& report, const TAnalyzeOptions& options, const TEnhanceSettings& enhance,
                   double pixelToMM)
{
    TAnalysisOverlay overlay(enhance);
    // The && skips Redraw when the picture was not analysed. Drawn also needs Redraw to return
    // something other than NotDrawn.
    const bool drawn = report.Analysed() && overlay.Redraw(*report.Buffer, 0, options.OverlayMode, options.Display,
                                                           pixelToMM) != TRedrawResult::NotDrawn;
    const TFrameRecord& frame = report.Buffer->Frame(0);
    // The traced-border view needs an overlay path, ShowTraced, a drawn overlay and traced
    // figures. With only a path, the overlay view is written, or the plain frame image when
    // nothing was drawn.
    if (!options.OverlayOut.isEmpty() && options.ShowTraced && drawn && report.Traced) {
        // The traced borders alone, over the region as the workstation enhances it.
        QImage view = overlay.EnhancedSnapshot().copy();
        DrawTracedBorders({view.bits(), kRgbFrameBytes}, *report.Traced, kYellow);
        QPainter canvas(&view);
        TBFrameBuffer::DrawRegion(canvas, report.Buffer->GetRegion(0), QColor(kLime.R, kLime.G, kLime.B));
        canvas.end();
        WritePicture(view, options.OverlayOut);
    } else if (!options.OverlayOut.isEmpty()) {
        WritePicture(drawn ? overlay.View() : frame.Image, options.OverlayOut);
    }
    // Cut-outs are written only when the overlay was drawn. Otherwise a note goes to standard
    // error and the status stays unchanged.
    for (const auto& [path, picture] :
         {std::pair{options.CropOut, &frame.CropImage}, std::pair{options.ProcessedOut, &frame.ProcessedImage}}) {
        if (path.isEmpty())
            continue;
        if (drawn)
            WritePicture(*picture, path);
        else
            std::fprintf(stderr, "polycyte-analyze: %s não foi analisada: %s não foi gravado\n",
                         report.Image.toLocal8Bit().constData(), path.toLocal8Bit().constData());
    }
}

void WriteFiles(const TFrameReport& report, const TAnalyzeOptions& options, const TEnhanceSettings& enhance,
                double pixelToMM)
{
    const TFrameRecord& frame = report.Buffer->Frame(0);
    // The matrix is ignored when the picture was not analysed, even if the frame holds one.
    const TDistMatrix* matrix = report.Analysed() ? frame.Matrix.get() : nullptr;
    // The vector holds kFramePixels zeros only when there is no matrix, so an unanalysed picture
    // still gets full-size all-zero planes. With a matrix it stays empty.
    const std::vector<int32_t> zeros(matrix ? 0 : kFramePixels, 0);
    if (!options.LabelsOut.isEmpty())
        WritePlane(options.LabelsOut, matrix ? matrix->CellLabels() : std::span<const int32_t>(zeros));
    if (!options.EdgesOut.isEmpty())
        WritePlane(options.EdgesOut, matrix ? matrix->EdgeMap() : std::span<const int32_t>(zeros));
    if (options.Draws())
        WritePictures(report, options, enhance, pixelToMM);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The allocation limit is set before any image is read.
    QImageReader::setAllocationLimit(kFrameReaderAllocationLimitMB);
    TAnalyzeOptions options;
    try {
        options = ParseAnalyzeArguments(app.arguments().mid(1));
    } catch (const EUsageError& error) {
        // A usage error exits with 2 and prints the message followed by the usage text.
        return Fail(std::string(error.what()) + "\n" + kAnalyzeUsage);
    }
    if (options.Help) {
        std::fputs(kAnalyzeUsage, stdout);
        return 0;
    }

    // These zero defaults stand only until the settings supply missing values. Under --quality
    // they are never used.
    double pixelToMM = options.PixelToMM.value_or(0.0);
    double pixelToPaq = options.PixelToPaq.value_or(0.0);
    TEnhanceSettings enhance = options.Enhance.value_or(TEnhanceSettings{});
    const QString file = DefaultSettingsFile();
    // The focus figure needs neither the calibration nor the enhancement.
    const bool needCalibration = !options.Quality && (!options.PixelToMM || !options.PixelToPaq);
    // The enhancement is read only when pictures are drawn, no --enhance was given and the
    // settings file exists. Otherwise TEnhanceSettings{} stays.
    const bool needEnhance = options.Draws() && !options.Enhance && QFileInfo::exists(file);
    if (needCalibration || needEnhance) {
        try {
            const TBIniSettings settings(file);
            // A scale given as an option wins over the settings, each scale on its own.
            pixelToMM = options.PixelToMM.value_or(settings.GetPixelToMM());
            pixelToPaq = options.PixelToPaq.value_or(settings.GetPixelToPaq());
            if (needEnhance)
                enhance = EnhanceSettingsOf(settings);
            // The settings' calibration is held to the options' rule: a scale of 0 or below makes figures of
            // nothing.
            for (const auto& [value, key, option] : {std::tuple{pixelToMM, "pixelToMM", "--pixel-to-mm"},
                                                     std::tuple{pixelToPaq, "pixelToPaq", "--pixel-to-paq"}})
                if (!IsScale(value))
                    return Fail("METRICS/" + std::string(key) + " de " + file.toStdString() +
                                " deve ser maior que 0, vale " + QString::number(value).toStdString() + " (informe " +
                                option + ")");
        } catch (const std::exception& error) {
            // Any exception while reading settings ends the run. The message names the calibration
            // when that was needed, else the enhancement, and suggests the options that avoid the
            // file.
            return Fail("não foi possível ler " + std::string(needCalibration ? "a calibração" : "o realce") +
                        " de " + file.toStdString() + ": " + ErrorText(error).toStdString() +
                        (needCalibration ? " (informe --pixel-to-mm e --pixel-to-paq)" : " (informe --enhance)"));
        }
    }

    // Progress shows only for more than one image and only when standard error is a terminal. \r
    // and \x1b[K redraw a single line.
    const bool progress = options.Images.size() > 1 && isatty(STDERR_FILENO);
    int status = 0;
    // The CSV header is printed once, before any row, and carries the traced columns when asked.
    if (options.Csv)
        std::printf("%s\n", (options.Quality ? QualityCsvHeader() : CsvHeader(options.Traced)).c_str());
    for (qsizetype i = 0; i < options.Images.size(); ++i) {
        const QString& image = options.Images[i];
        if (progress)
            std::fprintf(stderr, "\r\x1b[K[%lld/%lld] %s", static_cast<long long>(i + 1),
                         static_cast<long long>(options.Images.size()), image.toLocal8Bit().constData());
        try {
            if (options.Quality) {
                const double quality = ImageQuality(image);
                const std::string line = options.Csv ? QualityCsvRow(image, quality) : QualityJsonLine(image, quality);
                std::printf("%s\n", line.c_str());
                // Each line is flushed as soon as its image is done, so a consumer sees it before
                // the next image starts.
                std::fflush(stdout);
                continue;
            }
            const TFrameReport report = AnalyzeImage(image, options, pixelToMM, pixelToPaq);
            const std::string line = options.Csv ? CsvRow(report) : JsonLine(report, options);
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            // Files are written after the line is printed. An EImageError here still leaves the
            // line on standard output, while the status becomes 2.
            WriteFiles(report, options, enhance, pixelToMM);
        } catch (const EImageError& error) {
            // A newline ends the progress line so the error message does not overwrite it.
            if (progress)
                std::fputs("\n", stderr);
            // One failing image sets the status to 2 for the whole run, but the remaining images
            // are still processed.
            status = Fail(error.what());
        }
    }
    if (progress)
        std::fputs("\n", stderr);
    // Returns 0 only when no image failed.
    return status;
}
