// libFuzzer entry for the command line of polycyte-analyze: the input is the arguments, separated by zero
// bytes. Any of them is read or refused with a usage error, never a crash, and what is read keeps the rules
// the usage states.
#include "AnalyzeOptions.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList arguments;
    for (const QByteArray& part :
         QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0'))
        arguments << QString::fromLocal8Bit(part);
    try {
        const TAnalyzeOptions options = ParseAnalyzeArguments(arguments);
        if (options.Help)
            return 0;
        Require(!options.Images.isEmpty());
        Require(std::isfinite(options.Sensitivity));
        Require(!options.PixelToMM || (std::isfinite(*options.PixelToMM) && *options.PixelToMM > 0));
        Require(!options.PixelToPaq || (std::isfinite(*options.PixelToPaq) && *options.PixelToPaq > 0));
        for (int x : {options.Left, options.Right})
            Require(x >= 0 && x <= 640);
        for (int y : {options.Top, options.Bottom})
            Require(y >= 0 && y <= 480);
        const bool writesFiles =
            !options.LabelsOut.isEmpty() || !options.EdgesOut.isEmpty() || !options.OverlayOut.isEmpty();
        Require(!writesFiles || options.Images.size() == 1);
        // The focus figure alone writes no files.
        Require(!options.Quality || (!writesFiles && !options.Draws()));
        for (const QString& image : options.Images)
            Require(!image.startsWith(QLatin1String("--")));
    } catch (const EUsageError&) {
    }
    return 0;
}
