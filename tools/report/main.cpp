// polycyte-report: writes the printed report of saved examinations as PDF files, one per examination, for
// batch archiving, with its progress on the terminal; on request each PDF signed with the doctor's certificate,
// and each examination's DICOM objects (the report and its two pictures) beside its PDF and their C-STOREs to the
// archive of the settings. Each
// examination's outputs are recorded in the audit trail ("pdf", "dicom", "pacs") under the name of whoever runs it
// (their account when each person logs in to the database, else the system user's name) before they are put in
// place or sent; an examination the trail cannot record fails, with nothing written or
// sent. A signed examination whose seal holds leaves as the PDF its doctor signed (kept with it); one whose content
// changed since it was signed gets the warning in the signature's place and fails for --dicom, --send and --sign.
#include "ActionAudit.h"
#include "Dialogs.h"
#include "PdfSignature.h"
#include "PolycyteError.h"
#include "ProgramFolder.h"
#include "ReportArchive.h"
#include "ReportFiles.h"
#include "ReportPainter.h"
#include "ToolLogin.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "Watchdog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

namespace {

// The certificate's password reaches the tool only through the environment, never its command line (which
// every user of the machine can read).
const char* const kSignPassword = "POLYCYTE_SIGN_PASSWORD";

void Print(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
    std::fflush(stream);
}

// Who runs the tool, as the audit trail names them: the login's name, or the account's when the environment names
// none (a scheduled job).
int Usage(const QCommandLineParser& parser, const QString& problem)
{
    Print(stderr, QStringLiteral("polycyte-report: ") + problem);
    Print(stderr, parser.helpText());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The charts are laid out by Qt Charts, which needs a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("polycyte-report"));
    InstallDialogs(std::make_unique<TConsoleDialogs>());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Grava o relatório de exames salvos em PDF, um arquivo por exame.\n"
                       "Quando a configuração não guarda senha, entra no banco de dados com o usuário da variável "
                       "ISC_USER e a senha da variável ISC_PASSWORD (no terminal, perguntados quando faltam)."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("ini"), QStringLiteral("Arquivo de configuração (padrão: o do programa)."),
                      QStringLiteral("FILE")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("Pasta onde os PDFs são gravados."), QStringLiteral("FOLDER")});
    parser.addOption(
        {QStringLiteral("exam"), QStringLiteral("Código do exame (repita para vários)."), QStringLiteral("ID")});
    parser.addOption(
        {QStringLiteral("dicom"),
         QStringLiteral("Grava também os objetos DICOM de cada exame na pasta: o relatório, <mesmo "
                        "nome>.dcm, e as imagens, <mesmo nome> - imagem.dcm e <mesmo nome> - regiao.dcm.")});
    parser.addOption({QStringLiteral("send"), QStringLiteral("Envia os objetos DICOM de cada exame (relatório e "
                                                             "imagens) ao PACS da seção [PACS] da configuração.")});
    parser.addOption({QStringLiteral("sign"),
                      QStringLiteral("Assina cada PDF com o certificado digital do médico (arquivo PKCS#12, .p12 ou "
                                     ".pfx), antes de gravá-lo e de envolvê-lo no objeto DICOM; a senha do "
                                     "certificado vem da variável de ambiente POLYCYTE_SIGN_PASSWORD."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("time-limit"),
                      QStringLiteral("Tempo máximo de cada exame, em segundos (padrão: 300); passado esse tempo, a "
                                     "ferramenta termina com erro, sem deixar arquivos parciais."),
                      QStringLiteral("SECONDS"), QStringLiteral("300")});
    if (!parser.parse(app.arguments()))
        return Usage(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        Print(stdout, parser.helpText());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return Usage(parser, QStringLiteral("argumento inesperado: ") + parser.positionalArguments().first());
    if (!parser.isSet(QStringLiteral("out")))
        return Usage(parser, QStringLiteral("falta --out"));
    QList<std::int32_t> ids;
    for (const QString& text : parser.values(QStringLiteral("exam"))) {
        bool ok = false;
        const int id = text.toInt(&ok);
        if (!ok || id <= 0)
            return Usage(parser, QStringLiteral("código de exame inválido: ") + text);
        ids << id;
    }
    if (ids.isEmpty())
        return Usage(parser, QStringLiteral("falta --exam"));
    bool limitRead = false;
    const int limit = parser.value(QStringLiteral("time-limit")).toInt(&limitRead);
    if (!limitRead || limit <= 0)
        return Usage(parser, QStringLiteral("--time-limit precisa de um número de segundos maior que zero"));
    std::optional<PdfSignature::TSignRequest> signing;
    if (parser.isSet(QStringLiteral("sign"))) {
        if (!qEnvironmentVariableIsSet(kSignPassword))
            return Usage(parser, QStringLiteral("--sign: defina a senha do certificado na variável de ambiente %1")
                                     .arg(QLatin1String(kSignPassword)));
        signing.emplace();
        signing->CertificateFile = parser.value(QStringLiteral("sign"));
        signing->Password = qEnvironmentVariable(kSignPassword);
        qunsetenv(kSignPassword);
    }
    const QString out = parser.value(QStringLiteral("out"));
    if (!QDir().mkpath(out) || !QFileInfo(out).isWritable()) {
        Print(stderr, QStringLiteral("polycyte-report: não é possível gravar na pasta ") + out);
        return 1;
    }

    std::unique_ptr<TDataModule1> module;
    TPacsSettings pacs;
    try {
        // A certificate that cannot sign ends the tool before any examination is read.
        if (signing)
            Print(stdout, QStringLiteral("Relatórios assinados digitalmente por ") +
                              PdfSignature::SignerName(signing->CertificateFile, signing->Password));
        const QString ini =
            parser.isSet(QStringLiteral("ini")) ? parser.value(QStringLiteral("ini")) : DefaultSettingsFile();
        if (!QFileInfo::exists(ini))
            throw EPolycyteError(QStringLiteral("Arquivo de configuração não encontrado: ") + ini);
        IniSettings = std::make_unique<TBIniSettings>(ini);
        const TDatabaseConnection connection = IniSettings->GetDatabaseConnection();
        const QString path = connection.path.isEmpty() ? ProgramFolder::Resolve(ProgramFolder::Path(),
                                                                                QStringLiteral("Database/Polycyte.FDB"))
                                                       : connection.path;
        if (parser.isSet(QStringLiteral("dicom")) || parser.isSet(QStringLiteral("send")))
            pacs = IniSettings->GetPacs();
        if (parser.isSet(QStringLiteral("send")) && pacs.host.trimmed().isEmpty())
            throw EPolycyteError(QStringLiteral("--send: nenhum PACS configurado em [PACS] host de ") + ini);
        module = std::make_unique<TDataModule1>();
        ToolLogin::Connect(*module, path, ToolLogin::FromSettings(connection));
        RequireRight(module->User, TRight::Report);
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("polycyte-report: ") + QString::fromUtf8(error.what()));
        return 1;
    }

    int failed = 0;
    TWatchdog watchdog{std::chrono::seconds(limit)};
    for (qsizetype k = 0; k < ids.size(); ++k) {
        const QString step = QStringLiteral("[%1/%2] exame %3").arg(k + 1).arg(ids.size()).arg(ids[k]);
        watchdog.Arm(step);
        try {
            TStoredReport report = ReportArchive::Load(*module, ids[k], QDateTime::currentDateTime());
            // A report without its pictures is no report to archive: the examination fails, as its DICOM does.
            if (const QString missing = ReportArchive::MissingPicturesText(report); !missing.isEmpty())
                throw EPolycyteError(missing);
            const bool writeDicom = parser.isSet(QStringLiteral("dicom"));
            const bool send = parser.isSet(QStringLiteral("send"));
            // A signed examination whose content changed since: its PDF carries the warning in the signature's
            // place, but nothing of it goes to the archive and no certificate signs it again.
            if (report.Seal.Broken()) {
                if (writeDicom || send)
                    throw EPolycyteError(ReportArchive::SealRefusal(report));
                if (signing)
                    throw EPolycyteError(QStringLiteral("O laudo do exame %1 não é assinado de novo: o conteúdo não "
                                                        "é mais o que foi assinado.\n\n%2")
                                             .arg(report.Exam.ID)
                                             .arg(report.Seal.Warning()));
                Print(stderr, step + QStringLiteral(": AVISO: ") + report.Seal.Warning());
            }
            QString name = ReportArchive::FileName(report, QString());
            name = FreeBaseName(QDir(out), name, ids[k],
                                {QStringLiteral(".pdf"), QStringLiteral(".dcm"), QStringLiteral(" - imagem.dcm"),
                                 QStringLiteral(" - regiao.dcm")});
            const QString file = QDir(out).filePath(name + QStringLiteral(".pdf"));
            // Everything of the examination is written whole or not at all: under temporary names, put in place
            // only once the PDF, the DICOM object and the send have all succeeded.
            TStagedFiles staged;
            staged.OnStage = [&watchdog](const QString& path) { watchdog.Partial(path); };
            const QString stagedPdf = staged.Stage(file);
            // A signed examination whose seal holds leaves as the PDF its doctor signed, as from the window.
            const bool doctorSigned = ReportArchive::UsesSignedPdf(report);
            if (doctorSigned) {
                const QByteArray signedPdf = ReportArchive::ArchivedPdf(report);
                QFile written(stagedPdf);
                if (!written.open(QIODevice::WriteOnly) || written.write(signedPdf) != signedPdf.size() ||
                    !written.flush())
                    throw EPolycyteError(QStringLiteral("Não foi possível gravar o arquivo ") + file);
            } else if (const QString error = WriteReportPdf(report.Build.Content, stagedPdf); !error.isEmpty()) {
                throw EPolycyteError(error);
            }
            QString done = file + (report.Build.DensityPlotted ? QString()
                                                               : QStringLiteral(" (sem gráfico de densidade: data "
                                                                                "de nascimento inválida)"));
            if (doctorSigned)
                done += QStringLiteral(", laudo assinado por %1 guardado com o exame").arg(report.Exam.AssinadoPorNome);
            else if (signing) {
                PdfSignature::SignPdf(stagedPdf, stagedPdf, *signing);
                done += QStringLiteral(", assinado");
            }
            // The DICOM object wraps the very PDF written beside it, signed when it is.
            QByteArray pdf;
            if (writeDicom || parser.isSet(QStringLiteral("send"))) {
                QFile written(stagedPdf);
                if (!written.open(QIODevice::ReadOnly))
                    throw EPolycyteError(QStringLiteral("Não foi possível ler o PDF gravado: ") +
                                         written.errorString());
                pdf = written.readAll();
            }
            // The report and the pictures as DICOM objects, made once: the files written and those sent are the
            // same objects with the same UIDs.
            QTemporaryDir objectsFolder;
            QList<TArchiveObject> objects;
            if (writeDicom || send) {
                ReportArchive::KeepUids(*module, report, pacs.uidRoot);
                QString notice;
                if (const QString error = ReportArchive::WriteObjects(
                        report, pdf, objectsFolder.filePath(QStringLiteral("relatorio.dcm")), pacs.uidRoot,
                        IniSettings->GetPixelToMM(), objects, &notice);
                    !error.isEmpty())
                    throw EPolycyteError(error);
                if (!notice.isEmpty())
                    Print(stderr, step + QStringLiteral(": AVISO: ") + notice);
            }
            QString dicom;
            if (writeDicom) {
                for (const TArchiveObject& object : objects) {
                    const QString suffix = QFileInfo(object.File).fileName().mid(QStringLiteral("relatorio").size());
                    const QString target = QDir(out).filePath(name + suffix);
                    if (!QFile::copy(object.File, staged.Stage(target)))
                        throw EPolycyteError(QStringLiteral("Não foi possível gravar o arquivo ") + target);
                    if (object.Kind == DicomObject::TObject::Report)
                        dicom = target;
                    done += QStringLiteral(", ") + target;
                }
            }
            // Recorded before anything is put in place or leaves for the archive.
            const auto entry = [&](const char* action, const QString& detail) {
                return AuditEntry(QString::fromLatin1(action), QStringLiteral("EXAME"), report.Exam.ID,
                                  report.Exam.PacienteID, detail);
            };
            QList<TAuditEntry> entries{entry("pdf", QDir::toNativeSeparators(file))};
            if (writeDicom)
                entries << entry("dicom", QDir::toNativeSeparators(dicom));
            if (send)
                entries << entry("pacs", QStringLiteral("%1 em %2:%3").arg(pacs.calledAE, pacs.host).arg(pacs.port));
            ActionAudit::Record(*module, entries, QStringLiteral("polycyte-report"));
            if (send) {
                const PacsSender::TOutcome sent =
                    ReportArchive::SendObjects(objects, pacs, [&](int number, int count, const QString& caption) {
                        Print(
                            stdout,
                            step +
                                QStringLiteral(": enviando ao PACS %1 (%2 de %3)").arg(caption).arg(number).arg(count));
                    });
                if (!sent.Stored())
                    throw EPolycyteError(sent.Message);
                done += QStringLiteral(", enviado ao PACS");
            }
            if (const QString error = staged.Commit(); !error.isEmpty())
                throw EPolycyteError(error);
            Print(stdout, step + QStringLiteral(": ") + done);
        } catch (const std::exception& error) {
            ++failed;
            Print(stderr, step + QStringLiteral(": FALHOU: ") + QString::fromUtf8(error.what()));
        }
        watchdog.Disarm();
    }
    Print(stdout, QStringLiteral("%1 de %2 relatórios gravados").arg(ids.size() - failed).arg(ids.size()));
    return failed == 0 ? 0 : 1;
}
