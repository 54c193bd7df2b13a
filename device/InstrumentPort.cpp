#include "InstrumentPort.h"

#include "QtSerialPort.h"
#include "SimulatedInstrumentPort.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace InstrumentPort {

bool Unset(const QString& comPort)
{
    const QString port = comPort.trimmed();
    return port.isEmpty() || port == QLatin1String("error");
}

bool IsSimulated(const QString& comPort) { return comPort.trimmed() == kSimulated; }

QString UnsafeFolderReason(const QString& path)
{
    QString port = path.trimmed();
    if (Unset(port) || IsSimulated(port))
        return QString();
    // A bare name is a device of /dev, as the serial port opens it.
    if (!port.contains(QLatin1Char('/')))
        port = QStringLiteral("/dev/") + port;
    const QString absolute = QDir::cleanPath(QFileInfo(port).absoluteFilePath());
    const uid_t me = ::geteuid();
    // From the port's own folder up to the root, every folder anyone may write in.
    QString child = absolute;
    for (QString folder = QFileInfo(absolute).path();; folder = QFileInfo(folder).path()) {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
            (info.st_mode & S_IWOTH) != 0) {
            // The port's own name in such a folder can be taken by anyone whenever it is not there. Below a
            // sticky folder, a folder of the user's own (or root's) cannot be replaced by others.
            struct stat below {};
            const bool ownChild = child != absolute && (info.st_mode & S_ISVTX) != 0 &&
                                  ::lstat(QFile::encodeName(child).constData(), &below) == 0 &&
                                  S_ISDIR(below.st_mode) && (below.st_uid == me || below.st_uid == 0);
            if (!ownChild)
                return QStringLiteral("A porta %1 fica na pasta %2, onde qualquer usuário do computador pode criar "
                                      "arquivos: outra pessoa poderia pôr ali um dispositivo falso e se passar pelo "
                                      "instrumento. Use o dispositivo do instrumento (por exemplo /dev/ttyUSB0) ou "
                                      "uma pasta em que só você ou o sistema escrevem.")
                    .arg(path.trimmed(), folder);
        }
        if (folder == QLatin1String("/") || folder.isEmpty())
            return QString();
        child = folder;
    }
}

std::unique_ptr<ISerialPort> Make(const QString& comPort)
{
    if (IsSimulated(comPort))
        return std::make_unique<TSimulatedInstrumentPort>();
    return std::make_unique<TQtSerialPort>();
}

QString NoPortMessage(bool administrator)
{
    if (administrator)
        return QStringLiteral("Nenhuma porta do instrumento configurada.\n\nInforme a porta serial do microscópio e as "
                              "câmeras, ou escolha o modo de demonstração, em Configurações → Instrumento e câmeras.");
    return QStringLiteral("Nenhuma porta do instrumento configurada.\n\nUm administrador precisa informar a porta "
                          "serial do microscópio (ou escolher o modo de demonstração) em Configurações → Instrumento "
                          "e câmeras. Até lá não é possível fazer exames.");
}

} // namespace InstrumentPort
