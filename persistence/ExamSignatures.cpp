/*
 * Computes, stores and checks the seals of signed examinations, and writes signatures and addenda.
 * The first seal (ContentHash) hashes one length-prefixed text of the row's fields and picture
 * digests. The second seal comes from Parts, Manifest and SealOf: each part is hashed, the lines
 * "key=digest" form a manifest, and the manifest's hash in base64url with "v2:" in front is the
 * seal. Sign keeps that manifest in its audit row, so Check can compare it part by part with the
 * current content when the seal no longer matches. Sign and AddAddendum load, check and write
 * inside FModule.RunApart on the connection it hands them.
 */
#include "ExamSignatures.h"

#include "ActionAudit.h"
#include "AuditTrail.h"
#include "ImageStore.h"
#include "PolycyteError.h"
#include "SessionUser.h"
#include "UDExamination.h"
#include "UfrmDataModule.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSqlQuery>

namespace {

// Writes "name=<UTF-8 byte count>:value\n". For example, "Ana" under EXM_X gives "EXM_X=3:Ana\n",
// and "é" counts as 2 bytes.
void Line(QByteArray& text, const char* name, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    text += name;
    text += '=';
    text += QByteArray::number(utf8.size());
    text += ':';
    text += utf8;
    text += '\n';
}

// Fixed three decimals, so the same double always gives the same text. For example, 1.5 gives
// "1.500".
QString Number(double value) { return QString::number(value, 'f', 3); }

// Header of the second seal's manifest. The first seal's text starts with "polycyte-laudo-1"
// instead.
const char* const kManifestHeader = "polycyte-laudo-2\n";
// Check picks the seal's version by this prefix, which 64 hex digits never start with.
const QString kSecondSeal = QStringLiteral("v2:");
// The audit row of a signature and the field of its detail that keeps the manifest.
const QString kSignAction = QStringLiteral("assinar");
// Sign writes the action as the literal "assinar" and the manifest under this JSON key.
// SignedManifest searches with both, so they must stay equal.
const QString kManifestField = QStringLiteral("SELO");

// Raw 32-byte digest. Callers turn it into hex or base64.
QByteArray Sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Values of a part written with their lengths, so no value can pass for another.
QByteArray Values(std::initializer_list<QString> values)
{
    QByteArray text;
    for (const QString& value : values) {
        const QByteArray utf8 = value.toUtf8();
        // Each value gets its byte count. For example, {"ab","c"} gives "2:ab\n1:c\n" while
        // {"a","bc"} gives "1:a\n2:bc\n", so moving text between values changes the hash.
        text += QByteArray::number(utf8.size()) + ':' + utf8 + '\n';
    }
    return text;
}

QString Optional(const std::optional<std::int32_t>& value)
{
    // "~" marks an absent value, so absent and 0 seal differently.
    return value ? QString::number(*value) : QStringLiteral("~");
}
QString Optional(const std::optional<double>& value) { return value ? Number(*value) : QStringLiteral("~"); }

// One part of the second seal: its key in the manifest, its name for the operator and the SHA-256 of its content.
struct TPart {
    // Manifest writes Key with toLatin1, so keys must stay plain ASCII.
    QString Key;
    QString Words;
    QByteArray Digest; // hex
};

QByteArray Manifest(const QList<TPart>& parts)
{
    // Lines follow the order of parts, and the order is part of the hashed bytes.
    QByteArray manifest(kManifestHeader);
    for (const TPart& part : parts)
        manifest += part.Key.toLatin1() + '=' + part.Digest + '\n';
    return manifest;
}

QString SealOf(const QByteArray& manifest)
{
    // 32 digest bytes become 43 base64url characters without padding, plus "v2:" makes 46.
    return kSecondSeal + QString::fromLatin1(
                             Sha256(manifest).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The bytes of a picture of the examination, found below the image root as the report finds it. Throws
// EPolycyteError naming it when it is not there or cannot be read.
QByteArray PictureBytes(const QString& stored, const QString& root, std::int32_t id)
{
    QString refusal;
    // Locate may return an empty path and give its reason in refusal. The message then adds that
    // reason in parentheses.
    const QString path = ImageStore::Locate(stored, root, id, &refusal);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw EPolycyteError(QStringLiteral("A imagem do exame não pôde ser lida: %1%2")
                                 .arg(stored, refusal.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(refusal)));
    // Reads the whole picture into memory.
    return file.readAll();
}

// Everything the report prints or sends, part by part, in the manifest's order.
QList<TPart> Parts(const TExame& exam, const TSealedPatient& patient, const QString& root)
{
    // The order and content of the add calls define the manifest. Reordering, renaming or changing
    // any of them changes every newly computed seal and breaks existing second seals.
    const TCellFigures& f = exam.Figures;
    QList<TPart> parts;
    const auto add = [&parts](const char* key, const char* words, const QByteArray& content) {
        parts << TPart{QString::fromLatin1(key), QString::fromUtf8(words), Sha256(content).toHex()};
    };
    add("EXM_ID", "número do exame", Values({QString::number(exam.ID)}));
    add("EXM_PACIENTE", "paciente do exame", Values({QString::number(exam.PacienteID)}));
    add("EXM_MEDICO", "médico responsável", Values({QString::number(exam.MedicoID)}));
    add("MEDICO", "nome e CRM do médico", Values({exam.MedicoNome, exam.MedicoCRM}));
    add("EXM_DATA", "data do exame", Values({exam.Data}));
    add("EXM_HORA", "hora do exame", Values({exam.Hora}));
    add("EXM_OLHO", "olho", Values({QString::number(exam.Olho)}));
    // Side and position are two separate values here. ContentHash joins them with no separator.
    add("EXM_FIX", "fixação", Values({exam.FixSide, QString::number(exam.FixPos)}));
    add("EXM_TOTALCELULAS", "total de células", Values({QString::number(f.CellCount)}));
    add("EXM_AREAANALISADA", "área analisada", Values({Number(f.AnalysedArea)}));
    add("EXM_DENSIDADE", "densidade", Values({QString::number(f.Density)}));
    add("EXM_DP", "desvio padrão", Values({Number(f.AreaSD)}));
    add("EXM_AREAS", "áreas mínima, média e máxima",
        Values({Number(f.MinArea), Number(f.MeanArea), Number(f.MaxArea)}));
    add("EXM_HEXAGONAIS", "células hexagonais", Values({QString::number(f.Sides6)}));
    add("EXM_COEFVAR", "coeficiente de variação", Values({Number(f.AreaCV)}));
    add("EXM_MORPHOINFO", "polimorfismo",
        Values({QString::number(f.Sides4), QString::number(f.Sides5), QString::number(f.Sides7),
                QString::number(f.SidesOther)}));
    QStringList bins;
    for (const auto bin : f.AreaBins)
        bins << QString::number(bin);
    // All bins go into one value, joined by ';'.
    add("EXM_MEGATINFO", "polimegatismo", Values({bins.join(';')}));
    add("EXM_TOTALIMG", "imagens usadas", Values({QString::number(exam.TotalIMG)}));
    add("EXM_PAQUIMETRIA", "paquimetria", Values({Optional(exam.PaqMed)}));
    add("EXM_CELULASCONTADAS", "células contadas", Values({Optional(exam.CelulasContadas)}));
    add("EXM_PRECISAODENS", "precisão da densidade", Values({Optional(exam.PrecisaoDensidade)}));
    const std::optional<TTracedFigures>& traced = exam.Bordas;
    add("EXM_BORDAS", "números por bordas",
        traced ? Values({QString::number(traced->CellCount), Number(traced->Density), Number(traced->MeanArea),
                         Number(traced->AreaCV), Number(traced->HexagonalPercent)})
               : Values({QStringLiteral("~")}));
    add("EXM_DIAGNOSTICO", "diagnóstico", Values({exam.Diagnostico}));
    add("EXM_OBSERVACAO", "observações", Values({exam.Observacao}));
    add("EXM_PROGRAMA", "versões do aparelho e do programa", Values({exam.Firmware, exam.Software}));
    add("EXM_PEDIDO", "pedido do hospital", Values({exam.Acesso, exam.ProcedimentoID, exam.EstudoUID}));
    add("PAC_NOME", "nome do paciente", Values({patient.Name}));
    add("PAC_PRONTUARIO", "prontuário", Values({QString::number(patient.Prontuario)}));
    add("PAC_NASCIMENTO", "data de nascimento",
        Values({patient.BirthDate.isValid() ? patient.BirthDate.toString(Qt::ISODate) : QStringLiteral("~")}));
    // Trimmed, so blanks around the stored sex don't change the seal.
    add("PAC_SEXO", "sexo", Values({patient.Sex.trimmed()}));
    // The whole frame lies beside the region's pictures; an examination kept without it is sealed without it,
    // and one that gets it later has changed.
    const QString crop = ImageStore::Locate(exam.ImgCropOrig, root, exam.ID);
    QByteArray original("~");
    if (!crop.isEmpty()) {
        // Original.bmp is looked for in the crop picture's folder. If it exists but cannot be
        // read, PictureBytes throws.
        const QString stored = QFileInfo(crop).dir().filePath(QStringLiteral("Original.bmp"));
        if (QFileInfo::exists(stored))
            original = PictureBytes(stored, root, exam.ID);
    }
    // This part is the hash of the picture's bytes, or of "~" when there is none.
    add("IMAGEM_ORIGINAL", "imagem Original.bmp", original);
    const auto picture = [&](const char* key, const QString& stored) {
        // Backslashes become slashes so a Windows-style stored path still yields its file name for
        // the operator's words.
        const QString name = QFileInfo(QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        parts << TPart{QString::fromLatin1(key), QStringLiteral("imagem ") + name,
                       Sha256(PictureBytes(stored, root, exam.ID)).toHex()};
    };
    // Both region pictures must be readable. Otherwise PictureBytes throws and Seal or Check get
    // the EPolycyteError.
    picture("IMAGEM_RECORTE", exam.ImgCropOrig);
    picture("IMAGEM_PROCESSADA", exam.ImgCropProc);
    return parts;
}

// The key=digest lines of a manifest.
QMap<QString, QByteArray> ManifestLines(const QByteArray& manifest)
{
    QMap<QString, QByteArray> lines;
    for (const QByteArray& line : manifest.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Lines without '=' (the header and the empty last line) are skipped. A key missing here
        // later reads as an empty digest.
        if (equals > 0)
            lines.insert(QString::fromLatin1(line.left(equals)), line.mid(equals + 1));
    }
    return lines;
}

TSealedPatient ReadSealedPatient(TDataModule1& module, std::int32_t patientId)
{
    // No matching row leaves the defaults (empty name, record 0, null date), and those are sealed
    // as such.
    QSqlQuery query = module.Run(QStringLiteral("select PAC_NOME, PAC_PRONTUARIO, PAC_NASCIMENTO, PAC_SEXO from "
                                                "PACIENTE where PAC_ID = ?"),
                                 {patientId});
    TSealedPatient patient;
    if (query.next()) {
        patient.Name = query.value(0).toString();
        patient.Prontuario = query.value(1).toInt();
        patient.BirthDate = query.value(2).toDate();
        patient.Sex = query.value(3).toString();
    }
    return patient;
}

// The audit entry of an examination row. Sign, AddAddendum and RecordBroken all build theirs here.
TAuditEntry Entry(const TExame& exam, const char* action, const QString& detail)
{
    TAuditEntry entry;
    entry.Action = QString::fromUtf8(action);
    entry.Table = QStringLiteral("EXAME");
    entry.Row = exam.ID;
    entry.Patient = exam.PacienteID;
    entry.Detail = detail;
    return entry;
}

} // namespace

TExamSignatures::TExamSignatures(TDataModule1& module, QString imagesRoot)
    : FModule(module), FImagesRoot(std::move(imagesRoot))
{
}

// Every field is written with its length, so no text can pass for another field; numbers as stored.
QString TExamSignatures::ContentHash(const TExame& exam) const
{
    // The field names, their order and this header make up the first seal. Changing any of them
    // breaks every first seal already kept.
    QByteArray text("polycyte-laudo-1\n");
    const TCellFigures& f = exam.Figures;
    Line(text, "EXM_ID", QString::number(exam.ID));
    Line(text, "EXM_PACIENTE", QString::number(exam.PacienteID));
    Line(text, "EXM_MEDICO", QString::number(exam.MedicoID));
    Line(text, "EXM_DATA", exam.Data);
    Line(text, "EXM_HORA", exam.Hora);
    Line(text, "EXM_OLHO", QString::number(exam.Olho));
    // Side and position are joined with no separator. For example, "D" and 3 give "D3".
    Line(text, "EXM_FIX", exam.FixSide + QString::number(exam.FixPos));
    Line(text, "EXM_TOTALCELULAS", QString::number(f.CellCount));
    Line(text, "EXM_AREAANALISADA", Number(f.AnalysedArea));
    Line(text, "EXM_DENSIDADE", QString::number(f.Density));
    Line(text, "EXM_DP", Number(f.AreaSD));
    Line(text, "EXM_AREAS", Number(f.MinArea) + ';' + Number(f.MeanArea) + ';' + Number(f.MaxArea));
    Line(text, "EXM_HEXAGONAIS", QString::number(f.Sides6));
    Line(text, "EXM_COEFVAR", Number(f.AreaCV));
    Line(text, "EXM_LADOS", QStringLiteral("%1;%2;%3;%4").arg(f.Sides4).arg(f.Sides5).arg(f.Sides7).arg(f.SidesOther));
    QStringList bins;
    for (const auto bin : f.AreaBins)
        bins << QString::number(bin);
    Line(text, "EXM_AREABINS", bins.join(';'));
    Line(text, "EXM_TOTALIMG", QString::number(exam.TotalIMG));
    Line(text, "EXM_PAQUIMETRIA", exam.PaqMed ? QString::number(*exam.PaqMed) : QStringLiteral("~"));
    Line(text, "EXM_CELULASCONTADAS",
         exam.CelulasContadas ? QString::number(*exam.CelulasContadas) : QStringLiteral("~"));
    Line(text, "EXM_PRECISAODENS", exam.PrecisaoDensidade ? Number(*exam.PrecisaoDensidade) : QStringLiteral("~"));
    Line(text, "EXM_DIAGNOSTICO", exam.Diagnostico);
    Line(text, "EXM_OBSERVACAO", exam.Observacao);
    // One IMAGEM line per picture, crop then processed, each holding the hex SHA-256 of its bytes.
    for (const QString& stored : {exam.ImgCropOrig, exam.ImgCropProc}) {
        QString refusal;
        const QString path = ImageStore::Locate(stored, FImagesRoot, exam.ID, &refusal);
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            throw EPolycyteError(
                QStringLiteral("A imagem do exame não pôde ser lida: %1%2")
                    .arg(stored, refusal.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(refusal)));
        Line(text, "IMAGEM",
             QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    }
    // Lower-case hex, 64 characters.
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

TExame TExamSignatures::Load(std::int32_t id)
{
    TExame exam;
    // Throws the not-found text when the row cannot be loaded.
    if (!TDExamination(FModule).LoadExamination(id, exam))
        throw EPolycyteError(TDExamination::NotFoundText(id));
    return exam;
}

QString TExamSignatures::SignRefusal(const TExame& exam) const
{
    const TSessionUser& user = FModule.User;
    if (!user.Allows(TRight::Sign))
        return EAccessDenied(TRight::Sign, user.Role).Message();
    if (exam.Assinado())
        return QStringLiteral("Este exame já foi assinado por %1 em %2.")
            .arg(exam.AssinadoPorNome, exam.AssinadoEm.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    // Id 0 is refused with a message pointing to the login setting.
    if (user.Id == 0)
        return QStringLiteral("Para assinar laudos é preciso entrar com a conta do médico ([SECURITY] login=1).");
    if (!user.Doctor || *user.Doctor != exam.MedicoID)
        return QStringLiteral("Somente o médico responsável pelo exame (%1) pode assinar o laudo.")
            .arg(exam.MedicoNome.trimmed());
    return {};
}

void TExamSignatures::Sign(std::int32_t id, const QString& signedPdf)
{
    RequireRight(FModule.User, TRight::Sign);
    // Everything below runs on the module's separate connection (own), so the reading, the update
    // and the audit row share it.
    FModule.RunApart([&](TDataModule1& own) {
    // Read on the connection that writes, so the sealed content is the one in the database now.
    TExame exam;
    if (!TDExamination(own).LoadExamination(id, exam))
        throw EPolycyteError(TDExamination::NotFoundText(id));
    if (const QString refusal = SignRefusal(exam); !refusal.isEmpty())
        throw EPolycyteError(refusal);
    QByteArray manifest;
    // The same manifest that gives the seal is kept in the audit detail below.
    const QString hash = Seal(exam, ReadSealedPatient(own, exam.PacienteID), &manifest);
    // The UTC clock reading is passed as a plain date and time built from its date and time parts.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Through the procedure that alone may sign, and only with the responsible doctor's own account.
    QSqlQuery update = own.Run(QStringLiteral("execute procedure EXAME_ASSINAR (?, ?, ?, ?, ?)"),
                               {id, FModule.User.Id, QDateTime(now.date(), now.time()), hash, signedPdf});
    // The procedure must return one row with 1. Anything else is reported as a signature made
    // elsewhere in the meantime.
    if (!update.next() || update.value(0).toInt() != 1)
        throw EPolycyteError(QStringLiteral("O exame %1 foi assinado em outra estação enquanto isso.").arg(id));
    // The manifest beside the seal lets a broken seal name what changed.
    const QJsonObject detail{{QStringLiteral("EXM_ASSINATURA"), hash}, {kManifestField, QString::fromLatin1(manifest)}};
    TAuditTrail(own).Append(
        Entry(exam, "assinar", QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact))));
    });
}

void TExamSignatures::AddAddendum(std::int32_t id, const QString& given)
{
    RequireRight(FModule.User, TRight::Sign);
    // Length is checked after trimming, in QString characters. For example, 2001 characters with
    // blanks around them may pass once trimmed.
    const QString text = given.trimmed();
    if (text.isEmpty())
        throw EPolycyteError(QStringLiteral("Escreva o texto do adendo."));
    if (text.size() > kAddendumWidth)
        throw EPolycyteError(QStringLiteral("O adendo pode ter até %1 caracteres.").arg(kAddendumWidth));
    FModule.RunApart([&](TDataModule1& own) {
    TExame exam;
    if (!TDExamination(own).LoadExamination(id, exam))
        throw EPolycyteError(TDExamination::NotFoundText(id));
    if (!exam.Assinado())
        throw EPolycyteError(QStringLiteral("Adendos são para laudos assinados: este exame ainda pode ser corrigido "
                                            "e salvo de novo."));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSqlQuery insert =
        own.Run(QStringLiteral("insert into ADENDO (ADE_EXAME, ADE_USUARIO, ADE_AUTOR, ADE_MOMENTO, "
                               "ADE_TEXTO) values (?, ?, ?, ?, ?) returning ADE_ID"),
                {id, FModule.User.Id, FModule.User.Name.left(60), QDateTime(now.date(), now.time()), text});
    // 0 when no id came back. finish releases the insert before the audit row is written on the
    // same connection.
    const int addendum = insert.next() ? insert.value(0).toInt() : 0;
    insert.finish();
    TAuditTrail(own).Append(Entry(exam, "adendo",
                    AuditChanges({}, {{QStringLiteral("ADE_ID"), addendum}, {QStringLiteral("ADE_TEXTO"), text}})));
    });
}

QString TExamSignatures::Seal(const TExame& exam, const TSealedPatient& patient, QByteArray* manifest) const
{
    // Seal and Check build the manifest the same way, so a seal computed at signing matches a
    // later check of unchanged content.
    const QByteArray text = Manifest(Parts(exam, patient, FImagesRoot));
    if (manifest)
        *manifest = text;
    return SealOf(text);
}

TSealedPatient TExamSignatures::PatientOf(std::int32_t patientId) const
{
    return ReadSealedPatient(FModule, patientId);
}

QByteArray TExamSignatures::SignedManifest(std::int32_t id, const QString& seal) const
{
    // Only a manifest that gives the seal is believed: a detail rewritten afterwards names nothing.
    try {
        // Newest audit rows first. The first manifest whose own hash equals the stored seal is
        // returned.
        QSqlQuery query = FModule.Run(QStringLiteral("select AUD_DETALHE from AUDITORIA where AUD_ACAO = ? and "
                                                     "AUD_TABELA = 'EXAME' and AUD_REGISTRO = ? order by AUD_ID desc"),
                                      {kSignAction, id});
        while (query.next()) {
            const QJsonObject detail = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
            const QByteArray manifest = detail.value(kManifestField).toString().toLatin1();
            if (!manifest.isEmpty() && SealOf(manifest) == seal)
                return manifest;
        }
    } catch (const std::exception&) {
        // A trail that cannot be read leaves the change unnamed; the seal is broken all the same.
    }
    return {};
}

TSealCheck TExamSignatures::Check(const TExame& exam, const TSealedPatient& patient) const
{
    TSealCheck check;
    if (!exam.Assinado())
        return check;
    // A seal without the "v2:" prefix is taken as the first seal.
    check.Version = exam.Assinatura.startsWith(kSecondSeal) ? 2 : 1;
    // Starts as Broken, so a thrown EPolycyteError leaves it Broken with Problem set. Other
    // exceptions pass to the caller.
    check.State = TSealCheck::TState::Broken;
    try {
        if (check.Version == 1) {
            if (ContentHash(exam) == exam.Assinatura)
                check.State = TSealCheck::TState::Intact;
            return check;
        }
        const QList<TPart> parts = Parts(exam, patient, FImagesRoot);
        if (SealOf(Manifest(parts)) == exam.Assinatura) {
            check.State = TSealCheck::TState::Intact;
            return check;
        }
        // Without a matching manifest, Changed stays empty and Warning gives the general wording.
        const QByteArray signedManifest = SignedManifest(exam.ID, exam.Assinatura);
        if (!signedManifest.isEmpty()) {
            const QMap<QString, QByteArray> sealed = ManifestLines(signedManifest);
            // Compares digests by key. For example, if only the patient's sex changed, Changed
            // gets "sexo".
            for (const TPart& part : parts)
                if (sealed.value(part.Key) != part.Digest)
                    check.Changed << part.Words;
        }
    } catch (const EPolycyteError& error) {
        check.Problem = error.Message();
    }
    return check;
}

QString TExamSignatures::CheckSealed(const TExame& exam) const
{
    if (!exam.Assinado())
        return {};
    // Reads the patient now through PatientOf and returns Check's warning.
    return Check(exam, PatientOf(exam.PacienteID)).Warning();
}

bool TExamSignatures::RecordBroken(const TExame& exam, const TSealCheck& check)
{
    // An unbroken seal has nothing to record and counts as success.
    if (!check.Broken())
        return true;
    // Problem comes first, then the changed parts joined with ", ", then a general phrase.
    const QString what = !check.Problem.isEmpty()   ? check.Problem
                         : !check.Changed.isEmpty() ? check.Changed.join(QStringLiteral(", "))
                                                    : QStringLiteral("conteúdo alterado depois da assinatura");
    try {
        // A failing record gives false. Only EPolycyteError is caught, so other exceptions
        // propagate.
        ActionAudit::Record(FModule, {Entry(exam, "selo violado", what)}, QStringLiteral("Conferir assinatura"));
        return true;
    } catch (const EPolycyteError&) {
        return false;
    }
}

QString TSealCheck::Warning() const
{
    if (!Broken())
        return {};
    QString why;
    // Problem wins over Changed. For example, Changed {"olho", "sexo"} gives "...assinatura (olho,
    // sexo). A assinatura...".
    if (!Problem.isEmpty())
        return QStringLiteral("ATENÇÃO: o conteúdo assinado deste exame não pôde ser conferido (%1). A assinatura "
                              "não vale para esta cópia.")
            .arg(Problem);
    if (!Changed.isEmpty())
        why = QStringLiteral(" (%1)").arg(Changed.join(QStringLiteral(", ")));
    return QStringLiteral("ATENÇÃO: o conteúdo deste exame foi alterado depois da assinatura%1. A assinatura não "
                          "vale para esta cópia.")
        .arg(why);
}

QString TSealCheck::CoverageNote() const
{
    // Only an intact first seal gets the note. The second seal covers those parts.
    if (State != TState::Intact || Version != 1)
        return {};
    return QStringLiteral("Conferidos nesta cópia: números, textos e imagens da região analisada; não conferidos: "
                          "identificação do paciente e do médico, números por bordas e imagem completa.");
}
