// A workstation that only saves: stores examinations one after another with the connection and image root of
// a settings file, for the tests of several workstations saving at the same moment. Waits for a line on its
// standard input before the first save, so that two of them start together, and prints "<id> <tag> <n>" for
// each examination stored. With an examination id after the colour, saves that stored examination again (count
// times) instead of new ones. Usage: workstation-saver <settings> <program folder> <count> <tag> <red> [<id>].
#include "Dialogs.h"
#include "ExaminationStore.h"
#include "UBFrameBuffer.h"
#include "UDExamination.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

QImage Filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstallDialogs(std::make_unique<TConsoleDialogs>());
    const QStringList args = app.arguments();
    if (args.size() != 6 && args.size() != 7) {
        std::fprintf(stderr, "usage: workstation-saver <settings> <program folder> <count> <tag> <red> [<id>]\n");
        return 2;
    }
    try {
        const TBIniSettings settings(args[1]);
        const TDatabaseConnection connection = settings.GetDatabaseConnection();
        TDataModule1 module;
        module.ConnectDatabase(connection.path, connection);
        TExaminationStore store(module, args[2], settings.GetImagesPath());
        const int count = args[3].toInt();
        const int red = args[5].toInt();
        std::string go;
        std::getline(std::cin, go);
        for (int n = 0; n < count; ++n) {
            // Every examination's pictures carry its own colour: red for the workstation, green for the number.
            TBFrameBuffer buffer;
            buffer.AddFrame(Filled(640, 480, QColor(red, n, 0)), {}, -3.0, {}, {}, 100, 0);
            buffer.Frame(0).CropImage = Filled(120, 90, QColor(red, n, 1));
            buffer.Frame(0).ProcessedImage = Filled(120, 90, QColor(red, n, 2));
            buffer.SetUseInReport(0, true);
            TExame exam;
            if (args.size() == 7 && !TDExamination(module).LoadExamination(args[6].toInt(), exam))
                throw std::runtime_error("examination not found");
            exam.MedicoID = 1;
            exam.PacienteID = 1;
            exam.Observacao = QStringLiteral("%1 %2").arg(args[4]).arg(n);
            if (!store.SaveExamination(exam, PicturesOf(buffer)))
                return 1;
            module.Commit();
            std::printf("%d %s %d\n", exam.ID, args[4].toUtf8().constData(), n);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "workstation-saver: %s\n", error.what());
        return 1;
    }
    return 0;
}
