// The operator's message for each failure code of the instrument link.
#pragma once

#include <QString>

// The failure codes of the instrument link, with the numbers Hardware.Log shows. The program finds 1, 2, 3,
// 4, 6, 11 and 15 itself; the instrument reports the others (and any other number) in its status reply, so a
// code may hold a value that has no name here.
enum class TLinkError : int {
    None = 0,
    PortFailure = 1,           // the port would not open, or failed during a command
    UnexpectedReply = 2,       // a reply without its end or status
    ScrambleFailure = 3,       // a character no key can scramble
    NoReply = 4,               // the instrument did not answer
    UnknownCommand = 5,        // reported by the instrument
    SettingsFileMissing = 6,   // the settings file of OpenLink
    ReceptionError = 7,        // reported by the instrument
    ReceiveBufferFull = 8,     // reported by the instrument
    TransmitBufferFull = 9,    // reported by the instrument
    MemoryTooSmall = 10,       // reported by the instrument
    CommandTooLong = 11,       // a command the line cannot carry
    InvalidEepromPointer = 12, // reported by the instrument
    NotRetained = 13,          // reported by the instrument
    InvalidData = 14,          // reported by the instrument
    InvalidHardware = 15,      // the version reply is not well formed
};

// What the messages name besides the code.
struct TSerialErrorContext {
    QString portName;
    QString command;
    QString reply;
    QString settingsFile;
    int detail = 0;
};

// The message shown for a failure code; codes the program does not know get a generic text.
QString SerialErrorMessage(TLinkError code, const TSerialErrorContext& context);
