// A report's PDF signed with the doctor's certificate before it leaves the workstation: an incremental update
// that adds a signature field with a small visible stamp at the foot of the first page and a detached CMS
// (PKCS#7) signature over SHA-256 of the whole file but the signature itself, the form PDF readers check
// ("adbe.pkcs7.detached").
//
// The certificate comes as a PKCS#12 file (.p12/.pfx, what certificate authorities hand out as "A1") with its
// password. Signing goes through poppler, which signs through NSS and finds the certificate by its nickname in
// an NSS database. The process therefore keeps one database of its own, made at the first signature in a
// private temporary folder (0700) and removed at exit: every certificate signed with is imported into it (the
// PKCS#12 file is read and decoded in memory, never handed to another program), under the nickname
// "polycyte-<SHA-256 of the certificate>". The database is protected by a random password made for the process
// alone, so the private keys it holds are never on disk in the clear; neither that password nor the
// certificate's is ever written, logged or shown. NSS is started by the first call here and cannot be started
// again in the same process: nothing else in the program may start it first. Poppler (22.12) keeps a reference
// to the signing certificate of every signature, which is given back once the signature is made, so its own
// shutdown of NSS at exit succeeds and says nothing on the error output.
//
// What a reader sees: `pdfsig signed.pdf` lists the signature with "Signer Certificate Common Name: <CN>",
// "Signing Hash Algorithm: SHA-256", "Signature Type: adbe.pkcs7.detached", "Total document signed" and
// "Signature Validation: Signature is Valid." (the reason and location are in the signature's dictionary, which
// poppler 22.12's pdfsig does not print). Whether the certificate is trusted is another matter, decided by the
// reader's own list of authorities: a self-signed certificate, or one from an authority the reader does not
// know (ICP-Brasil's, say, until it is installed), shows "Certificate Validation: Certificate issuer isn't
// Trusted." while the signature itself stays valid. Any byte changed afterwards, in the original document or in
// the appended update, makes it "Signature Validation: Digest Mismatch.". Poppler embeds the whole font of the
// stamp, uncompressed: a signed file is about half a megabyte larger than its original.
#pragma once

#include <QByteArray>
#include <QString>

namespace PdfSignature {

// What a PDF is signed with.
struct TSignRequest {
    QString CertificateFile; // the PKCS#12 file with the signer's certificate and private key
    QString Password;        // its password; used in memory only
    QString Reason = QStringLiteral("Laudo assinado");
    QString Location;    // optional, e.g. the clinic's city
    QString VisibleText; // the stamp's text; empty: "Assinado digitalmente por <common name>" and the time
};

// The common name of the certificate whose private key the PKCS#12 file holds (the signer as readers name
// it), once the file is known to sign. Throws EPolycyteError, with the operator's message, for a file that is
// missing, unreadable or no PKCS#12, a wrong password, a file without a private key and a certificate expired
// or not valid yet.
QString SignerName(const QString& certificateFile, const QString& password);

// Signs the PDF at inputPath and writes the signed document to outputPath, which may be the same file. The
// output is put in place whole, in one rename, only once signing succeeded; on any failure neither file is
// touched. Throws EPolycyteError for what SignerName refuses, a PDF that cannot be read (or is protected by a
// password) and an output that cannot be written.
void SignPdf(const QString& inputPath, const QString& outputPath, const TSignRequest& request);

// The same for a PDF held in memory: the signed document's bytes.
QByteArray SignPdfBytes(const QByteArray& pdf, const TSignRequest& request);

} // namespace PdfSignature
