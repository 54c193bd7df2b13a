#include "DicomReport.h"

#include "DcmtkSetup.h"

#include <QFile>
#include <QFileInfo>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace DicomReport {

namespace {

enum class TVr { PersonName, Long, Short };

struct TField {
    const char* Caption;
    QString Text;
    int Max;
    TVr Vr;
};

QString Problem(const TField& field)
{
    const QString& text = field.Text;
    const QString caption = QString::fromUtf8(field.Caption);
    if (QString::fromUtf8(text.toUtf8()) != text)
        return caption + QStringLiteral(": não é um texto Unicode válido");
    if (text.contains(QLatin1Char('\\')))
        return caption + QStringLiteral(": contém o caractere \"\\\", que o DICOM usa para separar valores");
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return caption + QStringLiteral(": contém quebra de linha ou caractere de controle");
    }
    if (field.Vr == TVr::PersonName && (text.contains(QLatin1Char('^')) || text.contains(QLatin1Char('='))))
        return caption + QStringLiteral(": contém \"^\" ou \"=\", que o DICOM usa para separar partes do nome");
    if (text.size() > field.Max)
        return caption + QStringLiteral(": tem mais de %1 caracteres").arg(field.Max);
    return {};
}

QList<TField> Fields(const TInfo& info)
{
    return {{"Nome do paciente", info.PatientName, 64, TVr::PersonName},
            {"Prontuário", info.PatientId, 64, TVr::Long},
            {"Código do exame", info.StudyId, 16, TVr::Short},
            {"Nome da clínica", info.Institution, 64, TVr::Long},
            {"Versão do programa", info.Software, 64, TVr::Long}};
}

QByteArray Da(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : ""; }
QByteArray Tm(const QTime& time) { return time.isValid() ? time.toString(QStringLiteral("HHmmss")).toLatin1() : ""; }

QString NewUid(const QString& root, const char* libraryRoot)
{
    char uid[100];
    const QByteArray prefix = root.toLatin1();
    return QString::fromLatin1(dcmGenerateUniqueIdentifier(uid, root.isEmpty() ? libraryRoot : prefix.constData()));
}

} // namespace

QStringList TextProblems(const TInfo& info)
{
    QStringList problems;
    for (const TField& field : Fields(info)) {
        if (const QString problem = Problem(field); !problem.isEmpty())
            problems << problem;
    }
    return problems;
}

QString Write(const TInfo& info, const QByteArray& pdf, const QString& path, TIdentity* identity)
{
    if (const QStringList problems = TextProblems(info); !problems.isEmpty())
        return QStringLiteral("O relatório não pode ser gravado em DICOM:\n") + problems.join(QLatin1Char('\n'));
    if (pdf.isEmpty())
        return QStringLiteral("O relatório não pode ser gravado em DICOM: o PDF está vazio.");
    QString why;
    if (!DcmtkSetup::Ready(why))
        return why;

    TIdentity ids{NewUid(info.UidRoot, SITE_STUDY_UID_ROOT), NewUid(info.UidRoot, SITE_SERIES_UID_ROOT),
                  NewUid(info.UidRoot, SITE_INSTANCE_UID_ROOT)};
    DcmFileFormat file;
    DcmDataset& d = *file.getDataset();
    const auto put = [&d](const DcmTagKey& tag, const QByteArray& value) {
        d.putAndInsertString(tag, value.constData());
    };
    const auto text = [](const QString& value) { return value.toUtf8(); };
    put(DCM_SpecificCharacterSet, "ISO_IR 192");
    put(DCM_SOPClassUID, UID_EncapsulatedPDFStorage);
    put(DCM_SOPInstanceUID, ids.InstanceUid.toLatin1());
    put(DCM_InstanceCreationDate, Da(info.CreatedAt.date()));
    put(DCM_InstanceCreationTime, Tm(info.CreatedAt.time()));
    // Patient
    put(DCM_PatientName, text(info.PatientName.simplified()));
    put(DCM_PatientID, text(info.PatientId));
    put(DCM_PatientBirthDate, Da(info.BirthDate));
    const QString sex = info.Sex.trimmed().toUpper();
    put(DCM_PatientSex, sex == QLatin1String("M") || sex == QLatin1String("F") ? sex.toLatin1() : QByteArray());
    // Study: the examination
    put(DCM_StudyInstanceUID, ids.StudyUid.toLatin1());
    put(DCM_StudyDate, Da(info.StudyDate));
    put(DCM_StudyTime, Tm(info.StudyTime));
    put(DCM_StudyID, text(info.StudyId));
    put(DCM_AccessionNumber, "");
    put(DCM_ReferringPhysicianName, "");
    // Series and equipment
    put(DCM_Modality, "DOC");
    put(DCM_SeriesInstanceUID, ids.SeriesUid.toLatin1());
    put(DCM_SeriesNumber, "1");
    put(DCM_Laterality, info.LeftEye ? "L" : "R");
    put(DCM_Manufacturer, "Polycyte");
    put(DCM_InstitutionName, text(info.Institution));
    if (!info.Software.isEmpty())
        put(DCM_SoftwareVersions, text(info.Software));
    put(DCM_ConversionType, "WSD");
    // The document
    put(DCM_InstanceNumber, "1");
    put(DCM_ContentDate, Da(info.CreatedAt.date()));
    put(DCM_ContentTime, Tm(info.CreatedAt.time()));
    put(DCM_AcquisitionDateTime, Da(info.StudyDate) + Tm(info.StudyTime));
    put(DCM_BurnedInAnnotation, "YES");
    put(DCM_DocumentTitle, text(kDocumentTitle));
    d.insert(new DcmSequenceOfItems(DCM_ConceptNameCodeSequence));
    put(DCM_MIMETypeOfEncapsulatedDocument, "application/pdf");
    d.putAndInsertUint32(DCM_EncapsulatedDocumentLength, static_cast<Uint32>(pdf.size()));
    d.putAndInsertUint8Array(DCM_EncapsulatedDocument, reinterpret_cast<const Uint8*>(pdf.constData()),
                             static_cast<unsigned long>(pdf.size()));

    // Explicit lengths throughout, as a receiver writes what it stores, so the archived dataset is the same bytes.
    // Written beside the target and renamed over it, so a failed write leaves no half object and an older
    // file as it was.
    const QString part = path + QStringLiteral(".part");
    const OFCondition saved =
        file.saveFile(OFFilename(QFile::encodeName(part).constData()), EXS_LittleEndianExplicit, EET_ExplicitLength);
    if (saved.bad() || (QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(part, path)) {
        QFile::remove(part);
        return QStringLiteral("Não foi possível gravar o arquivo %1%2")
            .arg(path, saved.bad() ? QStringLiteral(": ") + QString::fromUtf8(saved.text()) : QString());
    }
    if (identity)
        *identity = ids;
    return {};
}

} // namespace DicomReport
