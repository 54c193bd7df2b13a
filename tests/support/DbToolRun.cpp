/*
 * Starts polycyte-dbtool from the test program's own folder, waits for it, and turns its exit and
 * output into a TToolRun.
 */
#include "DbToolRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

TToolRun RunDbTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/polycyte-dbtool"), arguments);
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished(5000);
        ADD_FAILURE() << "polycyte-dbtool did not finish";
        return {};
    }
    // A crash gives -1 instead of the exit code, which Qt leaves undefined after a crash.
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(tool.readAllStandardError()).trimmed()};
}
