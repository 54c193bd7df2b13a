// TSerial over an in-process port: opening, framing, the receive notice, failures, messages and the log.
#include "FactorySettings.h"
#include "FakeSerialPort.h"
#include "HardwareLog.h"
#include "InstrumentProtocol.h"
#include "LinkFolder.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "SharedFiles.h"
#include "UBCom.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Only a name: the fake port never touches a device, but records it when opened, and it reappears
// in the expected port-failure message.
const QString kPort = QStringLiteral("/dev/ttyFAKE0");

// Each test gets its own temporary working folder, scripted dialogs and a fake port. Declaration
// order matters: FPort is created before FLink, which takes ownership of it, so the raw pointer
// stays usable for as long as FLink lives. FLink is destroyed first, deleting the port.
class SerialLinkTest : public ::testing::Test {
protected:
    // Scrambles with the fixture's fixed-seed generator, so a run produces the same bytes every
    // time. Each call advances FRandom.
    QByteArray Scrambled(const std::string& text)
    {
        return QByteArray::fromStdString(InstrumentProtocol::Scramble(text, FRandom).bytes);
    }
    // The instrument answers every command with this text.
    void AnswerWith(const std::string& reply)
    {
        // The lambda ignores the bytes it is given and scrambles the captured reply anew on each
        // call, drawing fresh values from FRandom.
        FPort->Respond = [this, reply](const QByteArray&) { return Scrambled(reply); };
    }
    // ASSERT_TRUE in a void helper returns only from the helper. A test whose open fails still
    // runs on and reports its own failures as well.
    void Open() { ASSERT_TRUE(FLink.OpenLink(FFolder.WriteSettings(kPort))); }
    // The texts of the dialogs shown since the last Clear, in the order they were shown.
    QStringList ShownTexts()
    {
        QStringList texts;
        for (const auto& shown : FDialogs->Shown())
            texts << shown.text;
        return texts;
    }

    TLinkFolder FFolder;
    TScriptedDialogsScope FDialogs;
    std::mt19937 FRandom{11};
    TFakeSerialPort* FPort = new TFakeSerialPort;
    TSerial FLink{std::unique_ptr<ISerialPort>(FPort)};
};

// The settings file is written once. Both spellings must resolve to polycyte.ini in the same
// folder. Opened is emptied on each pass, so it holds exactly the port of that open.
TEST_F(SerialLinkTest, OpenLinkOpensThePortNamedInTheSettingsFile)
{
    FFolder.WriteSettings(kPort);
    // The file's own name is lower-cased and ".ini" added; the folder is kept as it is.
    for (const QString& name : {QStringLiteral("Polycyte"), QStringLiteral("POLYCYTE.INI")}) {
        FPort->Opened.clear();
        EXPECT_TRUE(FLink.OpenLink(FFolder.Path(name))) << name.toStdString();
        EXPECT_EQ(FPort->Opened, QStringList{kPort});
        EXPECT_EQ(FLink.LastError(), TLinkError::None);
    }
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
}

// "Absent" becomes "absent.ini" in the shown path, following the same lower-casing and ".ini" rule
// as the test above.
TEST_F(SerialLinkTest, AMissingSettingsFileShowsItsPathAndGivesCode6)
{
    EXPECT_FALSE(FLink.OpenLink(FFolder.Path(QStringLiteral("Absent"))));
    EXPECT_EQ(FLink.LastError(), TLinkError::SettingsFileMissing);
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("O arquivo de inicialização ") + FFolder.Path("absent.ini") +
                                        QStringLiteral(" não existe")});
    EXPECT_TRUE(FPort->Opened.isEmpty());
    // Its own message only: no log entry.
    EXPECT_TRUE(FFolder.LogLines().isEmpty());
}

// FailOpen makes the fake refuse to open. The shown message names the port, and the log gets an
// entry with code 1.
TEST_F(SerialLinkTest, APortThatWillNotOpenIsReportedWithItsName)
{
    FPort->FailOpen = true;
    EXPECT_FALSE(FLink.OpenLink(FFolder.WriteSettings(kPort)));
    EXPECT_EQ(FLink.LastError(), TLinkError::PortFailure);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("ERRO AO ABRIR A PORTA DE COMUNICACAO /dev/ttyFAKE0 !"));
    // filter keeps every line containing the text, so a size of 1 means exactly one entry was
    // logged.
    EXPECT_EQ(FFolder.LogLines().filter(QStringLiteral("Codigo Erro : 1  () -> 0")).size(), 1);
}

// If the first zero byte is also the last, the scrambled body contains no zero byte and the
// terminator is single. chopped(1) strips the terminator before unscrambling.
TEST_F(SerialLinkTest, ACommandGoesOutScrambledAndEndedByOneZeroByte)
{
    Open();
    AnswerWith("R000000");
    EXPECT_TRUE(FLink.Transact(QStringLiteral("L003")));
    EXPECT_EQ(FLink.LastError(), TLinkError::None);
    ASSERT_EQ(FPort->Written.size(), 1);
    const QByteArray frame = FPort->Written.front();
    EXPECT_EQ(frame.indexOf('\0'), frame.size() - 1);
    EXPECT_EQ(TSerial::Unscramble(frame.chopped(1)), QStringLiteral("L003"));
}

// The reply arrives while Transact waits and raises no notice. The unsolicited "J" that arrives
// afterwards raises exactly one, and ReadWaiting hands over its bytes.
TEST_F(SerialLinkTest, TheReceiveNoticeIsOffDuringACommandAndOnWhileIdle)
{
    Open();
    QSignalSpy received(&FLink, &TSerial::Received);
    AnswerWith("R000000");
    ASSERT_TRUE(FLink.Transact(QStringLiteral("C001")));
    EXPECT_EQ(received.count(), 0);

    FPort->Arrive(Scrambled("J"));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(TSerial::Unscramble(FLink.ReadWaiting()), QStringLiteral("J"));
}

// R005000 maps to UnknownCommand in the table below. If Transact took this stale reply for its
// answer, LastError would be UnknownCommand instead of None.
TEST_F(SerialLinkTest, ALateReplyToAnEarlierCommandIsNotTakenForTheAnswer)
{
    Open();
    AnswerWith("R000000");
    // The reply to a command that gave up waiting arrives while the link is idle.
    FPort->Arrive(Scrambled("R005000"));
    EXPECT_TRUE(FLink.Transact(QStringLiteral("L001")));
    EXPECT_EQ(FLink.LastError(), TLinkError::None);
}

// One reply per case. R000000 is the only one accepted. R0A50001 differs from R0A5000 by one
// trailing byte, and it is the only reply for which Transact shows a dialog itself.
TEST_F(SerialLinkTest, StatusRepliesDecideTheResult)
{
    Open();
    const struct {
        const char* reply;
        bool accepted;
        TLinkError code;
        const char* shown; // what Transact itself shows, or nothing
    } cases[] = {
        {"R000000", true, TLinkError::None, nullptr},
        {"R005000", false, TLinkError::UnknownCommand, nullptr},
        {"R0A5000", false, TLinkError::UnexpectedReply, nullptr},
        {"R0A50001", false, TLinkError::UnexpectedReply, "Erro não corrigido\nRecebido :R0A50001"},
        {"X000000", false, TLinkError::UnexpectedReply, nullptr},
        {"R00", false, TLinkError::UnexpectedReply, nullptr},
    };
    // Clear before each case so that ShownTexts holds only that case's dialogs.
    for (const auto& c : cases) {
        FDialogs->Clear();
        AnswerWith(c.reply);
        EXPECT_EQ(FLink.Transact(QStringLiteral("L001")), c.accepted) << c.reply;
        EXPECT_EQ(FLink.LastError(), c.code) << c.reply;
        EXPECT_EQ(ShownTexts(), c.shown ? QStringList{QString::fromUtf8(c.shown)} : QStringList()) << c.reply;
    }
}

// Transact before any OpenLink fails with PortFailure. A failed write later reuses the
// port-opening message, naming kPort.
TEST_F(SerialLinkTest, PortFailuresGiveCode1)
{
    AnswerWith("R000000");
    EXPECT_FALSE(FLink.Transact(QStringLiteral("L001"))) << "never opened";
    EXPECT_EQ(FLink.LastError(), TLinkError::PortFailure);

    Open();
    FPort->FailWrite = true;
    EXPECT_FALSE(FLink.SetLight(1, 1));
    EXPECT_EQ(FLink.LastError(), TLinkError::PortFailure);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("ERRO AO ABRIR A PORTA DE COMUNICACAO /dev/ttyFAKE0 !"));
}

// An empty command is refused with the same code as an over-long one.
TEST_F(SerialLinkTest, CommandsTheLineCannotCarryAreRefusedBeforeWriting)
{
    Open();
    EXPECT_FALSE(FLink.Transact(QString()));
    EXPECT_EQ(FLink.LastError(), TLinkError::CommandTooLong);
    // Three hundred characters scramble to more than the line's 255-byte buffer.
    EXPECT_FALSE(FLink.Transact(QString(300, QLatin1Char('L'))));
    EXPECT_EQ(FLink.LastError(), TLinkError::CommandTooLong);
    // ReportError shows the message for the last error. Its tail states the limit, 254, one less
    // than the 255-byte buffer.
    FLink.ReportError();
    EXPECT_TRUE(FDialogs->LastText().endsWith(QStringLiteral("suportado pelo\nhardware é 254")));

    // A character no key can carry: reported by the scrambling itself and logged with its own command.
    FDialogs->Clear();
    EXPECT_FALSE(FLink.Transact(QStringLiteral("L0é1")));
    EXPECT_EQ(FLink.LastError(), TLinkError::ScrambleFailure);
    EXPECT_EQ(ShownTexts(),
              QStringList{QStringLiteral("ERRO DE CRIPTOGRAFIA!\n\nO caracter é não é válido para criptografar.")});
    EXPECT_TRUE(FFolder.LogLines().contains(QStringLiteral("Enviado     : \"L0é1\"")));
    EXPECT_TRUE(FPort->Written.isEmpty());
}

// SetLight(1, 1) sends L001, and the fake answers code 5. SetLight(2, 1) sends L002 and gets no
// answer, which gives code 4 with an empty Recebido.
TEST_F(SerialLinkTest, HardwareLogHasItsHeaderOnceAndOneEntryPerReportedFailure)
{
    Open();
    AnswerWith("R005000");
    EXPECT_FALSE(FLink.SetLight(1, 1));
    // Without a Respond function the fake sends nothing back, so the command ends in NoReply.
    FPort->Respond = nullptr; // silence
    EXPECT_FALSE(FLink.SetLight(2, 1));
    EXPECT_EQ(FLink.LastError(), TLinkError::NoReply);

    const QStringList lines = FFolder.LogLines();
    const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
    // The header is 5 lines (rule, title, creation stamp, rule, blank). Each entry is 5 lines
    // (stamp, sent, received, code, blank). 5 + 2×5 = 15, plus the empty piece after the final
    // line break, gives 16.
    ASSERT_EQ(lines.size(), 16) << lines.join('\n').toStdString();
    const QString rule(56, QLatin1Char('-'));
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1], QStringLiteral("Polycyte - Módulo de comunicação com hardware"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Criacao em : ")));
    // "Criacao em : " is 13 characters, so mid(13) leaves only the stamp.
    EXPECT_TRUE(stamp.match(lines[2].mid(13)).hasMatch()) << lines[2].toStdString();
    EXPECT_EQ(lines[3], rule);
    EXPECT_EQ(lines[4], QString());
    const QStringList entries[] = {
        {QStringLiteral("Enviado     : \"L001\""), QStringLiteral("Recebido    : \"R005000\""),
         QStringLiteral("Codigo Erro : 5  () -> 0"), QString()},
        {QStringLiteral("Enviado     : \"L002\""), QStringLiteral("Recebido    : \"\""),
         QStringLiteral("Codigo Erro : 4  () -> 0"), QString()},
    };
    for (int entry = 0; entry < 2; ++entry) {
        EXPECT_TRUE(stamp.match(lines[5 + 5 * entry]).hasMatch()) << lines[5 + 5 * entry].toStdString();
        EXPECT_EQ(lines.mid(6 + 5 * entry, 4), entries[entry]);
    }
    EXPECT_EQ(lines[15], QString()); // the file ends with a line break

    EXPECT_EQ(
        ShownTexts(),
        (QStringList{
            QStringLiteral("COMANDO DESCONHECIDO PELO HARDWARE\n\nO comando enviado :L001\nnão é recolhecido pelo "
                           "hardware.\nVerifique a versão do firmware."),
            QStringLiteral("O HARDWARE NÃO RESPONDEU!\n\nVerifique:\n  1 - Se o aparelho está conectado à tomada.\n"
                           "  2 - Se o aparelho está ligado.\n  3 - Se o cabo de comunicação está conectado.")}));
}

// A directory named Hardware.Log makes the log file impossible to open for writing. The file error
// is shown first, and then the reception error for status 7.
TEST_F(SerialLinkTest, ALogThatCannotBeWrittenIsSaidAndTheFailureStillShown)
{
    Open();
    QDir(FFolder.Path(QString())).mkdir(QStringLiteral("Hardware.Log"));
    AnswerWith("R007000");
    EXPECT_FALSE(FLink.SetLight(7, 1));
    ASSERT_EQ(ShownTexts().size(), 2);
    EXPECT_EQ(ShownTexts()[0], QStringLiteral("Erro em manipulacao de arquivo"));
    EXPECT_TRUE(ShownTexts()[1].startsWith(QStringLiteral("ERRO DE RECEPÇÃO DE DADOS!")));
}

// An installed workstation keeps its data apart from the program folder, which its users cannot write: the log goes
// to the data root (the folder of the settings in use) and every member of the group may append to it.
TEST_F(SerialLinkTest, SeveralPeopleShareTheLogInTheDataRootOfAnInstallation)
{
    QTemporaryDir data;
    const QString settings = QDir(data.path()).filePath(QStringLiteral("polycyte.ini"));
    ASSERT_TRUE(WriteFactorySettings(settings, QLatin1Char('.')));
    // Loading these settings moves the data root to their folder. The next assertion checks that
    // the log path followed it.
    TIniSettingsScope installed;
    installed.Load(settings);
    ASSERT_EQ(HardwareLog::Path(), QDir(data.path()).filePath(QStringLiteral("Hardware.Log")));

    // Under umask 077 a newly created file gets no group or other bits. So the mode check below
    // holds only if the log sets its mode itself. The old mask is restored right after the failing
    // command.
    const mode_t previous = umask(077);
    Open();
    AnswerWith("R005000");
    EXPECT_FALSE(FLink.SetLight(1, 1));
    umask(previous);
    EXPECT_EQ(ShownTexts().filter(QStringLiteral("Erro em manipulacao de arquivo")), QStringList());
    EXPECT_TRUE(FFolder.LogLines().isEmpty()) << "nothing in the working directory";
    EXPECT_EQ(SharedFiles::Mode(HardwareLog::Path()), SharedFiles::kWritableFileMode);
}

// The last three digits of each status carry its detail: R010032 gives 32 characters, R012128
// gives 128, and R013077 gives address 77. Status 6 shows the settings path in upper case.
TEST_F(SerialLinkTest, InstrumentStatusesShowTheirMessagesWithTheDetail)
{
    Open();
    const QString settings = FFolder.Path(QStringLiteral("polycyte.ini")).toUpper();
    const struct {
        const char* reply;
        QString message;
    } cases[] = {
        {"R006000", QStringLiteral("ARQUIVO DE CONFIGURACAO ") + settings + QStringLiteral(" NÃO ENCONTRADO.")},
        {"R010032", QStringLiteral("MEMÓRIA DO HARDWARE INSUFICIENTE!\n\nA memória do hardware não comporta a "
                                   "string enviada.\nO tamanho máximo da string deve ser de 32 caracteres.")},
        {"R012128", QStringLiteral("VALOR PARA PONTEIRO DE EEPROM INVALIDO\n\nO valor para ponteiro de dado não "
                                   "é válido\nO valor deve estar entre 1 e 128")},
        {"R013077", QStringLiteral("NÃO HOUVE RENTENÇÃO DE DADOS!\n\nUma tentativa de gravação em hardware não foi "
                                   "concluida.\nNão houve retenção de dado no endereço 77")},
        {"R014000", QStringLiteral("DADO INVALIDO PARA GRAVACAO EM HARDWARE!\n\nA sequencia de caracter não é "
                                   "valida para gravação\nem hardware : .\nEstas sequencias são destinadas ao "
                                   "procotolo de comunicação.")},
        {"R099001", QStringLiteral("ERRO :\n\n\n\nAjuda não implementada para este erro")},
    };
    // LastText is the newest dialog, so no Clear is needed between cases.
    for (const auto& c : cases) {
        AnswerWith(c.reply);
        EXPECT_FALSE(FLink.SetLight(4, 1)) << c.reply;
        EXPECT_EQ(FDialogs->LastText(), c.message) << c.reply;
    }
}

TEST_F(SerialLinkTest, ASuccessIsNeitherLoggedNorShown)
{
    Open();
    AnswerWith("R000000");
    EXPECT_TRUE(FLink.SetLight(8, 1));
    // After a success, ReportError has nothing to show.
    FLink.ReportError();
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
    EXPECT_TRUE(FFolder.LogLines().isEmpty());
}

} // namespace
