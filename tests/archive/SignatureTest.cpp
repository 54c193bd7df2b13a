// The report's PDF signed with a doctor's PKCS#12 certificate, checked the way a reader checks it: pdfsig finds
// a valid signature of the whole document by the certificate's holder, and no longer once a signed byte
// changes; certificates that cannot sign are refused with the operator's message and leave the files as they
// were; several certificates sign in one process.
#include "ArchiveTestSupport.h"
#include "PdfSignature.h"
#include "PolycyteError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The password has spaces, punctuation and a non-ASCII letter, so every certificate made with it
// checks that such text reaches the PKCS#12 reader intact; only the second signer in the
// several-certificates test uses another.
const QString kPassword = QStringLiteral("s3nh@ do Médico");

// Google Test builds a new fixture for each test, so each test gets its own empty temporary folder
// and the file names below never clash between tests.
class SignatureTest : public ::testing::Test {
protected:
    // Joins a bare file name to the test's temporary folder, which QTemporaryDir removes with
    // everything in it when the fixture is destroyed.
    QString Path(const QString& name) const { return QDir(FFolder.path()).filePath(name); }

    // A PDF file of one page in the test's folder; its bytes.
    QByteArray WritePdf(const QString& name)
    {
        const QByteArray pdf = OnePagePdf(QStringLiteral("Relatório de microscopia especular"));
        // EXPECT rather than ASSERT because Google Test's ASSERT macros only work in functions
        // returning void; the QFile closes when it goes out of scope, so the bytes are on disk
        // when WritePdf returns.
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        // The caller keeps these bytes to compare against the signed output and to check that the
        // input was not altered.
        return pdf;
    }

    // Only the certificate, password and location are set here; the "/Reason" text checked later
    // is not set here, so it must come from TSignRequest's defaults or from SignPdf itself.
    PdfSignature::TSignRequest Request(const QString& certificate, const QString& password = kPassword) const
    {
        PdfSignature::TSignRequest request;
        request.CertificateFile = certificate;
        request.Password = password;
        request.Location = QStringLiteral("São Paulo");
        return request;
    }

    // The message SignPdf throws, or "<signed>" when it signs.
    static QString Refusal(const std::function<void()>& sign)
    {
        // Only EPolycyteError is caught. Any other exception escapes and fails the test as an
        // error rather than as a wrong message.
        try {
            sign();
        } catch (const EPolycyteError& error) {
            return error.Message();
        }
        // This marker matches none of the expected messages, so a certificate that signs when it
        // should be refused fails the comparison and shows this text.
        return QStringLiteral("<signed>");
    }

    QTemporaryDir FFolder;
};

// A text string of a PDF dictionary as poppler writes it: UTF-16 with its byte order mark, in hexadecimal.
QByteArray PdfText(const QString& text)
{
    // Each QChar becomes two bytes, high byte first. For example, "S" (U+0053) gives 00 53, so "S"
    // alone becomes "<feff0053>". Characters outside the basic plane are already two QChars in a
    // QString, so each half gets its own four hex digits.
    QByteArray utf16;
    for (const QChar c : text) {
        utf16.append(static_cast<char>(c.unicode() >> 8));
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
    }
    // toHex gives lowercase digits, and contains() compares bytes exactly, so the match depends on
    // the signed file writing its hex in lowercase as well.
    return "<feff" + utf16.toHex() + ">";
}

// The signature is valid and names the signer.
void ExpectSignedBy(const QString& path, const QString& commonName)
{
    // Both checks are EXPECTs, so a failure reports each one and prints the whole pdfsig report.
    const QString report = PdfSig(path);
    EXPECT_TRUE(report.contains(QStringLiteral("Signature Validation: Signature is Valid."))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Signer Certificate Common Name: ") + commonName))
        << report.toStdString();
}

TEST_F(SignatureTest, ASignedPdfIsValidForAReaderAndNamesTheSigner)
{
    const QString certificate =
        MakeCertificate(FFolder.path(), QStringLiteral("ana"), QStringLiteral("Dra. Teste Assinatura"), kPassword);
    // The rest of the test needs a certificate file, so an empty path stops it here.
    ASSERT_FALSE(certificate.isEmpty());
    // SignerName reads the common name from the PKCS#12 file and signs nothing.
    EXPECT_EQ(PdfSignature::SignerName(certificate, kPassword), QStringLiteral("Dra. Teste Assinatura"));

    const QByteArray original = WritePdf(QStringLiteral("laudo.pdf"));
    PdfSignature::SignPdf(Path(QStringLiteral("laudo.pdf")), Path(QStringLiteral("assinado.pdf")),
                          Request(certificate));
    const QString report = PdfSig(Path(QStringLiteral("assinado.pdf")));
    // Each expected line is checked on its own, so a failure names the missing line together with
    // the full report.
    for (const char* expected :
         {"Signer Certificate Common Name: Dra. Teste Assinatura", "Signing Hash Algorithm: SHA-256",
          "Signature Type: adbe.pkcs7.detached", "Total document signed", "Signature Validation: Signature is Valid."})
        EXPECT_TRUE(report.contains(QString::fromUtf8(expected))) << expected << "\n" << report.toStdString();
    // The signature is an update appended to the document, which stays as it was; the input is not touched.
    const QByteArray signedPdf = ReadFile(Path(QStringLiteral("assinado.pdf")));
    // An incremental update only appends bytes, so the original bytes must be an exact prefix of
    // the signed file.
    EXPECT_TRUE(signedPdf.startsWith(original));
    // Reason and location are in the signature's dictionary (which this pdfsig does not print).
    EXPECT_TRUE(signedPdf.contains("/Reason " + PdfText(QStringLiteral("Laudo assinado"))));
    EXPECT_TRUE(signedPdf.contains("/Location " + PdfText(QStringLiteral("São Paulo"))));
    // Signing into another file must leave the input byte for byte as it was.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("laudo.pdf"))), original);

    // Signed in place, and in memory.
    PdfSignature::SignPdf(Path(QStringLiteral("laudo.pdf")), Path(QStringLiteral("laudo.pdf")), Request(certificate));
    // Input and output are the same path here, so the file is replaced by its signed form.
    ExpectSignedBy(Path(QStringLiteral("laudo.pdf")), QStringLiteral("Dra. Teste Assinatura"));
    // SignPdfBytes works on memory only; its result is written out below because pdfsig reads
    // files.
    const QByteArray inMemory = PdfSignature::SignPdfBytes(original, Request(certificate));
    EXPECT_TRUE(inMemory.startsWith(original));
    QFile file(Path(QStringLiteral("memoria.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(inMemory);
    // Closed before pdfsig runs, so every byte has been written when the other process reads the
    // file.
    file.close();
    ExpectSignedBy(file.fileName(), QStringLiteral("Dra. Teste Assinatura"));
}

TEST_F(SignatureTest, AByteChangedInTheSignedRangesMakesTheSignatureInvalid)
{
    const QString certificate =
        MakeCertificate(FFolder.path(), QStringLiteral("ana"), QStringLiteral("Dra. Teste Assinatura"), kPassword);
    ASSERT_FALSE(certificate.isEmpty());
    WritePdf(QStringLiteral("laudo.pdf"));
    PdfSignature::SignPdf(Path(QStringLiteral("laudo.pdf")), Path(QStringLiteral("laudo.pdf")), Request(certificate));
    const QString report = PdfSig(Path(QStringLiteral("laudo.pdf")));
    // ASSERT because the signed ranges parsed below come from this same report.
    ASSERT_TRUE(report.contains(QStringLiteral("Signature is Valid."))) << report.toStdString();
    // "Signed Ranges: [0 - a], [b - c]": everything but the signature itself, between a and b.
    const QRegularExpressionMatch ranges =
        QRegularExpression(QStringLiteral("Signed Ranges: \\[0 - (\\d+)\\], \\[(\\d+) - (\\d+)\\]")).match(report);
    ASSERT_TRUE(ranges.hasMatch()) << report.toStdString();
    // The third capture, the end of the second range, is not needed. Example: for "[0 - 1000],
    // [9000 - 12000]", firstEnd is 1000 and secondStart is 9000, so the loop flips bytes 10, 500
    // and 9020.
    const qsizetype firstEnd = ranges.captured(1).toLongLong(), secondStart = ranges.captured(2).toLongLong();
    const QByteArray signedPdf = ReadFile(Path(QStringLiteral("laudo.pdf")));

    // A byte of the binary comment under the header, one amid the page's content, one of the appended update
    // after the signature.
    for (const qsizetype offset : {qsizetype(10), firstEnd / 2, secondStart + 20}) {
        // A fresh copy each time, so exactly one byte differs from the signed file in each case.
        QByteArray changed = signedPdf;
        // XOR with 0x01 flips the lowest bit, so the byte always changes, whatever its value.
        changed[offset] = static_cast<char>(changed[offset] ^ 0x01);
        QFile file(Path(QStringLiteral("alterado.pdf")));
        // The same file name is reused on each pass, so Truncate drops what the previous pass
        // wrote.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(changed);
        file.close();
        const QString tampered = PdfSig(file.fileName());
        // The file must still parse as a signed PDF; only the digest may disagree.
        EXPECT_TRUE(tampered.contains(QStringLiteral("Signature Validation: Digest Mismatch.")))
            << offset << "\n"
            << tampered.toStdString();
    }
}

TEST_F(SignatureTest, AWrongPasswordIsRefusedAndTheFileLeftAsItWas)
{
    const QString certificate =
        MakeCertificate(FFolder.path(), QStringLiteral("ana"), QStringLiteral("Dra. Teste Assinatura"), kPassword);
    ASSERT_FALSE(certificate.isEmpty());
    const QByteArray original = WritePdf(QStringLiteral("laudo.pdf"));
    // Three wrong passwords: an ordinary wrong word, an empty one, and the right one in upper
    // case.
    for (const QString& wrong : {QStringLiteral("errada"), QString(), kPassword.toUpper()}) {
        const PdfSignature::TSignRequest request = Request(certificate, wrong);
        // Signing in place with a wrong password must throw before the file is touched.
        EXPECT_EQ(Refusal([&] {
                      PdfSignature::SignPdf(Path(QStringLiteral("laudo.pdf")), Path(QStringLiteral("laudo.pdf")),
                                            request);
                  }),
                  QStringLiteral("A senha do certificado digital está incorreta."))
            << wrong.toStdString();
        // SignerName refuses a wrong password with the same message as SignPdf.
        EXPECT_EQ(Refusal([&] { PdfSignature::SignerName(certificate, wrong); }),
                  QStringLiteral("A senha do certificado digital está incorreta."));
        // Checked after every attempt, so a partial write by any refused call shows up at once.
        EXPECT_EQ(ReadFile(Path(QStringLiteral("laudo.pdf"))), original);
    }
    // The right one still signs after the wrong ones.
    PdfSignature::SignPdf(Path(QStringLiteral("laudo.pdf")), Path(QStringLiteral("laudo.pdf")), Request(certificate));
    ExpectSignedBy(Path(QStringLiteral("laudo.pdf")), QStringLiteral("Dra. Teste Assinatura"));
}

TEST_F(SignatureTest, CertificatesThatCannotSignAreRefusedWithTheReason)
{
    QFile garbage(Path(QStringLiteral("lixo.p12")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 2000 identical bytes: a file that exists but holds no PKCS#12 structure.
    garbage.write(QByteArray(2000, '\x5a'));
    garbage.close();
    const QString withoutKey =
        MakeCertificate(FFolder.path(), QStringLiteral("semchave"), QStringLiteral("Dr. Sem Chave"), kPassword,
                        TCertificateKind::WithoutKey);
    const QString expired = MakeCertificate(FFolder.path(), QStringLiteral("vencido"), QStringLiteral("Dr. Vencido"),
                                            kPassword, TCertificateKind::Expired);
    ASSERT_FALSE(withoutKey.isEmpty());
    ASSERT_FALSE(expired.isEmpty());
    WritePdf(QStringLiteral("laudo.pdf"));

    // Messages are matched with contains(), because the full text may carry more, such as the
    // file's path.
    const struct {
        QString Certificate;
        QString Message;
    } cases[] = {
        {Path(QStringLiteral("nao-existe.p12")), QStringLiteral("O arquivo do certificado digital não foi encontrado")},
        {QString(), QStringLiteral("Nenhum arquivo de certificado digital foi indicado.")},
        {garbage.fileName(), QStringLiteral("não é um certificado digital no formato PKCS#12")},
        {Path(QStringLiteral("laudo.pdf")), QStringLiteral("não é um certificado digital no formato PKCS#12")},
        {withoutKey, QStringLiteral("não contém a chave privada do certificado digital")},
        {expired, QStringLiteral("O certificado digital de Dr. Vencido venceu em 01/02/2020")},
    };
    for (const auto& c : cases) {
        const QString message = Refusal([&] {
            PdfSignature::SignPdf(Path(QStringLiteral("laudo.pdf")), Path(QStringLiteral("assinado.pdf")),
                                  Request(c.Certificate));
        });
        EXPECT_TRUE(message.contains(c.Message)) << c.Certificate.toStdString() << ": " << message.toStdString();
        // SignerName must fail with exactly the message that SignPdf gave for the same
        // certificate.
        EXPECT_EQ(Refusal([&] { PdfSignature::SignerName(c.Certificate, kPassword); }), message);
        // Checked after every case, so any refused signing that still wrote the output fails here.
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("assinado.pdf"))));
    }
}

TEST_F(SignatureTest, APdfThatCannotBeReadOrWrittenIsRefused)
{
    const QString certificate =
        MakeCertificate(FFolder.path(), QStringLiteral("ana"), QStringLiteral("Dra. Teste Assinatura"), kPassword);
    ASSERT_FALSE(certificate.isEmpty());
    QFile notPdf(Path(QStringLiteral("falso.pdf")));
    ASSERT_TRUE(notPdf.open(QIODevice::WriteOnly));
    // The test expects SamplePdf's bytes to be refused as an unreadable PDF.
    notPdf.write(SamplePdf(3000));
    notPdf.close();
    WritePdf(QStringLiteral("laudo.pdf"));

    const struct {
        QString Input, Output, Message;
    } cases[] = {
        {notPdf.fileName(), Path(QStringLiteral("a.pdf")), QStringLiteral("Não foi possível ler o PDF")},
        {Path(QStringLiteral("nao-existe.pdf")), Path(QStringLiteral("a.pdf")),
         QStringLiteral("O PDF a assinar não foi encontrado")},
        {Path(QStringLiteral("laudo.pdf")), Path(QStringLiteral("nao-existe/a.pdf")),
         QStringLiteral("Não foi possível gravar o PDF assinado")},
    };
    for (const auto& c : cases) {
        const QString message = Refusal([&] { PdfSignature::SignPdf(c.Input, c.Output, Request(certificate)); });
        // startsWith, because each message starts with this phrase and may go on with more detail.
        EXPECT_TRUE(message.startsWith(c.Message)) << c.Input.toStdString() << ": " << message.toStdString();
        EXPECT_FALSE(QFile::exists(c.Output));
    }
    // The in-memory path gives the same refusal as the file path for the same bytes.
    EXPECT_TRUE(Refusal([&] {
                    PdfSignature::SignPdfBytes(SamplePdf(3000), Request(certificate));
                }).startsWith(QStringLiteral("Não foi possível ler o PDF")));
}

// The process keeps one certificate database: each certificate signed with joins it, under its own name.
TEST_F(SignatureTest, SeveralCertificatesSignInOneProcess)
{
    const QString ana =
        MakeCertificate(FFolder.path(), QStringLiteral("ana"), QStringLiteral("Dra. Ana Conceição"), kPassword);
    // A second certificate with its own password, so each turn must unlock its certificate with
    // the right one.
    const QString jose = MakeCertificate(FFolder.path(), QStringLiteral("jose"), QStringLiteral("Dr. José Ávila"),
                                         QStringLiteral("outra"));
    ASSERT_FALSE(ana.isEmpty());
    ASSERT_FALSE(jose.isEmpty());
    WritePdf(QStringLiteral("laudo.pdf"));
    // The first certificate comes back after the second, so signing must again pick its own key
    // and name, not the one used last.
    const struct {
        QString Certificate, Password, Signer;
    } turns[] = {
        {ana, kPassword, QStringLiteral("Dra. Ana Conceição")},
        {jose, QStringLiteral("outra"), QStringLiteral("Dr. José Ávila")},
        {ana, kPassword, QStringLiteral("Dra. Ana Conceição")},
    };
    int k = 0;
    for (const auto& turn : turns) {
        // The pre-increment numbers the outputs 1 to 3, so each turn writes and checks its own
        // file.
        const QString out = Path(QStringLiteral("assinado-%1.pdf").arg(++k));
        PdfSignature::SignPdf(Path(QStringLiteral("laudo.pdf")), out, Request(turn.Certificate, turn.Password));
        ExpectSignedBy(out, turn.Signer);
    }
}

} // namespace
