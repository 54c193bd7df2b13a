// polycyte-dbtool beside the test programs, run as a script would run it.
#pragma once

#include <QString>
#include <QStringList>

struct TToolRun {
    int exitCode = -1; // -1 when the tool crashed or did not finish
    QString out;       // standard output, trimmed
    QString err;       // standard error, trimmed
};

// Runs the tool with the arguments and waits up to a minute for it; a tool that does not finish is killed and
// the test fails.
TToolRun RunDbTool(const QStringList& arguments);
