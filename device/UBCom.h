// TSerial: the link to the microscope's controller. Sends scrambled commands, checks the replies, logs and
// reports failures, and passes on the instrument's own joystick messages.
#pragma once

#include "SerialErrorMessages.h"
#include "SerialPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <random>

class TSerial : public QObject {
    Q_OBJECT
public:
    // How long Transact waits for a complete reply. The longest reply, the version text, is at most about
    // 60 bytes once scrambled: some 30 ms at 19200 bit/s, plus two USB-serial latency periods of 16 ms; the
    // rest is left to the instrument's own processing.
    static constexpr int kReplyWaitMs = 500;
    // Writing a command may take 1000 ms plus 100 ms per byte before it counts as a port failure.
    static constexpr int kWriteTimeoutMs = 1000;
    static constexpr int kWriteTimeoutPerByteMs = 100;

    // The link starts closed, on the given port. Without one, OpenLink chooses it by the settings: the simulated
    // instrument in demonstration mode, QSerialPort otherwise.
    explicit TSerial(std::unique_ptr<ISerialPort> port = nullptr, QObject* parent = nullptr);
    ~TSerial() override;

    // Finds the settings file (a bare name is looked for in the program folder, ".ini" added when missing)
    // and opens the port named by its HARDWARE/comPort. False, with the failure shown once, when the file is
    // missing (SettingsFileMissing), or the port is not set, lies in a folder anyone may write in, or will not
    // open (PortFailure).
    bool OpenLink(const QString& baseName);
    // Sends one command and waits for its reply; true when the instrument accepted it. Shows nothing (but for
    // a mangled long reply); the caller reports failures.
    bool Transact(const QString& command);
    // Tells the instrument the examination has ended ("S000"); reports nothing.
    bool SendStop();
    // The instrument's version text, or an empty text on failure (UnexpectedReply when the reply lacked its end);
    // reports nothing.
    QString GetVersion();
    // True when the instrument answers with a well-formed version; otherwise reports InvalidHardware.
    bool CheckHardware();
    // True for a version text of the instrument's form: two digits, a full stop, two digits, a space and a date
    // ("01.00 15/03/2010").
    static bool WellFormedVersion(const QString& version);
    // Switches a fixation light: 1 to 6 the peripheral lights, 7 the central light, 8 starts the
    // examination. Reports its own failure.
    bool SetLight(int light, int value);
    // Logs the last failure to Hardware.Log and shows its message; does nothing after a success.
    void ReportError();
    // Code of the last failure, None when the last operation succeeded.
    TLinkError LastError() const { return FErrorCode; }

    // The text scrambled for the wire under fresh keys; empty for an empty text, or after reporting
    // ScrambleFailure when a character cannot be scrambled.
    QByteArray Scramble(const QString& text);
    // The text of a scrambled message, such as the instrument's own "J" and "K".
    static QString Unscramble(const QByteArray& bytes);

    // The bytes that have arrived on the idle link, for the owner's Received handler.
    QByteArray ReadWaiting();

signals:
    // The instrument has sent something on its own while the link was idle (never during a command).
    void Received();

private:
    void PortDataArrived();
    bool Fail(TLinkError code);
    QString SettingsFilePath(const QString& baseName) const;

    void UsePort(std::unique_ptr<ISerialPort> port);

    std::unique_ptr<ISerialPort> FPort;
    bool FChoosePort = false; // no port was given: OpenLink picks it by the settings
    std::mt19937 FRandom;
    bool FReceiveNotice = false;
    QString FIniFile;
    QString FLastReply;
    TLinkError FErrorCode = TLinkError::None;
    std::int32_t FErrorDetail = 0;
    QString FLastCommand;
};
