// The status line's texts and lights for each state of the database, the instrument and the cameras, and the
// file-system facts behind them.
#include "WorkstationStatus.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TProbe = TInstrumentFacts::TProbe;
using TState = TDatabaseFacts::TState;
using TSource = TCameraFacts::TSource;

// Each case gives the facts in the order state, server, database file, client message, and expects
// an exact status text and light: Connecting warns, Connected is Ok and Disconnected is a Fault.
TEST(WorkstationStatusTest, DatabaseStates)
{
    // An empty server gives the direct-access wording, while server and file join as server:file
    // inside quotes; with both empty, no name is quoted at all.
    const struct {
        TDatabaseFacts facts;
        const char* text;
        TStatusLight light;
    } cases[] = {
        {{TState::Connecting, "localhost", "/srv/Polycyte.FDB", ""},
         "Banco de dados: conectando…",
         TStatusLight::Warning},
        {{TState::Connected, "localhost", "/srv/Polycyte.FDB", ""},
         "Banco de dados: /srv/Polycyte.FDB no servidor localhost",
         TStatusLight::Ok},
        {{TState::Connected, "", "/srv/Polycyte.FDB", ""},
         "Banco de dados: /srv/Polycyte.FDB (acesso direto, sem servidor)",
         TStatusLight::Ok},
        // Only the first line of the client's message fits on the line; a full stop is not doubled.
        {{TState::Disconnected, "127.0.0.1/1", "/srv/Polycyte.FDB",
          "\nUnable to complete network request to host \"127.0.0.1\".\nFailed to establish a connection."},
         "Sem conexão com o banco de dados \"127.0.0.1/1:/srv/Polycyte.FDB\": Unable to complete network request to "
         "host \"127.0.0.1\". Cadastros e exames indisponíveis.",
         TStatusLight::Fault},
        // The settings could not be read: no database is named, the settings' message says why.
        {{TState::Disconnected, "", "", "Configuração ausente em \"x.ini\": [CAPTURE] maxFrames"},
         "Sem conexão com o banco de dados: Configuração ausente em \"x.ini\": [CAPTURE] maxFrames. Cadastros e "
         "exames indisponíveis.",
         TStatusLight::Fault},
        {{TState::Disconnected, "", "/srv/Polycyte.FDB", ""},
         "Sem conexão com o banco de dados \"/srv/Polycyte.FDB\": motivo desconhecido. Cadastros e exames "
         "indisponíveis.",
         TStatusLight::Fault},
    };
    // The message's leading newline is skipped, so its first non-empty line is used, and an empty
    // message reads "motivo desconhecido".
    for (const auto& c : cases) {
        const TStatusText status = WorkstationStatus::Database(c.facts);
        EXPECT_EQ(status.text, QString::fromUtf8(c.text));
        // The case text is streamed so that a failing light names its case.
        EXPECT_EQ(status.light, c.light) << c.text;
    }
    // The tool tip keeps every line of the reason.
    const TStatusText lost = WorkstationStatus::Database({TState::Disconnected, "h", "f", "one\ntwo"});
    // Unlike the status text, which keeps a single line, detail holds the reason unchanged,
    // newline included.
    EXPECT_EQ(lost.detail, QStringLiteral("one\ntwo"));
}

TEST(WorkstationStatusTest, InstrumentStates)
{
    // Builds facts for one fixed port, /dev/ttyUSB0; version and reason default to empty.
    const auto facts = [](bool exists, bool pty, TProbe probe, const char* version = "", const char* reason = "") {
        TInstrumentFacts f;
        f.port = QStringLiteral("/dev/ttyUSB0");
        f.portExists = exists;
        f.pseudoTerminal = pty;
        f.probe = probe;
        f.version = QString::fromUtf8(version);
        f.reason = QString::fromUtf8(reason);
        return f;
    };
    // Unread settings outrank everything else and give a Fault.
    TInstrumentFacts unread;
    unread.settingsRead = false;
    // A default-constructed value must mean settings read and an empty port, since this case
    // expects the no-port text with the setting's name in the tool tip.
    TInstrumentFacts noPort;

    // Lights by probe state: NotAsked and Asking warn, LinkInUse and Identified are Ok, and
    // NotIdentified and a missing port are Faults; a pseudo-terminal port puts "simulador em"
    // before the port.
    const struct {
        TInstrumentFacts facts;
        const char* text;
        TStatusLight light;
        const char* detail; // part of the tool tip, when it matters
    } cases[] = {
        {unread, "Instrumento: configurações não lidas", TStatusLight::Fault, ""},
        {noPort, "Instrumento: nenhuma porta configurada", TStatusLight::Fault, "[HARDWARE] comPort"},
        // A missing port says so whatever was learnt of it before.
        {facts(false, false, TProbe::Identified, "01.00 15/03/2010"), "Instrumento: porta /dev/ttyUSB0 não encontrada",
         TStatusLight::Fault, "cabo USB"},
        {facts(true, false, TProbe::NotAsked), "Instrumento: /dev/ttyUSB0", TStatusLight::Warning, ""},
        {facts(true, false, TProbe::Asking), "Instrumento: /dev/ttyUSB0, verificando…", TStatusLight::Warning, ""},
        {facts(true, false, TProbe::LinkInUse), "Instrumento: /dev/ttyUSB0, em uso pelo exame", TStatusLight::Ok, ""},
        {facts(true, false, TProbe::Identified, "01.00 15/03/2010"), "Instrumento: /dev/ttyUSB0, identificado",
         TStatusLight::Ok, "01.00 15/03/2010"},
        {facts(true, true, TProbe::Identified, "01.00 15/03/2010"),
         "Instrumento: simulador em /dev/ttyUSB0, identificado", TStatusLight::Ok, ""},
        {facts(true, false, TProbe::NotIdentified, "", "O instrumento não respondeu"),
         "Instrumento: /dev/ttyUSB0, não identificado", TStatusLight::Fault, "não respondeu"},
        {facts(true, true, TProbe::NotIdentified), "Instrumento: simulador em /dev/ttyUSB0, não identificado",
         TStatusLight::Fault, ""},
    };
    for (const auto& c : cases) {
        const TStatusText status = WorkstationStatus::Instrument(c.facts);
        EXPECT_EQ(status.text, QString::fromUtf8(c.text));
        EXPECT_EQ(status.light, c.light) << c.text;
        // An empty expected detail always passes, since every string contains the empty string;
        // only the non-empty ones are real checks, such as the version in an identified device's
        // tool tip.
        EXPECT_TRUE(status.detail.contains(QString::fromUtf8(c.detail))) << status.detail.toStdString();
    }
}

// Facts are given as settings read, source, setting text, expected paths and missing paths.
// Devices join with " e "; once any are missing, only the missing ones are named, with the
// singular "ausente" even for two; replay and synthetic sources only warn.
TEST(WorkstationStatusTest, CameraStates)
{
    TCameraFacts unread;
    unread.settingsRead = false;
    const struct {
        TCameraFacts facts;
        const char* text;
        TStatusLight light;
    } cases[] = {
        {unread, "Câmeras: configurações não lidas", TStatusLight::Fault},
        {{true, TSource::Synthetic, "synthetic", {}, {}}, "Câmeras: imagens sintéticas", TStatusLight::Warning},
        {{true, TSource::Device, "device", {"/dev/video0", "/dev/video1"}, {}},
         "Câmeras: /dev/video0 e /dev/video1",
         TStatusLight::Ok},
        {{true, TSource::Device, "device", {"/dev/video0", "/dev/video1"}, {"/dev/video1"}},
         "Câmeras: /dev/video1 ausente",
         TStatusLight::Fault},
        {{true, TSource::Device, "device", {"/dev/video0", "/dev/video1"}, {"/dev/video0", "/dev/video1"}},
         "Câmeras: /dev/video0 e /dev/video1 ausente",
         TStatusLight::Fault},
        {{true, TSource::Replay, "replay:frames", {"/opt/p/frames"}, {}},
         "Câmeras: reprodução de /opt/p/frames",
         TStatusLight::Warning},
        {{true, TSource::Replay, "replay:frames", {"/opt/p/frames"}, {"/opt/p/frames"}},
         "Câmeras: pasta de reprodução /opt/p/frames não encontrada",
         TStatusLight::Fault},
        {{true, TSource::Invalid, "webcam", {}, {}}, "Câmeras: fonte inválida \"webcam\"", TStatusLight::Fault},
    };
    for (const auto& c : cases) {
        const TStatusText status = WorkstationStatus::Cameras(c.facts);
        EXPECT_EQ(status.text, QString::fromUtf8(c.text));
        EXPECT_EQ(status.light, c.light) << c.text;
    }
}

// The source text is read as the camera factory reads it: any case, blanks around, a replay folder relative
// to the program folder or absolute, and two channels that are the same device counted once.
TEST(WorkstationStatusTest, CameraFactsComeFromTheFileSystem)
{
    // program stands for the program folder holding the frames folder, and devices for the device
    // folder; only video0 is created, so video1 and other do not exist.
    QTemporaryDir program;
    QTemporaryDir devices;
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("frames")));
    QFile video0(QDir(devices.path()).filePath(QStringLiteral("video0")));
    ASSERT_TRUE(video0.open(QIODevice::WriteOnly));
    const QString dev0 = devices.filePath(QStringLiteral("video0"));
    const QString dev1 = devices.filePath(QStringLiteral("video1"));
    const QString frames = program.filePath(QStringLiteral("frames"));
    const QString other = program.filePath(QStringLiteral("other"));

    // main and aux are the two channel numbers, mapped to video<n> in the device folder; channels
    // 0 and 0 yield a single expected device.
    const struct {
        QString setting;
        int main, aux;
        TSource source;
        QStringList expected, missing;
    } cases[] = {
        {" Synthetic ", 0, 1, TSource::Synthetic, {}, {}},
        {"device", 0, 1, TSource::Device, {dev0, dev1}, {dev1}},
        {"DEVICE", 0, 0, TSource::Device, {dev0}, {}},
        {"replay:frames", 0, 1, TSource::Replay, {frames}, {}},
        {"replay: " + frames, 0, 1, TSource::Replay, {frames}, {}},
        {"replay:other", 0, 1, TSource::Replay, {other}, {other}},
        {"replay:", 0, 1, TSource::Invalid, {}, {}},
        {"", 0, 1, TSource::Invalid, {}, {}},
    };
    for (const auto& c : cases) {
        // A relative replay name such as frames resolves under the program folder, while an
        // absolute path after blanks is kept as is; an empty name after "replay:" and an empty
        // setting are both Invalid, with no paths.
        const TCameraFacts facts =
            WorkstationStatus::InspectCameras(c.setting, c.main, c.aux, program.path(), devices.path());
        EXPECT_EQ(facts.source, c.source) << c.setting.toStdString();
        EXPECT_EQ(facts.expected, c.expected) << c.setting.toStdString();
        EXPECT_EQ(facts.missing, c.missing) << c.setting.toStdString();
    }
}

// A port that exists and is no pseudo-terminal is a device; a link to a pseudo-terminal is the simulator; the
// probe's findings are kept for the caller to judge.
TEST(WorkstationStatusTest, PortFactsComeFromTheFileSystem)
{
    // The folder gets a plain file, a link to /dev/pts/ptmx and a link to a path that does not
    // exist.
    QTemporaryDir folder;
    const QString plain = folder.filePath(QStringLiteral("ttyUSB0"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString link = folder.filePath(QStringLiteral("sim.tty"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/pts/ptmx"), link));
    const QString dangling = folder.filePath(QStringLiteral("gone.tty"));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nothing")), dangling));

    TInstrumentFacts known;
    known.probe = TProbe::Identified;
    const struct {
        QString port;
        bool exists, pty;
    } cases[] = {
        {plain, true, false}, {" " + plain + " ", true, false}, {link, true, true}, {dangling, false, false},
        {"", false, false},
    };
    // The dangling link counts as not existing, so existence follows the link's target; the empty
    // port neither exists nor is a pseudo-terminal.
    for (const auto& c : cases) {
        // The probe state in known is passed in and must come back unchanged for every port.
        const TInstrumentFacts facts = WorkstationStatus::InspectPort(c.port, known);
        // The port is stored trimmed, so the padded path matches the plain one.
        EXPECT_EQ(facts.port, c.port.trimmed());
        EXPECT_EQ(facts.portExists, c.exists) << c.port.toStdString();
        EXPECT_EQ(facts.pseudoTerminal, c.pty) << c.port.toStdString();
        EXPECT_EQ(facts.probe, TProbe::Identified);
    }
}

} // namespace
