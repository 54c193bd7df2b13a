// The operator's message for each failure code of the instrument link.
#pragma once

#include <QString>

// What the messages name besides the code.
struct TSerialErrorContext {
    QString portName;
    QString command;
    QString reply;
    QString settingsFile;
    int detail = 0;
};

// The message shown for a failure code; codes the program does not know get a generic text.
QString SerialErrorMessage(int code, const TSerialErrorContext& context);
