// The texts of the status line and the file-system facts behind the instrument and camera indicators.
#include "WorkstationStatus.h"

#include "InstrumentPort.h"

#include <QDir>
#include <QFileInfo>

namespace WorkstationStatus {

namespace {

// Splits on newlines, dropping empty pieces, and returns the first line that is not blank,
// trimmed. For example, "\n  \n  Falha ao abrir\nmais" gives "Falha ao abrir". Text that is empty
// or all blank gives an empty string, which Database replaces with its own words.
QString FirstLine(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return QString();
}

// Joins the names in Portuguese: all but the last with ", ", then " e " before the last. Three
// names a, b, c give "a, b e c", and two device files give "x e y". One name is returned as is,
// and an empty list gives an empty string through value(0).
QString JoinNames(const QStringList& names)
{
    if (names.size() <= 1)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + names.last();
}

} // namespace

// The name shown is "server:file", or the file alone when no server is set. Connecting and
// Connected return inside the switch. Disconnected leaves the switch and gets the fault text built
// below.
TStatusText Database(const TDatabaseFacts& facts)
{
    const QString name = facts.server.isEmpty() ? facts.file : facts.server + QLatin1Char(':') + facts.file;
    switch (facts.state) {
    case TDatabaseFacts::TState::Connecting:
        return {QStringLiteral("Banco de dados: conectando…"), name, TStatusLight::Warning};
    case TDatabaseFacts::TState::Connected:
        // With no server the engine opens the file itself, so the text says "acesso direto"
        // instead of naming a server.
        if (facts.server.isEmpty())
            return {QStringLiteral("Banco de dados: %1 (acesso direto, sem servidor)").arg(facts.file),
                    QStringLiteral("Conectado ao arquivo %1.").arg(facts.file), TStatusLight::Ok};
        return {QStringLiteral("Banco de dados: %1 no servidor %2").arg(facts.file, facts.server),
                QStringLiteral("Conectado ao banco de dados %1.").arg(name), TStatusLight::Ok};
    case TDatabaseFacts::TState::Disconnected:
        break;
    }
    // Only the first non-blank line of the reason goes into the status line, while the detail gets
    // the whole trimmed reason. So a reason "Timeout\nmore lines" shows "Timeout." in the line and
    // all of it in the tool tip.
    QString reason = FirstLine(facts.reason);
    if (reason.isEmpty())
        reason = QStringLiteral("motivo desconhecido");
    // Without a file name the heading names no database, so it never shows empty quotes.
    const QString heading = facts.file.isEmpty() ? QStringLiteral("Sem conexão com o banco de dados")
                                                 : QStringLiteral("Sem conexão com o banco de dados \"%1\"").arg(name);
    // A full stop is added only when the reason lacks one, so "Timeout" and "Timeout." both read
    // "…: Timeout. Cadastros e exames indisponíveis.". When the reason is blank, the detail falls
    // back to the heading plus a full stop.
    return {QStringLiteral("%1: %2 Cadastros e exames indisponíveis.")
                .arg(heading, reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.')),
            facts.reason.trimmed().isEmpty() ? heading + QLatin1Char('.') : facts.reason.trimmed(),
            TStatusLight::Fault};
}

// The checks run from the most basic fact to the most specific: settings read, a port set,
// demonstration mode, the folder's permissions, the port's existence, then the probe. The first
// one that applies decides the text, so a port that does not exist is never reported as "não
// identificado".
TStatusText Instrument(const TInstrumentFacts& facts)
{
    if (!facts.settingsRead)
        return {QStringLiteral("Instrumento: configurações não lidas"),
                QStringLiteral("O arquivo de configurações não pôde ser lido; a porta do instrumento é desconhecida."),
                TStatusLight::Fault};
    if (facts.port.trimmed().isEmpty())
        return {QStringLiteral("Instrumento: nenhuma porta configurada"),
                QStringLiteral("Um administrador informa a porta serial do instrumento em Configurações → Instrumento e "
                               "câmeras ([HARDWARE] comPort)."),
                TStatusLight::Fault};
    // In demonstration mode the folder and the port's existence are not looked at. The light is a
    // warning unless the probe says NotIdentified, and then the detail is facts.reason as it
    // stands.
    if (facts.simulated) {
        const QString text = QStringLiteral("Instrumento: simulado (modo de demonstração)");
        const QString detail = QStringLiteral("Não há microscópio: o programa responde como um, e as câmeras mostram "
                                              "imagens sintéticas. Um administrador troca isso em Configurações → "
                                              "Instrumento e câmeras.");
        if (facts.probe == TInstrumentFacts::TProbe::NotIdentified)
            return {text + QStringLiteral(", não identificado"), facts.reason, TStatusLight::Fault};
        return {text, detail, TStatusLight::Warning};
    }
    // A port in a folder anyone may write in is a fault even when the port exists. The reason from
    // InspectPort becomes the detail.
    if (!facts.unsafeFolder.isEmpty())
        return {QStringLiteral("Instrumento: porta %1 numa pasta aberta a todos").arg(facts.port), facts.unsafeFolder,
                TStatusLight::Fault};
    // When the port resolves to a pseudo-terminal, every probe text below names it "simulador em
    // <port>" instead of the bare port.
    const QString kind = facts.pseudoTerminal ? QStringLiteral("simulador em %1").arg(facts.port) : facts.port;
    if (!facts.portExists)
        return {QStringLiteral("Instrumento: porta %1 não encontrada").arg(facts.port),
                QStringLiteral("A porta %1 não existe: verifique o cabo USB do instrumento e se ele está "
                               "ligado.")
                    .arg(facts.port),
                TStatusLight::Fault};
    // A link held by an examination counts as Ok, since its state is known. NotIdentified leaves
    // the switch for the fault below, whose detail is facts.reason or a default sentence when that
    // is empty.
    switch (facts.probe) {
    case TInstrumentFacts::TProbe::NotAsked:
        return {QStringLiteral("Instrumento: %1").arg(kind),
                QStringLiteral("A porta existe; o instrumento ainda não "
                               "foi consultado."),
                TStatusLight::Warning};
    case TInstrumentFacts::TProbe::Asking:
        return {QStringLiteral("Instrumento: %1, verificando…").arg(kind),
                QStringLiteral("Consultando a versão do instrumento."), TStatusLight::Warning};
    case TInstrumentFacts::TProbe::LinkInUse:
        return {QStringLiteral("Instrumento: %1, em uso pelo exame").arg(kind),
                QStringLiteral("A tela de exame está usando o instrumento; ele não é consultado enquanto ela "
                               "estiver aberta."),
                TStatusLight::Ok};
    case TInstrumentFacts::TProbe::Identified:
        return {QStringLiteral("Instrumento: %1, identificado").arg(kind),
                QStringLiteral("Versão do instrumento: %1.").arg(facts.version), TStatusLight::Ok};
    case TInstrumentFacts::TProbe::NotIdentified:
        break;
    }
    return {QStringLiteral("Instrumento: %1, não identificado").arg(kind),
            facts.reason.isEmpty() ? QStringLiteral("O instrumento não respondeu como esperado.") : facts.reason,
            TStatusLight::Fault};
}

// Unread settings are checked first; after that the source decides. Replay names only the first
// missing folder, Device joins every missing device file, and Invalid leaves the switch for a text
// that quotes the setting as written.
TStatusText Cameras(const TCameraFacts& facts)
{
    if (!facts.settingsRead)
        return {QStringLiteral("Câmeras: configurações não lidas"),
                QStringLiteral("O arquivo de configurações não pôde ser lido; a fonte das câmeras é desconhecida."),
                TStatusLight::Fault};
    switch (facts.source) {
    case TCameraFacts::TSource::Synthetic:
        return {QStringLiteral("Câmeras: imagens sintéticas"),
                QStringLiteral("As câmeras mostram imagens geradas pelo programa (demonstração e treinamento)."),
                TStatusLight::Warning};
    case TCameraFacts::TSource::Replay:
        if (!facts.missing.isEmpty())
            return {QStringLiteral("Câmeras: pasta de reprodução %1 não encontrada").arg(facts.missing.first()),
                    QStringLiteral("Verifique [CAMERA] source."), TStatusLight::Fault};
        // expected holds the single folder that InspectCameras added for replay. value(0) gives an
        // empty string instead of failing if the list is empty.
        return {QStringLiteral("Câmeras: reprodução de %1").arg(facts.expected.value(0)),
                QStringLiteral("As câmeras repetem as imagens dessa pasta."), TStatusLight::Warning};
    case TCameraFacts::TSource::Device:
        if (!facts.missing.isEmpty())
            return {QStringLiteral("Câmeras: %1 ausente").arg(JoinNames(facts.missing)),
                    QStringLiteral("Verifique os cabos das câmeras e os canais em [CAMERA]."), TStatusLight::Fault};
        return {QStringLiteral("Câmeras: %1").arg(JoinNames(facts.expected)),
                QStringLiteral("Os dispositivos de captura estão presentes."), TStatusLight::Ok};
    case TCameraFacts::TSource::Invalid:
        break;
    }
    return {QStringLiteral("Câmeras: fonte inválida \"%1\"").arg(facts.setting),
            QStringLiteral("Use device, synthetic ou replay:<pasta> em [CAMERA] source."), TStatusLight::Fault};
}

// Starts from previous, so probe, version and reason carry over, and only the file-system fields
// are rewritten. A port that InstrumentPort::Unset rejects becomes empty, and an empty port is
// then never found to exist.
TInstrumentFacts InspectPort(const QString& port, TInstrumentFacts previous)
{
    TInstrumentFacts facts = std::move(previous);
    facts.port = InstrumentPort::Unset(port) ? QString() : port.trimmed();
    facts.simulated = InstrumentPort::IsSimulated(facts.port);
    facts.unsafeFolder = InstrumentPort::UnsafeFolderReason(facts.port);
    // Demonstration mode has no device to look at, so its port counts as existing and never as a
    // pseudo-terminal, and the file system is not consulted.
    if (facts.simulated) {
        facts.portExists = true;
        facts.pseudoTerminal = false;
        return facts;
    }
    const QFileInfo file(facts.port);
    facts.portExists = !facts.port.isEmpty() && file.exists();
    // The simulator links its port name to a pseudo-terminal; a real instrument is a USB serial device.
    const QString target = facts.portExists ? file.canonicalFilePath() : QString();
    // The prefix test uses the resolved target, so a link /tmp/ttyV0 that leads to /dev/pts/3
    // counts as a pseudo-terminal and /dev/ttyUSB0 does not. A port that does not exist gives an
    // empty target and false.
    facts.pseudoTerminal = target.startsWith(QLatin1String("/dev/pts/"));
    return facts;
}

// The setting is trimmed and matched without regard to case. need records each path as expected,
// and also as missing when it is absent. A folder must be a directory, while a device file only
// has to exist.
TCameraFacts InspectCameras(const QString& setting, int mainChannel, int auxChannel, const QString& programFolder,
                            const QString& deviceFolder)
{
    TCameraFacts facts;
    facts.setting = setting.trimmed();
    const auto need = [&facts](const QString& path, bool isFolder) {
        facts.expected << path;
        const QFileInfo file(path);
        if (!(isFolder ? file.isDir() : file.exists()))
            facts.missing << path;
    };
    if (facts.setting.compare(QLatin1String("synthetic"), Qt::CaseInsensitive) == 0) {
        facts.source = TCameraFacts::TSource::Synthetic;
    } else if (facts.setting.compare(QLatin1String("device"), Qt::CaseInsensitive) == 0) {
        facts.source = TCameraFacts::TSource::Device;
        need(QDir(deviceFolder).filePath(QStringLiteral("video%1").arg(mainChannel)), false);
        // Equal channels expect one device file, not two. Channels 0 and 2 under "/dev" expect
        // /dev/video0 and /dev/video2.
        if (auxChannel != mainChannel)
            need(QDir(deviceFolder).filePath(QStringLiteral("video%1").arg(auxChannel)), false);
    } else if (facts.setting.startsWith(QLatin1String("replay:"), Qt::CaseInsensitive) &&
               !facts.setting.mid(7).trimmed().isEmpty()) {
        facts.source = TCameraFacts::TSource::Replay;
        need(QDir(programFolder).filePath(facts.setting.mid(7).trimmed()), true);
    } else {
        facts.source = TCameraFacts::TSource::Invalid;
    }
    return facts;
}

} // namespace WorkstationStatus
