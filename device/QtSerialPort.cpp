/*
 * Implements the port interface over QSerialPort. The constructor fixes the line settings and
 * forwards readyRead as DataArrived, and Open always closes before reopening. Write, WaitForData
 * and Read block on QSerialPort's wait functions within the time given. Failed counts every error
 * except a time-out, so a wait that merely ran out leaves the port usable for the next command.
 */
#include "QtSerialPort.h"

#include "InstrumentProtocol.h"

#include <QDeadlineTimer>

TQtSerialPort::TQtSerialPort(QObject* parent) : ISerialPort(parent)
{
    FPort.setBaudRate(QSerialPort::Baud19200);
    FPort.setDataBits(QSerialPort::Data8);
    FPort.setParity(QSerialPort::NoParity);
    FPort.setStopBits(QSerialPort::OneStop);
    FPort.setFlowControl(QSerialPort::NoFlowControl);
    // QSerialPort has no output buffer limit of its own; commands longer than the line buffer are refused
    // before they reach the port.
    FPort.setReadBufferSize(InstrumentProtocol::kLineBufferSize);
    // QSerialPort also emits readyRead from inside waitForReadyRead, so DataArrived can reach
    // listeners while WaitForData is still waiting.
    connect(&FPort, &QSerialPort::readyRead, this, &ISerialPort::DataArrived);
}

bool TQtSerialPort::Open(const QString& name)
{
    // Closing first also clears the error left by an earlier session, so Failed reports only
    // errors of the new one.
    Close();
    FName = name;
    FPort.setPortName(name);
    return FPort.open(QIODevice::ReadWrite);
}

void TQtSerialPort::Close()
{
    if (FPort.isOpen())
        FPort.close();
    FPort.clearError();
}

bool TQtSerialPort::Write(const QByteArray& bytes, int timeoutMs)
{
    if (!FPort.isOpen() || FPort.write(bytes) != bytes.size())
        return false;
    // One deadline covers the whole drain: with 100 ms given and 60 ms spent in the first wait,
    // the next wait gets at most 40 ms.
    const QDeadlineTimer deadline(timeoutMs);
    while (FPort.bytesToWrite() > 0)
        if (deadline.hasExpired() || !FPort.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    return !Failed();
}

ISerialPort::TWait TQtSerialPort::WaitForData(int timeoutMs)
{
    if (!FPort.isOpen())
        return TWait::Failed;
    if (FPort.bytesAvailable() > 0 || FPort.waitForReadyRead(timeoutMs))
        return TWait::Data;
    if (Failed())
        return TWait::Failed;
    // waitForReadyRead leaves TimeoutError set after a plain time-out; it is cleared so the port
    // reads NoError for the next exchange.
    FPort.clearError();
    return TWait::Timeout;
}

bool TQtSerialPort::Read(QByteArray& bytes)
{
    if (!FPort.isOpen() || Failed())
        return false;
    bytes = FPort.readAll();
    return !Failed();
}

void TQtSerialPort::DiscardInput()
{
    if (FPort.isOpen()) {
        FPort.clear(QSerialPort::Input);
        // Anything QSerialPort still holds in its own buffer is taken and dropped, so the next
        // Read starts empty.
        FPort.readAll();
    }
}

// A time-out of a wait is not a port failure.
bool TQtSerialPort::Failed() const
{
    const auto error = FPort.error();
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}
