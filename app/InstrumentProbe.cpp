// The version request of the status line over TSerial and a port made on the probe's own thread (the simulated
// instrument in demonstration mode).
#include "InstrumentProbe.h"

#include "InstrumentPort.h"
#include "UBCom.h"

#include <QPointer>

TInstrumentProbe::TInstrumentProbe(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TInstrumentProbe::TResult>();
}

TInstrumentProbe::~TInstrumentProbe()
{
    if (FThread) {
        FThread->wait();
        delete FThread;
    }
}

bool TInstrumentProbe::Start(const QString& port)
{
    if (FThread)
        return false;
    QPointer<TInstrumentProbe> self(this);
    FThread = QThread::create([self, port] {
        TResult result = Ask(port);
        // Queued to this object's thread; dropped when the object has gone meanwhile.
        QMetaObject::invokeMethod(
            self.get(),
            [self, result] {
                if (!self)
                    return;
                self->FThread->wait();
                delete self->FThread;
                self->FThread = nullptr;
                emit self->Finished(result);
            },
            Qt::QueuedConnection);
    });
    FThread->start();
    return true;
}

TInstrumentProbe::TResult TInstrumentProbe::Ask(const QString& port)
{
    TResult result;
    result.port = port;
    auto serialPort = InstrumentPort::Make(port);
    if (!serialPort->Open(port)) {
        result.reason = QStringLiteral("A porta %1 não pôde ser aberta: outro programa pode estar usando-a, ou "
                                       "falta permissão de acesso.")
                            .arg(port);
        return result;
    }
    // GetVersion shows no message and writes no log: the status line is not the place for either.
    TSerial link(std::move(serialPort));
    result.version = link.GetVersion();
    result.identified = TSerial::WellFormedVersion(result.version);
    if (result.identified)
        return result;
    switch (link.LastError()) {
    case TLinkError::NoReply:
        result.reason = QStringLiteral("O instrumento não respondeu na porta %1: verifique se está ligado.").arg(port);
        break;
    case TLinkError::PortFailure:
        result.reason = QStringLiteral("A porta %1 falhou durante a consulta.").arg(port);
        break;
    default:
        result.reason = result.version.isEmpty()
                            ? QStringLiteral("Resposta inesperada na porta %1: o aparelho não parece ser o "
                                             "instrumento.")
                                  .arg(port)
                            : QStringLiteral("Versão do instrumento inválida: \"%1\".").arg(result.version);
        break;
    }
    return result;
}
