/*
 * Builds the operator's text for a link failure from its code and context. Each named code has a
 * fixed message, and some complete it with the port name, the command and reply, the settings
 * file, or the number in detail. A code without a case, such as a status number the instrument
 * reports that has no name, falls through to the generic text at the end.
 */
#include "SerialErrorMessages.h"

QString SerialErrorMessage(TLinkError code, const TSerialErrorContext& context)
{
    // The detail is formatted once in decimal for the four messages that end with a number; a
    // detail of 254 ends the text with "254".
    const QString detail = QString::number(context.detail);
    switch (code) {
    case TLinkError::PortFailure:
        // The name is the one given to the port's last Open, so it names the device even when the
        // failure came later, during a command.
        return QStringLiteral("ERRO AO ABRIR A PORTA DE COMUNICACAO ") + context.portName + QStringLiteral(" !");
    case TLinkError::UnexpectedReply:
        // The command and reply appear in quotes, the reply already unscrambled, so the operator
        // sees the text the instrument actually sent.
        return QStringLiteral("RESPOSTA INESPERADA!\n\nO Hardware respondeu de forma inesperada.\n"
                              "Tente executar o comando novamente.\nComando Enviado : \"") +
               context.command + QStringLiteral("\"\nResposta : \"") + context.reply + QStringLiteral("\"");
    case TLinkError::ScrambleFailure:
        // Here detail holds a character code, shown as the character itself rather than as a
        // number; a code above 0xFF comes from a character wider than one byte.
        return QStringLiteral("ERRO DE CRIPTOGRAFIA!\n\nO caracter ") + QString(QChar(context.detail)) +
               QStringLiteral(" não é válido para criptografar.");
    case TLinkError::NoReply:
        return QStringLiteral("O HARDWARE NÃO RESPONDEU!\n\nVerifique:\n"
                              "  1 - Se o aparelho está conectado à tomada.\n"
                              "  2 - Se o aparelho está ligado.\n"
                              "  3 - Se o cabo de comunicação está conectado.");
    case TLinkError::UnknownCommand:
        return QStringLiteral("COMANDO DESCONHECIDO PELO HARDWARE\n\nO comando enviado :") + context.command +
               QStringLiteral("\nnão é recolhecido pelo hardware.\nVerifique a versão do firmware.");
    case TLinkError::SettingsFileMissing:
        // Only the displayed name is upper-cased; the settings path itself is left unchanged.
        return QStringLiteral("ARQUIVO DE CONFIGURACAO ") + context.settingsFile.toUpper() +
               QStringLiteral(" NÃO ENCONTRADO.");
    case TLinkError::ReceptionError:
        return QStringLiteral("ERRO DE RECEPÇÃO DE DADOS!\n\nO Hardware informou que houve erro interno durante "
                              "a recepção dos dados.\nEnvie novamente o comando.\n"
                              "Se o erro persistir entre em contato com o suporte técnico.");
    case TLinkError::ReceiveBufferFull:
        return QStringLiteral("BUFFER DE RECEPCAO DE DADOS SOBRECARREGADO!\n\nO buffer de recepcao do hardware "
                              "não suporta o comando enviado.\nEste erro pode ser provocado por "
                              "incompatibilidade entre o software e o hardware.");
    case TLinkError::TransmitBufferFull:
        return QStringLiteral("BUFFER DE TRANSMISSÃO DE DADOS SOBRECARREGADO!\n\nO Hardware tentou enviar uma "
                              "sequencia de caracter\nmaior que o buffer de transmissão disponivel");
    case TLinkError::MemoryTooSmall:
        // The instrument reports this limit as the detail of its status reply.
        return QStringLiteral("MEMÓRIA DO HARDWARE INSUFICIENTE!\n\nA memória do hardware não comporta a string "
                              "enviada.\nO tamanho máximo da string deve ser de ") +
               detail + QStringLiteral(" caracteres.");
    case TLinkError::CommandTooLong:
        // When the program itself finds a command too long, detail is the line buffer size less
        // one, 254.
        return QStringLiteral("BLOCO PARA GRAVACAO MUITO GRANDE!\n\nA memória intermediaria do Hardware não "
                              "comporta\na cadeia de caracter enviada.\nO número máximo de caracteres "
                              "suportado pelo\nhardware é ") +
               detail;
    // The detail is the largest valid pointer value, as reported by the instrument.
    case TLinkError::InvalidEepromPointer:
        return QStringLiteral("VALOR PARA PONTEIRO DE EEPROM INVALIDO\n\nO valor para ponteiro de dado não é "
                              "válido\nO valor deve estar entre 1 e ") +
               detail;
    // The detail is the address where the write was not kept.
    case TLinkError::NotRetained:
        return QStringLiteral("NÃO HOUVE RENTENÇÃO DE DADOS!\n\nUma tentativa de gravação em hardware não foi "
                              "concluida.\nNão houve retenção de dado no endereço ") +
               detail;
    case TLinkError::InvalidData:
        return QStringLiteral("DADO INVALIDO PARA GRAVACAO EM HARDWARE!\n\nA sequencia de caracter não é valida "
                              "para gravação\nem hardware : .\nEstas sequencias são destinadas ao procotolo "
                              "de comunicação.");
    case TLinkError::InvalidHardware:
        return QStringLiteral("HARDWARE INVÁLIDO!\n\nO Hardware não respondeu corretamente.\nVerifique:\n"
                              " 1-Se o cabo de comunicação USB está devidamente\n"
                              "    conectado ao microscópio especular.");
    // This branch is reached both by None, which has no case, and by instrument status numbers
    // with no name; ReportError returns before asking for a message for None.
    default:
        return QStringLiteral("ERRO :\n\n\n\nAjuda não implementada para este erro");
    }
}
