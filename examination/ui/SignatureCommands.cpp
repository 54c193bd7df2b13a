/*
 * Signs a stored examination's report and records addenda to it. Each command catches every
 * std::exception and reports it through the dialogs service. SignReport checks everything it can
 * before asking for anything: the TExamSignatures refusal, then the report's pictures. Next it
 * asks for the certificate file, the password and a confirmation, and any answer left empty ends
 * it with nothing written. Only after that does it paint and sign the PDF, write it into the
 * examination's folder and record the signature. AddAddendum asks for one text and hands it to
 * TExamSignatures.
 */
#include "SignatureCommands.h"

#include "Dialogs.h"
#include "ExamSignatures.h"
#include "ImageStore.h"
#include "PdfFolder.h"
#include "PdfSignature.h"
#include "PolycyteError.h"
#include "ReportArchive.h"
#include "ReportPainter.h"
#include "UfrmDataModule.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SignatureCommands {

namespace {

const QString kCaption = QStringLiteral("Assinar laudo");
const QString kErrorCaption = QStringLiteral("ERRO");

// The signed report's file in the examination's folder.
const QString kSignedFile = QStringLiteral("laudo-assinado.pdf");

} // namespace

bool SignReport(TDataModule1& dataModule, std::int32_t id)
{
    // Set just before Sign and cleared just after it, so the catch deletes the file only when it
    // was written but the signature failed to record. A failure before the write leaves nothing to
    // remove, and the file stays once the signature is recorded.
    QString written; // the signed file, removed again when the signature is not recorded
    try {
        const TStoredReport report = ReportArchive::Load(dataModule, id, QDateTime::currentDateTime());
        const QString root = ImageStore::WorkstationRoot();
        TExamSignatures signatures(dataModule, root);
        if (const QString refusal = signatures.SignRefusal(report.Exam); !refusal.isEmpty()) {
            Dialogs().Warning(kCaption, refusal);
            return false;
        }
        if (const QString missing = ReportArchive::MissingPicturesText(report); !missing.isEmpty()) {
            Dialogs().Error(kErrorCaption, missing);
            return false;
        }
        PdfSignature::TSignRequest request;
        request.CertificateFile =
            Dialogs().OpenFileName(QStringLiteral("Certificado digital do médico"), QDir::homePath(),
                                   QStringLiteral("Certificado digital (*.p12 *.pfx)"));
        // No file chosen ends the command quietly, with no error shown.
        if (request.CertificateFile.isEmpty())
            return false;
        const std::optional<QString> password = Dialogs().Password(
            kCaption,
            QStringLiteral("Senha do certificado digital %1:").arg(QFileInfo(request.CertificateFile).fileName()));
        // Only a missing answer stops here; an empty password still goes on to the certificate.
        if (!password)
            return false;
        request.Password = *password;
        // The holder's name is read from the certificate with the password, so the confirmation
        // below names whose certificate will sign.
        const QString signer = PdfSignature::SignerName(request.CertificateFile, request.Password);
        if (!Dialogs().Question(kCaption,
                                QStringLiteral("Assinar o laudo de %1 (%2, exame de %3) com o certificado de %4?\n\n"
                                               "Depois de assinado, o exame não pode mais ser alterado: correções "
                                               "serão registradas como adendos.")
                                    .arg(report.Build.Content.PatientName, report.Build.Content.Eye,
                                         report.Build.Content.ExaminationDate, signer)))
            return false;

        // The report is painted into memory and signed as bytes, so no unsigned PDF ever reaches
        // the examination's folder.
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        WriteReportPdf(report.Build.Content, pdf);
        const QByteArray signedPdf = PdfSignature::SignPdfBytes(pdf.data(), request);
        const QString folder = ImageStore::ExaminationFolder(root, id);
        if (const QString refusal = ImageStore::WriteRefusal(folder, root); !refusal.isEmpty())
            throw EPolycyteError(refusal);
        const QString path = QDir(folder).filePath(kSignedFile);
        // Never over the signed report of another workstation, which signed the examination meanwhile.
        if (QFile::exists(path))
            throw EPolycyteError(QStringLiteral("Já existe um laudo assinado em %1").arg(path));
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces the path only on commit(). A failed
        // open, a short write or a failed commit therefore leaves no partial signed file, and each
        // of them throws.
        if (!file.open(QIODevice::WriteOnly) || file.write(signedPdf) != signedPdf.size() || !file.commit())
            throw EPolycyteError(QStringLiteral("O laudo assinado não pôde ser gravado em %1").arg(path));
        // Owner may read and write, group may only read, others get nothing.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        written = path;
        signatures.Sign(id, path);
        written.clear();

        Dialogs().Information(kCaption, QStringLiteral("Laudo assinado digitalmente por %1.\nO PDF assinado foi "
                                                       "guardado com o exame.")
                                            .arg(signer));
        // The copy is offered only after the signature is recorded. A failed copy is only
        // reported, and the command still returns true because the signed PDF is kept with the
        // examination.
        const QString copy = Dialogs().SaveFileName(
            QStringLiteral("Salvar cópia do laudo assinado"),
            QDir(OfferedReportFolder()).filePath(ReportArchive::FileName(report, QStringLiteral(".pdf"))),
            QStringLiteral("PDF (*.pdf)"));
        if (!copy.isEmpty()) {
            QSaveFile out(copy);
            if (!out.open(QIODevice::WriteOnly) || out.write(signedPdf) != signedPdf.size() || !out.commit())
                Dialogs().Error(kErrorCaption, QStringLiteral("A cópia não pôde ser gravada em %1. O laudo assinado "
                                                              "continua guardado com o exame.")
                                                   .arg(copy));
        }
        return true;
    } catch (const std::exception& error) {
        if (!written.isEmpty())
            QFile::remove(written);
        Dialogs().Error(kErrorCaption, QStringLiteral("O laudo não foi assinado.\n\n%1").arg(ErrorText(error)));
        return false;
    }
}

bool AddAddendum(TDataModule1& dataModule, std::int32_t id)
{
    try {
        const std::optional<QString> text = Dialogs().Text(
            QStringLiteral("Adendo ao laudo"),
            QStringLiteral("Correção ou complemento ao laudo assinado (fica registrado com seu nome, a data e a "
                           "hora, e não pode ser alterado depois):"));
        // A cancelled dialog or a text of only whitespace adds nothing. Any other text is passed
        // on as typed, untrimmed.
        if (!text || text->trimmed().isEmpty())
            return false;
        TExamSignatures(dataModule, ImageStore::WorkstationRoot()).AddAddendum(id, *text);
        Dialogs().Information(QStringLiteral("Adendo ao laudo"), QStringLiteral("Adendo registrado."));
        return true;
    } catch (const std::exception& error) {
        Dialogs().Error(kErrorCaption, QStringLiteral("O adendo não foi registrado.\n\n%1").arg(ErrorText(error)));
        return false;
    }
}

} // namespace SignatureCommands
