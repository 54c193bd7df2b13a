#include "UBCom.h"

#include "Dialogs.h"
#include "HardwareLog.h"
#include "InstrumentPort.h"
#include "InstrumentProtocol.h"
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "ProgramFolder.h"
#include "QtSerialPort.h"
#include "SerialErrorMessages.h"
#include "UBIniSettings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <chrono>

namespace {

const QString kCaption = QStringLiteral("ERRO");

QString FromBytes(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

bool TSerial::WellFormedVersion(const QString& version)
{
    const qsizetype stop = version.indexOf(QLatin1Char('.'));
    const qsizetype space = version.indexOf(QLatin1Char(' '));
    if (version.isEmpty() || stop < 0 || space < 0)
        return false;
    try {
        NumberFormat::StrToInt(version.left(2) + version.mid(stop + 1, 2));
        NumberFormat::StrToDate(version.mid(space + 1));
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

TSerial::TSerial(std::unique_ptr<ISerialPort> port, QObject* parent)
    : QObject(parent), FChoosePort(!port),
      FRandom(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()))
{
    UsePort(port ? std::move(port) : std::make_unique<TQtSerialPort>());
}

void TSerial::UsePort(std::unique_ptr<ISerialPort> port)
{
    if (FPort)
        FPort->Close();
    FPort = std::move(port);
    connect(FPort.get(), &ISerialPort::DataArrived, this, &TSerial::PortDataArrived);
}

TSerial::~TSerial() { FPort->Close(); }

QString TSerial::SettingsFilePath(const QString& baseName) const
{
    QString path = baseName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Only the file's own name is lower-cased: the folders of a path keep the case they have on disk.
    QString name = path.mid(slash + 1).toLower();
    if (!name.contains(QLatin1String(".ini")))
        name += QLatin1String(".ini");
    if (slash < 0)
        return ProgramFolder::Resolve(ProgramFolder::Path(), name);
    return path.left(slash + 1) + name;
}

bool TSerial::OpenLink(const QString& baseName)
{
    FIniFile = SettingsFilePath(baseName);
    FReceiveNotice = true;
    if (!QFileInfo::exists(FIniFile)) {
        Dialogs().Error(kCaption,
                        QStringLiteral("O arquivo de inicialização ") + FIniFile + QStringLiteral(" não existe"));
        FErrorCode = TLinkError::SettingsFileMissing;
        return false;
    }
    // The port is read from the file just found, which is the settings file of the running program.
    const QString portName = TBIniSettings::ReadValue(FIniFile, QStringLiteral("Str"), QStringLiteral("HARDWARE"),
                                                      QStringLiteral("comPort"))
                                 .trimmed();
    // Said once, in words the operator can act on: the error of a port that will not open would name no port,
    // or one nobody should trust.
    if (InstrumentPort::Unset(portName)) {
        Dialogs().Error(kCaption, InstrumentPort::NoPortMessage(false));
        FErrorCode = TLinkError::PortFailure;
        return false;
    }
    if (const QString unsafe = InstrumentPort::UnsafeFolderReason(portName); !unsafe.isEmpty()) {
        Dialogs().Error(kCaption, unsafe);
        FErrorCode = TLinkError::PortFailure;
        return false;
    }
    if (FChoosePort)
        UsePort(InstrumentPort::Make(portName));
    if (FPort->Open(portName)) {
        FErrorCode = TLinkError::None;
        return true;
    }
    FErrorCode = TLinkError::PortFailure;
    ReportError();
    return false;
}

bool TSerial::Fail(TLinkError code)
{
    FErrorCode = code;
    return false;
}

bool TSerial::Transact(const QString& command)
{
    namespace P = InstrumentProtocol;
    // The command and reply are set before scrambling, so that a command that cannot be scrambled is logged
    // as itself and not with the previous exchange.
    FLastCommand = command;
    FLastReply.clear();
    FErrorCode = TLinkError::None;
    FErrorDetail = 0;
    const QByteArray scrambled = Scramble(command);
    if (FErrorCode == TLinkError::ScrambleFailure)
        return false;
    if (scrambled.isEmpty() || scrambled.size() >= P::kLineBufferSize) {
        // The detail completes the message with the longest command the line takes.
        FErrorDetail = P::kLineBufferSize - 1;
        return Fail(TLinkError::CommandTooLong);
    }

    // No receive notice while the command waits for its reply; what arrived before the command, and what
    // is left after the reply, belongs to no exchange and is dropped, as reopening the port would.
    FReceiveNotice = false;
    const auto restoreNotice = qScopeGuard([this] {
        FPort->DiscardInput();
        FReceiveNotice = true;
    });
    const auto portFailure = [this] {
        FLastReply.clear();
        return Fail(TLinkError::PortFailure);
    };
    if (!FPort->IsOpen())
        return portFailure();
    FPort->DiscardInput();
    const QByteArray frame = scrambled + P::kCommandEnd;
    if (!FPort->Write(frame, kWriteTimeoutMs + kWriteTimeoutPerByteMs * static_cast<int>(frame.size())))
        return portFailure();

    const std::string sent = command.toStdString();
    QByteArray received;
    std::string reply;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 remaining = kReplyWaitMs - clock.elapsed();
        if (remaining <= 0)
            break;
        const auto wait = FPort->WaitForData(static_cast<int>(remaining));
        if (wait == ISerialPort::TWait::Failed)
            return portFailure();
        if (wait == ISerialPort::TWait::Timeout)
            break;
        QByteArray bytes;
        if (!FPort->Read(bytes))
            return portFailure();
        received += bytes;
        reply = P::Unscramble(received.toStdString());
        if (P::ReplyComplete(sent, reply))
            break;
    }
    if (received.isEmpty())
        return Fail(TLinkError::NoReply);

    FLastReply = FromBytes(reply);
    if (P::ExpectsTextReply(sent))
        return true;
    if (reply.size() >= P::kStatusReplyLength && reply[0] == 'R') {
        if (const auto status = P::ParseStatus(reply)) {
            FErrorCode = static_cast<TLinkError>(status->code);
            FErrorDetail = status->detail;
            return FErrorCode == TLinkError::None;
        }
        if (reply.size() > P::kStatusReplyLength)
            Dialogs().Error(kCaption, QStringLiteral("Erro não corrigido\nRecebido :") + FLastReply);
    }
    return Fail(TLinkError::UnexpectedReply);
}

bool TSerial::SendStop() { return Transact(QStringLiteral("S000")); }

QString TSerial::GetVersion()
{
    if (!Transact(QStringLiteral("V000")))
        return QString();
    const qsizetype end = FLastReply.indexOf(QLatin1String(InstrumentProtocol::kTextEnd.data()));
    if (end < 0) {
        Fail(TLinkError::UnexpectedReply);
        return QString();
    }
    return FLastReply.left(end);
}

bool TSerial::CheckHardware()
{
    if (WellFormedVersion(GetVersion()))
        return true;
    // An instrument that did not answer at all (switched off, unplugged) is said to be silent, not invalid.
    if (FErrorCode != TLinkError::NoReply)
        Fail(TLinkError::InvalidHardware);
    ReportError();
    return false;
}

bool TSerial::SetLight(int light, int value)
{
    std::string command;
    if (light == 7)
        command = InstrumentProtocol::Command('C', value);
    else if (light == 8)
        command = InstrumentProtocol::Command('I', value);
    else
        command = InstrumentProtocol::Command('L', light);
    if (Transact(FromBytes(command)))
        return true;
    ReportError();
    return false;
}

void TSerial::ReportError()
{
    if (FErrorCode == TLinkError::None)
        return;
    if (!HardwareLog::Append(FLastCommand, FLastReply, static_cast<int>(FErrorCode), FErrorDetail))
        Dialogs().Error(kCaption, QStringLiteral("Erro em manipulacao de arquivo"));
    const TSerialErrorContext context{FPort->Name(), FLastCommand, FLastReply, FIniFile, FErrorDetail};
    Dialogs().Error(kCaption, SerialErrorMessage(FErrorCode, context));
}

QByteArray TSerial::Scramble(const QString& text)
{
    const auto fail = [this](int character) {
        FErrorCode = TLinkError::ScrambleFailure;
        FErrorDetail = character;
        ReportError();
        return QByteArray();
    };
    // Only one-byte characters travel on the link; a wider one fails like any character no key can carry.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return fail(c.unicode());
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    const auto scrambled = InstrumentProtocol::Scramble(bytes, FRandom);
    if (scrambled.badCharacter >= 0)
        return fail(scrambled.badCharacter);
    return QByteArray::fromStdString(scrambled.bytes);
}

QString TSerial::Unscramble(const QByteArray& bytes)
{
    return FromBytes(
        InstrumentProtocol::Unscramble(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

QByteArray TSerial::ReadWaiting()
{
    QByteArray bytes;
    if (FPort->IsOpen())
        FPort->Read(bytes);
    return bytes;
}

void TSerial::PortDataArrived()
{
    if (FReceiveNotice)
        emit Received();
}
