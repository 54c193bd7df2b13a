/*
 * Checks and writes the parts every DICOM object of an examination shares. TextProblems runs each
 * text of a TInfo through Problem against its field's limits and checks any UID already given with
 * IsUid. IdentityOf or Uids then picks the three UIDs, and PutCommon fills the shared patient,
 * study, series and equipment attributes into a dataset. Save writes the finished file to a
 * ".part" sibling and then renames it over the target. Da and Tm give the DICOM date and time
 * texts these use.
 */
#include "DicomObject.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace DicomObject {

namespace {

// Problem treats Long and Short alike; their length limits come only from the Max given with them
// in Fields, and PersonName alone adds the rule on "^" and "=".
enum class TVr { PersonName, Long, Short };

struct TField {
    const char* Caption;
    QString Text;
    int Max;
    TVr Vr;
};

// Returns only the first problem of one field, prefixed with its caption, or an empty string. The
// checks run in order: the UTF-8 round trip (which changes a text holding an unpaired surrogate),
// then the backslash, then control and line or paragraph separators, then the name delimiters,
// then the length.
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
    // size() counts UTF-16 code units, so with Max 64 a character outside the Basic Multilingual
    // Plane uses two of the 64.
    if (text.size() > field.Max)
        return caption + QStringLiteral(": tem mais de %1 caracteres").arg(field.Max);
    return {};
}

// Each text with its caption for the message, its limit and its VR: 64 for the PN and LO texts, 16
// for the SH ones. This order is the order of the problems TextProblems returns.
QList<TField> Fields(const TInfo& info)
{
    return {{"Nome do paciente", info.PatientName, 64, TVr::PersonName},
            {"Prontuário", info.PatientId, 64, TVr::Long},
            {"Código do exame", info.StudyId, 16, TVr::Short},
            {"Nome da clínica", info.Institution, 64, TVr::Long},
            {"Versão do programa", info.Software, 64, TVr::Long},
            {"Número de acesso do pedido", info.AccessionNumber, 16, TVr::Short},
            {"Procedimento do pedido", info.RequestedProcedureId, 16, TVr::Short}};
}

// The 100-byte buffer receives the UID from DCMTK's generator. The prefix is held in a local so
// that its constData stays valid for the call; with an empty root the kind-specific library root
// is used instead.
QString NewUid(const QString& root, const char* libraryRoot)
{
    char uid[100];
    const QByteArray prefix = root.toLatin1();
    return QString::fromLatin1(dcmGenerateUniqueIdentifier(uid, root.isEmpty() ? libraryRoot : prefix.constData()));
}

// The root Uids numbers under: the site root when the clinic set none.
QString Root(const QString& root) { return root.isEmpty() ? QStringLiteral(SITE_UID_ROOT) : root; }

} // namespace

TIdentity Uids(const QString& root, std::int32_t examId, const QString& orderStudyUid, TSeries series, TObject object,
               const QByteArray& revision)
{
    // For examId 42, series Images (2) and object WholeFrame (2), the series is <root>.2.42.2 and
    // the instance <root>.3.42.2.<n>. The study is <root>.1.42 unless the order's study UID is
    // given.
    const QString base = Root(root);
    // Twelve hex digits of the content's hash, 48 bits: at most 15 decimal digits, and 1 added so the number
    // never starts with a zero.
    const QByteArray hash = QCryptographicHash::hash(revision, QCryptographicHash::Sha256).toHex().left(12);
    // The hex text always parses, because toHex gives only hex digits. The largest value,
    // 0xFFFFFFFFFFFF, is 281474976710655; plus 1 that is still 15 digits.
    const quint64 n = hash.toULongLong(nullptr, 16) + 1;
    return {orderStudyUid.isEmpty() ? QStringLiteral("%1.1.%2").arg(base).arg(examId) : orderStudyUid,
            QStringLiteral("%1.2.%2.%3").arg(base).arg(examId).arg(static_cast<int>(series)),
            QStringLiteral("%1.3.%2.%3.%4").arg(base).arg(examId).arg(static_cast<int>(object)).arg(n)};
}

QString LibraryRoot() { return QStringLiteral(SITE_UID_ROOT); }

// With number "123" the result is the library root followed by ".123".
QString DatabaseRoot(const QString& number)
{
    return number.isEmpty() ? LibraryRoot() : LibraryRoot() + QLatin1Char('.') + number;
}

bool IsUid(const QString& text)
{
    // Each component is 0 or begins with 1 to 9, and at least one dot is required. "1.2" matches,
    // while "1", "1.02" and "1..2" do not. The 64 is counted in characters.
    static const QRegularExpression uid(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))+$"));
    return text.size() <= 64 && uid.match(text).hasMatch();
}

QStringList TextProblems(const TInfo& info)
{
    QStringList problems;
    for (const TField& field : Fields(info)) {
        if (const QString problem = Problem(field); !problem.isEmpty())
            problems << problem;
    }
    // UIDs are checked only when given; an empty one is made later by IdentityOf or Uids, and
    // those are well formed.
    for (const auto& [caption, uid] : {std::pair{"Estudo do pedido", info.StudyUid}, std::pair{"Série", info.SeriesUid},
                                       std::pair{"Instância", info.InstanceUid}}) {
        if (!uid.isEmpty() && !IsUid(uid))
            problems << QStringLiteral("%1: \"%2\" não é um UID DICOM").arg(QString::fromUtf8(caption), uid);
    }
    return problems;
}

TIdentity IdentityOf(const TInfo& info)
{
    // Each empty UID is generated anew on every call, so a second call gives different ones. A
    // writer therefore calls this once and reports that same result.
    return {info.StudyUid.isEmpty() ? NewUid(info.UidRoot, SITE_STUDY_UID_ROOT) : info.StudyUid,
            info.SeriesUid.isEmpty() ? NewUid(info.UidRoot, SITE_SERIES_UID_ROOT) : info.SeriesUid,
            info.InstanceUid.isEmpty() ? NewUid(info.UidRoot, SITE_INSTANCE_UID_ROOT) : info.InstanceUid};
}

// Da gives eight digits (yyyyMMdd) and Tm six (HHmmss), with no fraction. An invalid value gives
// an empty text, which the puts still insert as an attribute without a value.
QByteArray Da(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : ""; }
QByteArray Tm(const QTime& time) { return time.isValid() ? time.toString(QStringLiteral("HHmmss")).toLatin1() : ""; }

void PutCommon(DcmDataset& d, const TInfo& info, const TIdentity& ids, const char* sopClass, const char* modality,
               TSeries series)
{
    const auto put = [&d](const DcmTagKey& tag, const QByteArray& value) {
        d.putAndInsertString(tag, value.constData());
    };
    const auto text = [](const QString& value) { return value.toUtf8(); };
    // Put first, because it declares that the texts below, all encoded by text() as UTF-8, are in
    // UTF-8.
    put(DCM_SpecificCharacterSet, "ISO_IR 192");
    put(DCM_SOPClassUID, sopClass);
    put(DCM_SOPInstanceUID, ids.InstanceUid.toLatin1());
    put(DCM_InstanceCreationDate, Da(info.CreatedAt.date()));
    put(DCM_InstanceCreationTime, Tm(info.CreatedAt.time()));
    // Patient
    put(DCM_PatientName, text(info.PatientName.simplified()));
    put(DCM_PatientID, text(info.PatientId));
    put(DCM_PatientBirthDate, Da(info.BirthDate));
    const QString sex = info.Sex.trimmed().toUpper();
    // " m " becomes "M"; anything other than M or F, such as "O", is written as an empty value.
    put(DCM_PatientSex, sex == QLatin1String("M") || sex == QLatin1String("F") ? sex.toLatin1() : QByteArray());
    // Study: the examination, or the order it was made for
    put(DCM_StudyInstanceUID, ids.StudyUid.toLatin1());
    put(DCM_StudyDate, Da(info.StudyDate));
    put(DCM_StudyTime, Tm(info.StudyTime));
    put(DCM_StudyID, text(info.StudyId));
    put(DCM_AccessionNumber, text(info.AccessionNumber));
    // Written present, with an empty value.
    put(DCM_ReferringPhysicianName, "");
    // Series and equipment
    put(DCM_Modality, modality);
    put(DCM_SeriesInstanceUID, ids.SeriesUid.toLatin1());
    put(DCM_SeriesNumber, QByteArray::number(static_cast<int>(series)));
    // The request item is made only when there is a requested procedure id. It repeats the
    // accession number and the study UID, so the archive can match the object to the worklist
    // order.
    if (!info.RequestedProcedureId.isEmpty()) {
        DcmItem* request = nullptr;
        if (d.findOrCreateSequenceItem(DCM_RequestAttributesSequence, request).good() && request) {
            request->putAndInsertString(DCM_RequestedProcedureID, text(info.RequestedProcedureId).constData());
            request->putAndInsertString(DCM_AccessionNumber, text(info.AccessionNumber).constData());
            request->putAndInsertString(DCM_StudyInstanceUID, ids.StudyUid.toLatin1().constData());
        }
    }
    put(DCM_Manufacturer, "Polycyte");
    put(DCM_InstitutionName, text(info.Institution));
    // Software versions are left out when empty, unlike the institution name, which is put even
    // when empty.
    if (!info.Software.isEmpty())
        put(DCM_SoftwareVersions, text(info.Software));
}

QString Save(DcmFileFormat& file, const QString& path)
{
    // Explicit lengths throughout, as a receiver writes what it stores, so the archived dataset is the same bytes.
    const QString part = path + QStringLiteral(".part");
    const OFCondition saved =
        file.saveFile(OFFilename(QFile::encodeName(part).constData()), EXS_LittleEndianExplicit, EET_ExplicitLength);
    // For path "x.dcm" the data goes to "x.dcm.part" first. QFile::rename does not replace an
    // existing file, so the old one is removed beforehand. On any failure the part file is
    // deleted, and the library's text is added only when the write itself failed.
    if (saved.bad() || (QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(part, path)) {
        QFile::remove(part);
        return QStringLiteral("Não foi possível gravar o arquivo %1%2")
            .arg(path, saved.bad() ? QStringLiteral(": ") + QString::fromUtf8(saved.text()) : QString());
    }
    return {};
}

} // namespace DicomObject
