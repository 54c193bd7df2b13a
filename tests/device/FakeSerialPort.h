// An in-process serial port for the link's tests: records what is written and plays the instrument's part.
#pragma once

#include "SerialPort.h"

#include <QList>
#include <functional>

class TFakeSerialPort : public ISerialPort {
public:
    // The bytes the instrument sends back for one written command (scrambled, as on the wire).
    std::function<QByteArray(const QByteArray& frame)> Respond;
    bool FailOpen = false;
    bool FailWrite = false;
    QList<QByteArray> Written;
    QStringList Opened;

    // The instrument sends bytes of its own accord.
    void Arrive(const QByteArray& bytes)
    {
        FInput += bytes;
        emit DataArrived();
    }

    bool Open(const QString& name) override
    {
        Opened << name;
        FName = name;
        FOpen = !FailOpen;
        return FOpen;
    }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    QString Name() const override { return FName; }

    bool Write(const QByteArray& bytes, int) override
    {
        if (!FOpen || FailWrite)
            return false;
        Written << bytes;
        if (Respond)
            FInput += Respond(bytes);
        return true;
    }
    // Like QSerialPort, announces the bytes it hands over while a command waits; never waits itself.
    TWait WaitForData(int) override
    {
        if (!FOpen)
            return TWait::Failed;
        if (FInput.isEmpty())
            return TWait::Timeout;
        emit DataArrived();
        return TWait::Data;
    }
    bool Read(QByteArray& bytes) override
    {
        bytes = FInput;
        FInput.clear();
        return FOpen;
    }
    void DiscardInput() override { FInput.clear(); }

private:
    bool FOpen = false;
    QString FName;
    QByteArray FInput;
};
