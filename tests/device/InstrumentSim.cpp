#include "InstrumentSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

namespace {

constexpr int kWaitMs = 5000;

// The next whole line of the simulator's output, waiting at most until the deadline.
QString NextLine(QProcess& process, const QDeadlineTimer& deadline)
{
    while (!process.canReadLine() && !deadline.hasExpired())
        if (!process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    return process.canReadLine() ? QString::fromUtf8(process.readLine()).trimmed() : QString();
}

} // namespace

TInstrumentSim::TInstrumentSim(const QString& linkPath, const QStringList& arguments)
{
    FProcess.start(QCoreApplication::applicationDirPath() + QStringLiteral("/polycyte-instrument-sim"),
                   QStringList{QStringLiteral("--link"), linkPath} + arguments);
    // Its first line is the path the workstation opens, printed once the link is in place.
    FStarted = FProcess.waitForStarted(kWaitMs) && NextLine(FProcess, QDeadlineTimer(kWaitMs)) == linkPath;
}

TInstrumentSim::~TInstrumentSim()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(kWaitMs)) {
        FProcess.kill();
        FProcess.waitForFinished(kWaitMs);
    }
}

bool TInstrumentSim::Control(const QString& line)
{
    FProcess.write(line.toUtf8() + '\n');
    return NextLine(FProcess, QDeadlineTimer(kWaitMs)) == QStringLiteral("ok ") + line;
}

QStringList TInstrumentSim::Received(int count)
{
    static const QRegularExpression received(QStringLiteral("^recebido: (.*)$"), QRegularExpression::MultilineOption);
    const QDeadlineTimer deadline(kWaitMs);
    QStringList commands;
    for (;;) {
        FLog += QString::fromUtf8(FProcess.readAllStandardError());
        commands.clear();
        // Whole lines only: the last one may still be on its way.
        const QString lines = FLog.left(FLog.lastIndexOf(QLatin1Char('\n')) + 1);
        for (auto match = received.globalMatch(lines); match.hasNext();)
            commands << match.next().captured(1);
        if (commands.size() >= count || deadline.hasExpired())
            return commands;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        FProcess.waitForReadyRead(20);
    }
}
