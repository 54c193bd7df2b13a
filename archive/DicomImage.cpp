/*
 * Writes one ophthalmic photograph as a DICOM file. Write first refuses on bad texts, a null
 * image, a cut-out without a valid source UID, or a library that is not ready. It then fills one
 * dataset with the common attributes from DicomObject, the image's own attributes, coded sequences
 * and one uncompressed RGB frame, and saves it. It returns an empty string on success, and only
 * then copies the identifiers it used to identity; otherwise it returns the operator's message.
 */
#include "DicomImage.h"

#include "DcmtkSetup.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace DicomImage {

namespace {

// An empty sequence: the attribute is required, its value may be unknown.
void EmptySequence(DcmDataset& d, const DcmTagKey& tag) { d.insert(new DcmSequenceOfItems(tag)); }

// Finds or creates the item of the sequence and writes the code value, scheme and meaning into it.
// If no item can be had, it writes nothing and reports nothing.
void Code(DcmItem& d, const DcmTagKey& sequence, const char* value, const char* scheme, const char* meaning)
{
    DcmItem* item = nullptr;
    if (d.findOrCreateSequenceItem(sequence, item).bad() || !item)
        return;
    item->putAndInsertString(DCM_CodeValue, value);
    item->putAndInsertString(DCM_CodingSchemeDesignator, scheme);
    item->putAndInsertString(DCM_CodeMeaning, meaning);
}

} // namespace

QString Write(const DicomObject::TInfo& info, const TPicture& picture, const QString& path,
              DicomObject::TIdentity* identity)
{
    if (const QStringList problems = DicomObject::TextProblems(info); !problems.isEmpty())
        return QStringLiteral("A imagem não pode ser gravada em DICOM:\n") + problems.join(QLatin1Char('\n'));
    if (picture.Image.isNull())
        return QStringLiteral("A imagem não pode ser gravada em DICOM: não há imagem.");
    if (picture.Derived && !DicomObject::IsUid(picture.SourceInstanceUid))
        return QStringLiteral("A imagem não pode ser gravada em DICOM: falta a imagem de onde ela foi recortada.");
    QString why;
    if (!DcmtkSetup::Ready(why))
        return why;

    // The identifiers are computed once, go into the common attributes, and reach the caller only
    // after the file is saved.
    const DicomObject::TIdentity ids = DicomObject::IdentityOf(info);
    DcmFileFormat file;
    DcmDataset& d = *file.getDataset();
    const auto put = [&d](const DcmTagKey& tag, const QByteArray& value) {
        d.putAndInsertString(tag, value.constData());
    };
    DicomObject::PutCommon(d, info, ids, UID_OphthalmicPhotography8BitImageStorage, "OP", DicomObject::TSeries::Images);
    // The acquisition date-time is the DA text followed directly by the TM text, with no
    // separator.
    const QByteArray acquired = DicomObject::Da(info.StudyDate) + DicomObject::Tm(info.StudyTime);
    // The image
    put(DCM_ImageType, picture.Derived ? "DERIVED\\PRIMARY\\OVERLAY" : "ORIGINAL\\PRIMARY");
    // Attributes whose value is unknown are written with empty values, so they are present but
    // empty. The same holds for the eye-movement, field-of-view, magnification, pressure and pupil
    // items below.
    put(DCM_PatientOrientation, "");
    if (picture.Derived) {
        // The region is cut from the whole frame, whose instance it names.
        DcmItem* source = nullptr;
        if (d.findOrCreateSequenceItem(DCM_SourceImageSequence, source).good() && source) {
            source->putAndInsertString(DCM_ReferencedSOPClassUID, UID_OphthalmicPhotography8BitImageStorage);
            source->putAndInsertString(DCM_ReferencedSOPInstanceUID, picture.SourceInstanceUid.toLatin1().constData());
            Code(*source, DCM_PurposeOfReferenceCodeSequence, "121322", "DCM",
                 "Source image for image processing operation");
        }
    }
    put(DCM_InstanceNumber, QByteArray::number(picture.InstanceNumber));
    put(DCM_ContentDate, DicomObject::Da(info.StudyDate));
    put(DCM_ContentTime, DicomObject::Tm(info.StudyTime));
    put(DCM_AcquisitionDateTime, acquired);
    // "00" states that the pixels were never lossily compressed, which matches the raw frame
    // written below.
    put(DCM_LossyImageCompression, "00");
    put(DCM_BurnedInAnnotation, "NO");
    put(DCM_ImageLaterality, info.LeftEye ? "L" : "R");
    if (!picture.Description.isEmpty())
        put(DCM_DerivationDescription, picture.Description.toUtf8());
    if (!picture.Comments.isEmpty())
        put(DCM_ImageComments, picture.Comments.toUtf8());
    // Pixel spacing holds the row and column spacing separated by a backslash. Square pixels
    // repeat the value: 0.0012 gives "0.0012\0.0012". Zero or negative spacing leaves the
    // attribute out.
    if (picture.PixelSpacingMm > 0) {
        const QByteArray spacing = QByteArray::number(picture.PixelSpacingMm, 'g', 10);
        put(DCM_PixelSpacing, spacing + '\\' + spacing);
    }
    // The eye and the instrument
    Code(d, DCM_AnatomicRegionSequence, "28726007", "SCT", "Cornea");
    // The clinic's own coding scheme ("99" marks a private one): the instrument kind has no code of its own in the
    // standard's list of ophthalmic devices.
    Code(d, DCM_AcquisitionDeviceTypeCodeSequence, "SPECMIC", "99POLYCYTE", "Microscópio especular");
    EmptySequence(d, DCM_AcquisitionContextSequence);
    EmptySequence(d, DCM_IlluminationTypeCodeSequence);
    EmptySequence(d, DCM_LightPathFilterTypeStackCodeSequence);
    EmptySequence(d, DCM_LensesCodeSequence);
    EmptySequence(d, DCM_ImagePathFilterTypeStackCodeSequence);
    EmptySequence(d, DCM_RefractiveStateSequence);
    put(DCM_DetectorType, "CCD");
    put(DCM_PatientEyeMovementCommanded, "");
    put(DCM_HorizontalFieldOfView, "");
    put(DCM_EmmetropicMagnification, "");
    put(DCM_IntraOcularPressure, "");
    put(DCM_PupilDilated, "");
    // The moment of acquisition is the examination's, on no shared clock.
    put(DCM_SynchronizationFrameOfReferenceUID, UID_UniversalCoordinatedTimeSynchronizationFrameOfReference);
    put(DCM_SynchronizationTrigger, "NO TRIGGER");
    put(DCM_AcquisitionTimeSynchronized, "N");
    // One frame of RGB pixels
    const QImage rgb = picture.Image.convertToFormat(QImage::Format_RGB888);
    const int rowBytes = rgb.width() * 3;
    QByteArray pixels;
    pixels.reserve(rowBytes * rgb.height() + 1);
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rowBytes);
    // DICOM values need an even length. 3030 bytes stay as they are, but a 101 × 1 image's 303
    // bytes get one zero byte, for which the reserve's +1 already made room.
    if (pixels.size() % 2 != 0)
        pixels.append('\0');
    d.putAndInsertUint16(DCM_SamplesPerPixel, 3);
    put(DCM_PhotometricInterpretation, "RGB");
    // Planar configuration 0 means the R, G and B of each pixel sit side by side, as the scan
    // lines were copied.
    d.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    put(DCM_NumberOfFrames, "1");
    // The frame increment pointer names AcquisitionDateTime as what tells frames apart, even
    // though there is only one frame.
    d.putAndInsertTagKey(DCM_FrameIncrementPointer, DCM_AcquisitionDateTime);
    d.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rgb.height()));
    d.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(rgb.width()));
    d.putAndInsertUint16(DCM_BitsAllocated, 8);
    d.putAndInsertUint16(DCM_BitsStored, 8);
    d.putAndInsertUint16(DCM_HighBit, 7);
    d.putAndInsertUint16(DCM_PixelRepresentation, 0);
    d.putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8*>(pixels.constData()),
                             static_cast<unsigned long>(pixels.size()));
    if (const QString error = DicomObject::Save(file, path); !error.isEmpty())
        return error;
    // identity is optional, so it is filled only when the caller passed one.
    if (identity)
        *identity = ids;
    return {};
}

} // namespace DicomImage
