// The serial port as the instrument link needs it, so the protocol runs over a real port or a test fake.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class ISerialPort : public QObject {
    Q_OBJECT
public:
    enum class TWait { Data, Timeout, Failed };

    using QObject::QObject;

    // Opens the named port (a device path) at 19200 bit/s, 8 data bits, no parity, 1 stop bit, no flow
    // control, closing it first when it is open. Returns false when the port cannot be opened.
    virtual bool Open(const QString& name) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The name given to the last Open, for messages.
    virtual QString Name() const = 0;

    // Writes all bytes within the time given; false on a port error or when the time runs out.
    virtual bool Write(const QByteArray& bytes, int timeoutMs) = 0;
    // Waits at most the time given until bytes are there to read (at once when some already are).
    virtual TWait WaitForData(int timeoutMs) = 0;
    // Takes whatever has arrived without waiting; false on a port error.
    virtual bool Read(QByteArray& bytes) = 0;
    // Drops everything that has arrived and not been read.
    virtual void DiscardInput() = 0;

signals:
    // Bytes have arrived. Emitted on the thread that owns the port, also from inside WaitForData.
    void DataArrived();
};
