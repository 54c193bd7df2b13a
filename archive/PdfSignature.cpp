#include "PdfSignature.h"

// NSS names a member "slots", which Qt defines as a keyword.
#pragma push_macro("slots")
#undef slots
#include <cert.h>
#include <nss.h>
#include <p12.h>
#include <pk11pub.h>
#include <plstr.h>
#include <prerror.h>
#include <secerr.h>
#pragma pop_macro("slots")

#include "PolycyteError.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRectF>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QVariant>

#include <poppler-qt6.h>
#include <poppler-version.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace PdfSignature {

namespace {

// The stamp on the first page, as fractions of the page from its top left corner: the right end of the
// report's footer band, beside the clinic's three lines (on A4, 125 to 200 mm across, 275 to 285 mm down).
const QRectF kStamp{125.0 / 210.0, 275.0 / 297.0, 75.0 / 210.0, 10.0 / 297.0};

QString NssErrorText()
{
    const PRErrorCode code = PORT_GetError();
    const char* text = PR_ErrorToString(code, PR_LANGUAGE_I_DEFAULT);
    return QStringLiteral("%1 (NSS %2)").arg(QString::fromUtf8(text ? text : "?")).arg(code);
}

QString WhenText(PRTime time)
{
    return QDateTime::fromMSecsSinceEpoch(time / PR_USEC_PER_MSEC).toString(QStringLiteral("dd/MM/yyyy"));
}

// The PKCS#12 password as the format wants it: UCS-2 big endian, with a terminating zero character.
class TBmpPassword {
public:
    explicit TBmpPassword(const QString& password)
    {
        FBytes.reserve((password.size() + 1) * 2);
        for (const QChar c : password) {
            FBytes.append(static_cast<char>(c.unicode() >> 8));
            FBytes.append(static_cast<char>(c.unicode() & 0xFF));
        }
        FBytes.append(2, '\0');
        FItem.type = siBuffer;
        FItem.data = reinterpret_cast<unsigned char*>(FBytes.data());
        FItem.len = static_cast<unsigned int>(FBytes.size());
    }
    ~TBmpPassword() { std::memset(FBytes.data(), 0, static_cast<size_t>(FBytes.size())); }
    TBmpPassword(const TBmpPassword&) = delete;
    TBmpPassword& operator=(const TBmpPassword&) = delete;
    SECItem* Item() { return &FItem; }

private:
    QByteArray FBytes;
    SECItem FItem{};
};

struct TSlotFree {
    void operator()(PK11SlotInfo* slot) const { PK11_FreeSlot(slot); }
};
struct TCertificateFree {
    void operator()(CERTCertificate* certificate) const { CERT_DestroyCertificate(certificate); }
};
struct TKeyFree {
    void operator()(SECKEYPrivateKey* key) const { SECKEY_DestroyPrivateKey(key); }
};
struct TDecoderFree {
    void operator()(SEC_PKCS12DecoderContext* decoder) const { SEC_PKCS12DecoderFinish(decoder); }
};
using TSlot = std::unique_ptr<PK11SlotInfo, TSlotFree>;
using TCertificate = std::unique_ptr<CERTCertificate, TCertificateFree>;
using TKey = std::unique_ptr<SECKEYPrivateKey, TKeyFree>;
using TDecoder = std::unique_ptr<SEC_PKCS12DecoderContext, TDecoderFree>;

// The signer a PKCS#12 file holds, once imported.
struct TSigner {
    QString Nickname;
    QString CommonName;
};

QByteArray ReadCertificateFile(const QString& path)
{
    if (path.isEmpty())
        throw EPolycyteError(QStringLiteral("Nenhum arquivo de certificado digital foi indicado."));
    if (!QFileInfo::exists(path))
        throw EPolycyteError(QStringLiteral("O arquivo do certificado digital não foi encontrado: ") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EPolycyteError(QStringLiteral("Não foi possível ler o arquivo do certificado digital %1: %2")
                                 .arg(path, file.errorString()));
    return file.readAll();
}

QString NotPkcs12Text(const QString& path)
{
    return QStringLiteral("O arquivo %1 não é um certificado digital no formato PKCS#12 (.p12 ou .pfx).").arg(path);
}

// The nickname every certificate of a PKCS#12 file is imported under: the same for the same certificate, so
// that importing it again (or its authority's, shared by two doctors) never collides.
SECStatus RenameCertificate(const CERTCertificate* certificate, const SECItem*, SECItem** nickname, void*)
{
    const QByteArray der = QByteArray::fromRawData(reinterpret_cast<const char*>(certificate->derCert.data),
                                                   static_cast<qsizetype>(certificate->derCert.len));
    const QByteArray name = "polycyte-" + QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex();
    *nickname = SECITEM_AllocItem(nullptr, nullptr, static_cast<unsigned int>(name.size() + 1));
    if (!*nickname)
        return SECFailure;
    (*nickname)->type = siAsciiString;
    std::memcpy((*nickname)->data, name.constData(), static_cast<size_t>(name.size() + 1));
    return SECSuccess;
}

// Every nickname is set beforehand; a collision left is a database in a state not foreseen: refused.
SECItem* RefuseCollision(SECItem*, PRBool* cancel, void*)
{
    *cancel = PR_TRUE;
    return nullptr;
}

// The process's NSS database, made at the first use and removed at exit.
class TSigningStore {
public:
    static TSigningStore& Instance()
    {
        static TSigningStore store;
        return store;
    }

    std::mutex& Mutex() { return FMutex; }
    const QByteArray& DatabasePassword() const { return FPassword; }

    // Decodes the PKCS#12 data with its password and, when import is set, puts its certificates and key into
    // the database. Throws EPolycyteError with the operator's message.
    TSigner Open(const QString& path, const QString& password, bool import)
    {
        Start();
        QByteArray data = ReadCertificateFile(path);
        const TSlot slot(PK11_GetInternalKeySlot());
        TBmpPassword secret(password);
        const TDecoder decoder(
            SEC_PKCS12DecoderStart(secret.Item(), slot.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        if (!decoder)
            throw EPolycyteError(QStringLiteral("Não foi possível ler o certificado digital: ") + NssErrorText());
        const bool read = SEC_PKCS12DecoderUpdate(decoder.get(), reinterpret_cast<unsigned char*>(data.data()),
                                                  static_cast<unsigned long>(data.size())) == SECSuccess;
        if (!read || SEC_PKCS12DecoderVerify(decoder.get()) != SECSuccess) {
            switch (PORT_GetError()) {
            case SEC_ERROR_BAD_PASSWORD:
            case SEC_ERROR_PKCS12_INVALID_MAC:
            case SEC_ERROR_PKCS12_PRIVACY_PASSWORD_INCORRECT:
                throw EPolycyteError(QStringLiteral("A senha do certificado digital está incorreta."));
            default:
                throw EPolycyteError(NotPkcs12Text(path));
            }
        }
        if (SEC_PKCS12DecoderRenameCertNicknames(decoder.get(), RenameCertificate, nullptr) != SECSuccess ||
            SEC_PKCS12DecoderValidateBags(decoder.get(), RefuseCollision) != SECSuccess)
            throw EPolycyteError(
                QStringLiteral("O certificado digital de %1 não pode ser usado: %2").arg(path, NssErrorText()));

        // The signer is the certificate that comes with its private key.
        const SEC_PKCS12DecoderItem* item = nullptr;
        SECItem signerDer{};
        bool found = false;
        if (SEC_PKCS12DecoderIterateInit(decoder.get()) == SECSuccess) {
            while (!found && SEC_PKCS12DecoderIterateNext(decoder.get(), &item) == SECSuccess) {
                if (item->type == SEC_OID_PKCS12_V1_CERT_BAG_ID && item->hasKey && item->der) {
                    signerDer = *item->der;
                    found = true;
                }
            }
        }
        if (!found)
            throw EPolycyteError(
                QStringLiteral("O arquivo %1 não contém a chave privada do certificado digital; peça à autoridade "
                               "certificadora o arquivo .p12 ou .pfx completo.")
                    .arg(path));
        const TCertificate signer(
            CERT_NewTempCertificate(CERT_GetDefaultCertDB(), &signerDer, nullptr, PR_FALSE, PR_TRUE));
        if (!signer)
            throw EPolycyteError(NotPkcs12Text(path));
        TSigner result;
        if (char* name = CERT_GetCommonName(&signer->subject)) {
            result.CommonName = QString::fromUtf8(name);
            PORT_Free(name);
        }
        if (result.CommonName.isEmpty())
            throw EPolycyteError(QStringLiteral("O certificado digital de %1 não traz o nome do titular.").arg(path));
        PRTime notBefore = 0, notAfter = 0;
        CERT_GetCertTimes(signer.get(), &notBefore, &notAfter);
        switch (CERT_CheckCertValidTimes(signer.get(), PR_Now(), PR_FALSE)) {
        case secCertTimeExpired:
            throw EPolycyteError(QStringLiteral("O certificado digital de %1 venceu em %2; não é possível assinar com "
                                                "ele.")
                                     .arg(result.CommonName, WhenText(notAfter)));
        case secCertTimeNotValidYet:
            throw EPolycyteError(QStringLiteral("O certificado digital de %1 só vale a partir de %2.")
                                     .arg(result.CommonName, WhenText(notBefore)));
        default:
            break;
        }
        if (!import)
            return result;

        const QByteArray der(reinterpret_cast<const char*>(signerDer.data), static_cast<qsizetype>(signerDer.len));
        if (const auto known = FImported.find(der); known != FImported.end()) {
            result.Nickname = known->second;
            return result;
        }
        if (SEC_PKCS12DecoderImportBags(decoder.get()) != SECSuccess)
            throw EPolycyteError(QStringLiteral("Não foi possível preparar o certificado digital de %1 para a "
                                                "assinatura: %2")
                                     .arg(result.CommonName, NssErrorText()));
        // Found the way poppler will find it: by nickname, with its private key.
        const TCertificate stored(CERT_FindCertByDERCert(CERT_GetDefaultCertDB(), &signerDer));
        const TKey key(stored ? PK11_FindKeyByAnyCert(stored.get(), nullptr) : nullptr);
        if (!stored || !stored->nickname || !key)
            throw EPolycyteError(QStringLiteral("O certificado digital de %1 não ficou disponível para a assinatura.")
                                     .arg(result.CommonName));
        result.Nickname = QString::fromUtf8(stored->nickname);
        FImported.emplace(der, result.Nickname);
        return result;
    }

private:
    TSigningStore() = default;

    ~TSigningStore()
    {
        // Poppler shuts NSS down at exit when it signed (with every reference given back, so it succeeds); otherwise
        // it is done here, before the folder goes.
        if (FStarted && NSS_IsInitialized())
            NSS_Shutdown();
        std::memset(FPassword.data(), 0, static_cast<size_t>(FPassword.size()));
    }

    // NSS's password prompt: the database's own password, once; never anything when asked again.
    static char* Prompt(PK11SlotInfo*, PRBool retry, void*)
    {
        const QByteArray& password = Instance().FPassword;
        return retry || password.isEmpty() ? nullptr : PL_strdup(password.constData());
    }

    void Start()
    {
        if (FStarted)
            return;
        if (NSS_IsInitialized())
            throw EPolycyteError(QStringLiteral("A assinatura digital não pode ser preparada: a biblioteca NSS já foi "
                                                "iniciada por outra parte do programa."));
        FFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/polycyte-assinatura-XXXXXX"));
        if (!FFolder->isValid() ||
            !QFile::setPermissions(FFolder->path(),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            throw EPolycyteError(QStringLiteral("A assinatura digital não pode ser preparada: não foi possível criar "
                                                "uma pasta temporária."));
        const QByteArray directory = "sql:" + QFile::encodeName(FFolder->path());
        if (NSS_Initialize(directory.constData(), "", "", SECMOD_DB, NSS_INIT_NOROOTINIT) != SECSuccess)
            throw EPolycyteError(QStringLiteral("A assinatura digital não pode ser preparada: ") + NssErrorText());
        FStarted = true;

        // 32 random bytes as hex: the database's password for this process alone.
        quint32 random[8];
        QRandomGenerator::system()->fillRange(random);
        FPassword = QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
        std::memset(random, 0, sizeof random);
        const TSlot slot(PK11_GetInternalKeySlot());
        if (!slot ||
            (PK11_NeedUserInit(slot.get()) && PK11_InitPin(slot.get(), nullptr, FPassword.constData()) != SECSuccess) ||
            PK11_CheckUserPassword(slot.get(), FPassword.constData()) != SECSuccess)
            throw EPolycyteError(QStringLiteral("A assinatura digital não pode ser preparada: ") + NssErrorText());
        // Should the key slot ever ask again (poppler signs in a session of its own), it gets the same answer.
        PK11_SetPasswordFunc(Prompt);
    }

    std::mutex FMutex;
    std::unique_ptr<QTemporaryDir> FFolder;
    bool FStarted = false;
    QByteArray FPassword;
    std::map<QByteArray, QString> FImported; // the signer certificates imported, by their DER, and their nickname
};

// Poppler 22.12 looks the signing certificate up by its nickname for every signature and never gives that reference
// back: at exit its own NSS_Shutdown then fails ("NSS could not shutdown. Objects are still in use.", on the error
// output). Once a signature is made, the reference it kept is given back here: looked up again (the same certificate
// object, one more reference) and destroyed twice, ours and poppler's. Only for the release known to keep it; with
// any other the reference is left alone, which costs nothing but that line at exit.
void ReleasePopplerSigningCertificate(const QString& nickname)
{
#if POPPLER_VERSION_MAJOR == 22 && POPPLER_VERSION_MINOR == 12
    const QByteArray name = nickname.toUtf8();
    if (CERTCertificate* certificate = CERT_FindCertByNickname(CERT_GetDefaultCertDB(), name.constData())) {
        CERT_DestroyCertificate(certificate);
        CERT_DestroyCertificate(certificate);
    }
#else
    Q_UNUSED(nickname);
#endif
}

// Poppler's own diagnostics of a broken file ("Couldn't find trailer dictionary"): the failure reaches the
// operator as this module's message instead.
void IgnorePopplerMessage(const QString&, const QVariant&) {}

// Signs the PDF file at inputPath into the file at signedPath (a new file in a private folder).
void SignInto(const QString& inputPath, const QString& signedPath, const TSignRequest& request)
{
    TSigningStore& store = TSigningStore::Instance();
    const TSigner signer = store.Open(request.CertificateFile, request.Password, true);
    Poppler::setDebugErrorFunction(IgnorePopplerMessage, QVariant());

    const std::unique_ptr<Poppler::Document> document(Poppler::Document::load(inputPath));
    if (!document || document->numPages() < 1)
        throw EPolycyteError(QStringLiteral("Não foi possível ler o PDF %1 para assiná-lo.").arg(inputPath));
    if (document->isLocked())
        throw EPolycyteError(QStringLiteral("O PDF %1 é protegido por senha e não pode ser assinado.").arg(inputPath));
    const std::unique_ptr<Poppler::PDFConverter> converter(document->pdfConverter());
    converter->setOutputFileName(signedPath);
    Poppler::PDFConverter::NewSignatureData data;
    data.setCertNickname(signer.Nickname);
    data.setPassword(QString::fromLatin1(store.DatabasePassword()));
    data.setPage(0);
    data.setBoundingRectangle(kStamp);
    data.setSignatureText(request.VisibleText.isEmpty()
                              ? QStringLiteral("Assinado digitalmente por %1\nem %2")
                                    .arg(signer.CommonName,
                                         QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm")))
                              : request.VisibleText);
    data.setReason(request.Reason);
    data.setLocation(request.Location);
    data.setFontSize(7);
    data.setFontColor(QColor(0x20, 0x20, 0x20));
    data.setBorderColor(QColor(0x80, 0x80, 0x80));
    data.setBorderWidth(0.5);
    data.setBackgroundColor(Qt::white);
    const bool signedNow = converter->sign(data);
    if (signedNow)
        ReleasePopplerSigningCertificate(signer.Nickname);
    if (!signedNow || !QFileInfo(signedPath).size())
        throw EPolycyteError(QStringLiteral("Não foi possível assinar o PDF %1 com o certificado digital de %2.")
                                 .arg(inputPath, signer.CommonName));
}

QTemporaryDir WorkFolder()
{
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/polycyte-pdf-XXXXXX"));
    if (!work.isValid())
        throw EPolycyteError(QStringLiteral("Não foi possível criar uma pasta temporária para assinar o PDF."));
    return work;
}

QByteArray ReadSigned(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EPolycyteError(QStringLiteral("Não foi possível ler o PDF assinado: ") + file.errorString());
    return file.readAll();
}

} // namespace

QString SignerName(const QString& certificateFile, const QString& password)
{
    TSigningStore& store = TSigningStore::Instance();
    const std::lock_guard<std::mutex> lock(store.Mutex());
    return store.Open(certificateFile, password, false).CommonName;
}

void SignPdf(const QString& inputPath, const QString& outputPath, const TSignRequest& request)
{
    const std::lock_guard<std::mutex> lock(TSigningStore::Instance().Mutex());
    if (!QFileInfo(inputPath).isFile())
        throw EPolycyteError(QStringLiteral("O PDF a assinar não foi encontrado: ") + inputPath);
    const QTemporaryDir work = WorkFolder();
    const QString signedPath = work.filePath(QStringLiteral("assinado.pdf"));
    SignInto(inputPath, signedPath, request);
    const QByteArray signedPdf = ReadSigned(signedPath);
    // Written beside the output and renamed over it: the output is whole or untouched.
    QSaveFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(signedPdf) != signedPdf.size() || !out.commit())
        throw EPolycyteError(
            QStringLiteral("Não foi possível gravar o PDF assinado em %1: %2").arg(outputPath, out.errorString()));
}

QByteArray SignPdfBytes(const QByteArray& pdf, const TSignRequest& request)
{
    const std::lock_guard<std::mutex> lock(TSigningStore::Instance().Mutex());
    const QTemporaryDir work = WorkFolder();
    const QString inputPath = work.filePath(QStringLiteral("relatorio.pdf"));
    QFile input(inputPath);
    if (!input.open(QIODevice::WriteOnly) || input.write(pdf) != pdf.size() || !input.flush())
        throw EPolycyteError(QStringLiteral("Não foi possível preparar o PDF para a assinatura: ") +
                             input.errorString());
    input.close();
    const QString signedPath = work.filePath(QStringLiteral("assinado.pdf"));
    SignInto(inputPath, signedPath, request);
    return ReadSigned(signedPath);
}

} // namespace PdfSignature
