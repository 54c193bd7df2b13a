/*
 * Answers the link's commands inside the program. Write collects bytes up to each command end,
 * unscrambles the command, has the simulated instrument answer it, and queues the reply scrambled;
 * WaitForData and Read then hand that queue to the link. No real time passes, so the time-outs
 * given are ignored.
 */
#include "SimulatedInstrumentPort.h"

#include "InstrumentProtocol.h"

namespace P = InstrumentProtocol;

TSimulatedInstrumentPort::TSimulatedInstrumentPort(QObject* parent)
    : ISerialPort(parent), FInstrument(kVersion), FRandom(std::random_device{}())
{
}

bool TSimulatedInstrumentPort::Open(const QString& name)
{
    Close();
    FName = name;
    FOpen = true;
    return true;
}

void TSimulatedInstrumentPort::Close()
{
    FOpen = false;
    // Dropping a partial command and any unread reply makes a reopened port start fresh.
    FCommand.clear();
    FReply.clear();
}

bool TSimulatedInstrumentPort::Write(const QByteArray& bytes, int)
{
    if (!FOpen)
        return false;
    FCommand += bytes;
    bool answered = false;
    // Several commands in one write are answered in turn; bytes after the last end stay in
    // FCommand until a later write completes them.
    for (qsizetype end = FCommand.indexOf(P::kCommandEnd); end >= 0; end = FCommand.indexOf(P::kCommandEnd)) {
        const std::string frame = FCommand.left(end).toStdString();
        FCommand.remove(0, end + 1);
        // A command of 255 bytes or more gets the instrument's overflow reply instead of an
        // answer, as the real line buffer could not hold it.
        const std::string reply = frame.size() >= static_cast<std::size_t>(P::kLineBufferSize)
                                      ? TInstrument::Overflow()
                                      : FInstrument.Answer(P::Unscramble(frame));
        FReply += QByteArray::fromStdString(P::Scramble(reply, FRandom).bytes);
        answered = true;
    }
    // The notice goes out once per write, even when several commands were answered.
    if (answered)
        emit DataArrived();
    return true;
}

ISerialPort::TWait TSimulatedInstrumentPort::WaitForData(int)
{
    if (!FOpen)
        return TWait::Failed;
    // The answer is there as soon as the command is: nothing else will come meanwhile.
    return FReply.isEmpty() ? TWait::Timeout : TWait::Data;
}

bool TSimulatedInstrumentPort::Read(QByteArray& bytes)
{
    if (!FOpen)
        return false;
    bytes = FReply;
    FReply.clear();
    return true;
}

void TSimulatedInstrumentPort::DiscardInput() { FReply.clear(); }
