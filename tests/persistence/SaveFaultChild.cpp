// save-fault-child: the saving process of the save-fault harness. It saves the examination of a tag into a
// database as the examination window does (the save, then the commit) and kills itself with SIGKILL at the step
// it is given, so the harness can see what a process dying there leaves behind.
// Usage: save-fault-child DATABASE PROGRAM_FOLDER TAG STOP, STOP one of none, insert, inserted, picture1,
// picture2, picture3, path-update, audit, commit. Exit 0 when saved and committed, 1 when the save failed, 2 on misuse.
#include "ExaminationStore.h"
#include "SaveFaultFixture.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <exception>

namespace {

// Where the process stops: a step of the save and which time it comes (pictures come three times).
struct TStop {
    const char* name;
    TSaveStep step;
    int occurrence;
};
const TStop kStops[] = {
    {"insert", TSaveStep::Statement, 1},
    {"inserted", TSaveStep::Folder, 1},
    {"picture1", TSaveStep::PictureWritten, 1},
    {"picture2", TSaveStep::PictureWritten, 2},
    {"picture3", TSaveStep::PictureWritten, 3},
    {"path-update", TSaveStep::PathUpdate, 1},
    {"audit", TSaveStep::Audit, 1},
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fputs("uso: save-fault-child BANCO PASTA_DO_PROGRAMA MARCA PARADA\n", stderr);
        return 2;
    }
    const QString stop = args[4];
    try {
        TDataModule1 module;
        module.ConnectDatabase(args[1], TBIniSettings::ReadDatabaseConnection(DefaultSettingsFile()));
        module.StartTransaction();
        TBFrameBuffer buffer;
        const int tag = args[3].toInt();
        if (!SaveFault::FillBuffer(buffer, tag))
            return 2;
        TExame exam = SaveFault::Exam(tag);
        TExaminationStore store(module, args[2]);
        int seen[5] = {};
        store.BeforeStep = [&](TSaveStep step) {
            ++seen[static_cast<int>(step)];
            for (const TStop& s : kStops)
                if (stop == QLatin1String(s.name) && step == s.step && seen[static_cast<int>(step)] == s.occurrence)
                    std::raise(SIGKILL);
        };
        if (!store.SaveExamination(exam, PicturesOf(buffer)))
            return 1;
        if (stop == QLatin1String("commit"))
            std::raise(SIGKILL);
        module.Commit();
        std::printf("%d\n", exam.ID);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "save-fault-child: %s\n", error.what());
        return 1;
    }
}
