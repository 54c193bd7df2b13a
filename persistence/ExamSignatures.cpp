#include "ExamSignatures.h"

#include "AuditTrail.h"
#include "ImageStore.h"
#include "PolycyteError.h"
#include "SessionUser.h"
#include "UDExamination.h"
#include "UfrmDataModule.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>

namespace {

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

QString Number(double value) { return QString::number(value, 'f', 3); }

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
    QByteArray text("polycyte-laudo-1\n");
    const TCellFigures& f = exam.Figures;
    Line(text, "EXM_ID", QString::number(exam.ID));
    Line(text, "EXM_PACIENTE", QString::number(exam.PacienteID));
    Line(text, "EXM_MEDICO", QString::number(exam.MedicoID));
    Line(text, "EXM_DATA", exam.Data);
    Line(text, "EXM_HORA", exam.Hora);
    Line(text, "EXM_OLHO", QString::number(exam.Olho));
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
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

TExame TExamSignatures::Load(std::int32_t id)
{
    TExame exam;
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
    FModule.RunApart([&](TDataModule1& own) {
    // Read on the connection that writes, so the sealed content is the one in the database now.
    TExame exam;
    if (!TDExamination(own).LoadExamination(id, exam))
        throw EPolycyteError(TDExamination::NotFoundText(id));
    if (const QString refusal = SignRefusal(exam); !refusal.isEmpty())
        throw EPolycyteError(refusal);
    const QString hash = ContentHash(exam);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSqlQuery update = own.Run(QStringLiteral("update EXAME set EXM_ASSINADOPOR = ?, EXM_ASSINADOEM = ?, "
                                              "EXM_ASSINATURA = ?, EXM_PDFASSINADO = ? "
                                              "where EXM_ID = ? and EXM_ASSINADOEM is null"),
                               {FModule.User.Id, QDateTime(now.date(), now.time()), hash, signedPdf, id});
    if (update.numRowsAffected() != 1)
        throw EPolycyteError(QStringLiteral("O exame %1 foi assinado em outra estação enquanto isso.").arg(id));
    TAuditTrail(own).Append(Entry(exam, "assinar", QStringLiteral("{\"EXM_ASSINATURA\":\"%1\"}").arg(hash)));
    });
}

void TExamSignatures::AddAddendum(std::int32_t id, const QString& given)
{
    RequireRight(FModule.User, TRight::Sign);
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
    const int addendum = insert.next() ? insert.value(0).toInt() : 0;
    insert.finish();
    TAuditTrail(own).Append(Entry(exam, "adendo",
                    AuditChanges({}, {{QStringLiteral("ADE_ID"), addendum}, {QStringLiteral("ADE_TEXTO"), text}})));
    });
}

QString TExamSignatures::CheckSealed(const TExame& exam) const
{
    if (!exam.Assinado())
        return {};
    try {
        if (ContentHash(exam) == exam.Assinatura)
            return {};
    } catch (const EPolycyteError& error) {
        return QStringLiteral("O conteúdo assinado não pôde ser conferido: %1").arg(error.Message());
    }
    return QStringLiteral("O conteúdo deste exame não é mais o que foi assinado em %1: dados ou imagens foram "
                          "alterados fora do programa.")
        .arg(exam.AssinadoEm.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}
