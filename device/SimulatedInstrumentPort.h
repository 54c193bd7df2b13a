// The instrument simulated inside the program, behind the port interface: what the link writes is answered at
// once as the instrument would (version, status replies, the lights), scrambled as on the wire. Demonstration
// mode uses it when the workstation has no instrument; it never presses the joystick button.
#pragma once

#include "Instrument.h"
#include "SerialPort.h"

#include <random>

class TSimulatedInstrumentPort : public ISerialPort {
    Q_OBJECT
public:
    // The version the simulated instrument answers.
    static constexpr const char* kVersion = "01.00 15/03/2010";

    explicit TSimulatedInstrumentPort(QObject* parent = nullptr);

    bool Open(const QString& name) override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    QString Name() const override { return FName; }

    bool Write(const QByteArray& bytes, int timeoutMs) override;
    TWait WaitForData(int timeoutMs) override;
    bool Read(QByteArray& bytes) override;
    void DiscardInput() override;

private:
    TInstrument FInstrument;
    std::mt19937 FRandom;
    QString FName;
    bool FOpen = false;
    QByteArray FCommand; // what has come of a command whose end has not arrived yet
    QByteArray FReply;   // what the instrument has answered and the link not read yet
};
