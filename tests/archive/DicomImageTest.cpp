// The examination's pictures as DICOM images read back: the study, patient, eye, pixel spacing and pixels they
// carry, and dciodvfy's verdict on them.
#include "DicomImage.h"
#include "ArchiveTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace {

// Reads a tag as one string with all its values joined by backslashes, decoded as UTF-8; a missing
// tag leaves the string empty, so a missing value fails as a mismatch rather than as an error.
QString Value(DcmFileFormat& file, const DcmTagKey& tag)
{
    OFString value;
    file.getDataset()->findAndGetOFStringArray(tag, value);
    return QString::fromUtf8(value.c_str());
}

// A 7×5 picture whose pixel at (x, y) is red x·30, green y·50, blue 200, so each pixel can be told
// from the others and no channel passes 255 (red reaches 180, green 200).
QImage Picture()
{
    QImage image(7, 5, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 30, y * 50, 200));
    return image;
}

TEST(ArchiveDicomImage, ThePictureCarriesItsEyeSpacingStudyAndPixelsAndPassesTheValidator)
{
    QTemporaryDir folder;
    // The right eye (false) is written first and the left (true) second, each to a file of its own
    // in the same folder.
    for (const bool left : {false, true}) {
        DicomObject::TInfo info = SampleInfo();
        info.LeftEye = left;
        info.AccessionNumber = QStringLiteral("A-2020-77");
        info.RequestedProcedureId = QStringLiteral("RP12");
        // The order's study UID is set here so that the file must carry it back unchanged as its
        // StudyInstanceUID.
        info.StudyUid = QStringLiteral("1.2.826.0.1.3680043.2.1125.77");
        // The right eye's whole frame, the left eye's analysed region cut from a frame.
        DicomImage::TPicture picture{Picture(),
                                     0.00125,
                                     left,
                                     3,
                                     QStringLiteral("Região analisada"),
                                     QStringLiteral("Densidade: 2624 células/mm²; CV: 32 %"),
                                     left ? QStringLiteral("1.2.3.4") : QString()};
        const QString path = QDir(folder.path()).filePath(left ? QStringLiteral("os.dcm") : QStringLiteral("od.dcm"));
        // Write returns an empty string on success and the problem in words otherwise.
        ASSERT_EQ(DicomImage::Write(info, picture, path), QString());
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(QFile::encodeName(path).constData()).good());
        EXPECT_EQ(Value(file, DCM_SOPClassUID), QStringLiteral(UID_OphthalmicPhotography8BitImageStorage));
        EXPECT_EQ(Value(file, DCM_Modality), QStringLiteral("OP"));
        EXPECT_EQ(Value(file, DCM_ImageLaterality), left ? QStringLiteral("L") : QStringLiteral("R"));
        EXPECT_EQ(Value(file, DCM_PatientName), QStringLiteral("João da Conceição"));
        EXPECT_EQ(Value(file, DCM_PatientID), QStringLiteral("4711"));
        EXPECT_EQ(Value(file, DCM_StudyInstanceUID), info.StudyUid);
        EXPECT_EQ(Value(file, DCM_AccessionNumber), QStringLiteral("A-2020-77"));
        // Pixel spacing holds two values, row then column, so the one spacing given appears twice,
        // joined by a backslash.
        EXPECT_EQ(Value(file, DCM_PixelSpacing), QStringLiteral("0.00125\\0.00125"));
        // The acquisition date-time comes from the sample's examination at 14/06/2020 10:20:30.
        EXPECT_EQ(Value(file, DCM_AcquisitionDateTime), QStringLiteral("20200614102030"));
        EXPECT_EQ(Value(file, DCM_ImageComments), QStringLiteral("Densidade: 2624 células/mm²; CV: 32 %"));
        // The left eye's region has a source frame, so it is DERIVED with an OVERLAY; the right
        // eye's whole frame is ORIGINAL.
        EXPECT_EQ(Value(file, DCM_ImageType),
                  left ? QStringLiteral("DERIVED\\PRIMARY\\OVERLAY") : QStringLiteral("ORIGINAL\\PRIMARY"));
        OFString source;
        // The last argument searches into sequences, since the referenced instance sits inside a
        // sequence item; the right eye, given no source, must yield an empty string.
        file.getDataset()->findAndGetOFString(DCM_ReferencedSOPInstanceUID, source, 0, true);
        EXPECT_EQ(QString::fromLatin1(source.c_str()), left ? QStringLiteral("1.2.3.4") : QString());
        // Starting at zero makes a missing Rows or Columns tag fail the checks below.
        Uint16 rows = 0, columns = 0;
        file.getDataset()->findAndGetUint16(DCM_Rows, rows);
        file.getDataset()->findAndGetUint16(DCM_Columns, columns);
        EXPECT_EQ(rows, 5);
        EXPECT_EQ(columns, 7);
        const Uint8* pixels = nullptr;
        unsigned long count = 0;
        ASSERT_TRUE(file.getDataset()->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
        // 7 × 5 pixels × 3 bytes is 105 bytes; DICOM values have even length, so the pixel data
        // may hold one padding byte more, hence at least rather than equal.
        ASSERT_GE(count, 7ul * 5 * 3);
        // The pixel at (2, 1): red 60, green 50, blue 200.
        const Uint8* p = pixels + (1 * 7 + 2) * 3;
        EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{60, 50, 200}));
        // The joined error lines are compared with an empty string so that any error is printed in
        // full on failure.
        EXPECT_EQ(DciodvfyErrors(path).join(QLatin1Char('\n')).toStdString(), "");
    }
}

} // namespace

namespace {

// The UIDs of an examination's objects: the same for the same content on every send, a new instance in the same
// series for changed content, the order's study when there is one, under the clinic's root and within 64
// characters even for the longest root and id.
TEST(ArchiveDicomUids, TheSameContentKeepsItsUidsAndChangedContentGetsNewInstancesInTheSameSeries)
{
    using DicomObject::TObject;
    using DicomObject::TSeries;
    const QString root = QStringLiteral("1.2.826.0.1.3680043.2.1125"); // 26 characters, the longest allowed
    // Report objects go into the Report series and every picture into the Images series;
    // 2147483647, the largest 32-bit int, is the longest id.
    const auto uids = [&](const char* revision, TObject object, const QString& order = {}) {
        return DicomObject::Uids(root, 2147483647, order, object == TObject::Report ? TSeries::Report : TSeries::Images,
                                 object, QByteArray(revision));
    };
    // first and again share revision "a", changed has "b", and the two picture kinds share
    // revision "a" with the report.
    const DicomObject::TIdentity first = uids("a", TObject::Report), again = uids("a", TObject::Report),
                                 changed = uids("b", TObject::Report), frame = uids("a", TObject::WholeFrame),
                                 region = uids("a", TObject::AnalysedRegion);
    EXPECT_EQ(again.InstanceUid, first.InstanceUid);
    EXPECT_NE(changed.InstanceUid, first.InstanceUid);
    EXPECT_EQ(changed.SeriesUid, first.SeriesUid);
    EXPECT_EQ(frame.StudyUid, first.StudyUid);
    EXPECT_NE(frame.SeriesUid, first.SeriesUid);
    EXPECT_EQ(frame.SeriesUid, region.SeriesUid);
    EXPECT_NE(frame.InstanceUid, region.InstanceUid);
    // With no order the study is root + ".1." + id, here 26 + 13 = 39 characters.
    EXPECT_EQ(first.StudyUid, root + QStringLiteral(".1.2147483647"));
    for (const DicomObject::TIdentity& ids : {first, changed, frame, region}) {
        for (const QString& uid : {ids.StudyUid, ids.SeriesUid, ids.InstanceUid}) {
            EXPECT_TRUE(DicomObject::IsUid(uid)) << uid.toStdString();
            EXPECT_TRUE(uid.startsWith(root + QLatin1Char('.'))) << uid.toStdString();
        }
    }
    // An order's study UID is used as it stands, not under the clinic's root.
    EXPECT_EQ(uids("a", TObject::Report, QStringLiteral("1.2.3.99")).StudyUid, QStringLiteral("1.2.3.99"));

    // An order's study that is no UID is refused by name before anything is written.
    DicomObject::TInfo info = SampleInfo();
    // A component with a leading zero such as "03" breaks DICOM's UID syntax.
    info.StudyUid = QStringLiteral("1.2.03");
    const QStringList problems = DicomObject::TextProblems(info);
    ASSERT_EQ(problems.size(), 1);
    // The problem names the field in Portuguese, as the user would see it.
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("Estudo do pedido"))) << problems[0].toStdString();
}

} // namespace
