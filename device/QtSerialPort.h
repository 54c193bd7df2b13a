// The instrument link's port on a real serial device (or a pseudo-terminal), through QSerialPort.
#pragma once

#include "SerialPort.h"

#include <QSerialPort>

class TQtSerialPort : public ISerialPort {
    Q_OBJECT
public:
    explicit TQtSerialPort(QObject* parent = nullptr);

    bool Open(const QString& name) override;
    void Close() override;
    bool IsOpen() const override { return FPort.isOpen(); }
    QString Name() const override { return FName; }

    bool Write(const QByteArray& bytes, int timeoutMs) override;
    TWait WaitForData(int timeoutMs) override;
    bool Read(QByteArray& bytes) override;
    void DiscardInput() override;

private:
    bool Failed() const;

    QSerialPort FPort;
    QString FName;
};
