/*
 * Builds a report's Encapsulated PDF object. The texts and the PDF are checked first and the DICOM
 * dictionary second, so bad input returns before any dataset is made. The shared attributes come
 * from PutCommon with modality "DOC" in the report series, followed by those of the document
 * itself; DicomObject::Save then writes the file.
 */
#include "DicomReport.h"

#include "DcmtkSetup.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace DicomReport {

QString Write(const TInfo& info, const QByteArray& pdf, const QString& path, TIdentity* identity)
{
    if (const QStringList problems = TextProblems(info); !problems.isEmpty())
        return QStringLiteral("O relatório não pode ser gravado em DICOM:\n") + problems.join(QLatin1Char('\n'));
    if (pdf.isEmpty())
        return QStringLiteral("O relatório não pode ser gravado em DICOM: o PDF está vazio.");
    QString why;
    if (!DcmtkSetup::Ready(why))
        return why;

    // The UIDs are chosen once here, so the file and the identity handed back carry the same ones.
    const TIdentity ids = DicomObject::IdentityOf(info);
    DcmFileFormat file;
    DcmDataset& d = *file.getDataset();
    const auto put = [&d](const DcmTagKey& tag, const QByteArray& value) {
        d.putAndInsertString(tag, value.constData());
    };
    DicomObject::PutCommon(d, info, ids, UID_EncapsulatedPDFStorage, "DOC", DicomObject::TSeries::Report);
    put(DCM_Laterality, info.LeftEye ? "L" : "R");
    put(DCM_ConversionType, "WSD");
    // The document
    put(DCM_InstanceNumber, "1");
    put(DCM_ContentDate, DicomObject::Da(info.CreatedAt.date()));
    put(DCM_ContentTime, DicomObject::Tm(info.CreatedAt.time()));
    // The examination's date followed by its time, which is 14 digits when both are valid.
    put(DCM_AcquisitionDateTime, DicomObject::Da(info.StudyDate) + DicomObject::Tm(info.StudyTime));
    put(DCM_BurnedInAnnotation, "YES");
    put(DCM_DocumentTitle, kDocumentTitle.toUtf8());
    // Inserted with no items, so the sequence is present but empty.
    d.insert(new DcmSequenceOfItems(DCM_ConceptNameCodeSequence));
    put(DCM_MIMETypeOfEncapsulatedDocument, "application/pdf");
    // The PDF's size in bytes; it is repeated as the length of the data put on the next line.
    d.putAndInsertUint32(DCM_EncapsulatedDocumentLength, static_cast<Uint32>(pdf.size()));
    d.putAndInsertUint8Array(DCM_EncapsulatedDocument, reinterpret_cast<const Uint8*>(pdf.constData()),
                             static_cast<unsigned long>(pdf.size()));
    if (const QString error = DicomObject::Save(file, path); !error.isEmpty())
        return error;
    // Set only after the file was saved, so a failed write leaves identity untouched.
    if (identity)
        *identity = ids;
    return {};
}

} // namespace DicomReport
