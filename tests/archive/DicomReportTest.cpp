// The report's DICOM object read back: its SOP class, tags and Portuguese texts through DCMTK, the PDF given
// back byte for byte by dcm2pdf, the UIDs under the clinic's root, and texts DICOM cannot carry refused with
// nothing written.
#include "DicomReport.h"
#include "ArchiveTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace {

// Each test writes into a temporary folder of its own, which is removed with the fixture.
class DicomReportTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return QDir(FFolder.path()).filePath(QLatin1String(name)); }

    // The value of a tag of the written file, as UTF-8 text.
    static QString Value(DcmFileFormat& file, const DcmTagKey& tag)
    {
        OFString value;
        file.getDataset()->findAndGetOFStringArray(tag, value);
        return QString::fromUtf8(value.c_str());
    }

    QTemporaryDir FFolder;
};

TEST_F(DicomReportTest, TheObjectCarriesTheSopClassTagsAndTextsOfTheReport)
{
    DicomReport::TIdentity identity;
    // Write fills identity with the study, series and instance UIDs it used, which the tag table
    // then expects in the file.
    ASSERT_EQ(DicomReport::Write(SampleInfo(), SamplePdf(1001), Path("r.dcm"), &identity), QString());
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(QFile::encodeName(Path("r.dcm")).constData()).good());
    // Each row is a tag, a name printed when its check fails, and the value expected; "ISO_IR 192"
    // is DICOM's term for UTF-8.
    const struct {
        DcmTagKey tag;
        const char* name;
        QString value;
    } tags[] = {
        {DCM_SOPClassUID, "SOPClassUID", QStringLiteral(UID_EncapsulatedPDFStorage)},
        {DCM_SpecificCharacterSet, "SpecificCharacterSet", QStringLiteral("ISO_IR 192")},
        {DCM_PatientName, "PatientName", QStringLiteral("João da Conceição")},
        {DCM_PatientID, "PatientID", QStringLiteral("4711")},
        {DCM_PatientBirthDate, "PatientBirthDate", QStringLiteral("19800615")},
        {DCM_PatientSex, "PatientSex", QStringLiteral("F")},
        {DCM_StudyDate, "StudyDate", QStringLiteral("20200614")},
        {DCM_StudyTime, "StudyTime", QStringLiteral("102030")},
        {DCM_StudyID, "StudyID", QStringLiteral("12")},
        {DCM_Modality, "Modality", QStringLiteral("DOC")},
        {DCM_Laterality, "Laterality", QStringLiteral("L")},
        {DCM_InstitutionName, "InstitutionName", QStringLiteral("Clínica Visão São José")},
        {DCM_DocumentTitle, "DocumentTitle", QStringLiteral("Microscopia especular endotelial")},
        {DCM_MIMETypeOfEncapsulatedDocument, "MIMEType", QStringLiteral("application/pdf")},
        {DCM_BurnedInAnnotation, "BurnedInAnnotation", QStringLiteral("YES")},
        {DCM_StudyInstanceUID, "StudyInstanceUID", identity.StudyUid},
        {DCM_SeriesInstanceUID, "SeriesInstanceUID", identity.SeriesUid},
        {DCM_SOPInstanceUID, "SOPInstanceUID", identity.InstanceUid},
    };
    for (const auto& t : tags)
        EXPECT_EQ(Value(file, t.tag), t.value) << t.name;
    OFString metaClass;
    // The file meta group must name the same SOP class as the dataset.
    file.getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPClassUID, metaClass);
    EXPECT_STREQ(metaClass.c_str(), UID_EncapsulatedPDFStorage);

    // dcmdump, as an archive's operator would look at it, shows the accents intact.
    QProcess dump;
    // waitForFinished is false if dcmdump cannot be started or takes longer than its default 30 s.
    dump.start(QStringLiteral("dcmdump"), {Path("r.dcm")});
    ASSERT_TRUE(dump.waitForFinished());
    const QString dumped = QString::fromUtf8(dump.readAllStandardOutput());
    // dcmdump prints string values in square brackets, so the bracketed name shows the whole value
    // decoded correctly.
    EXPECT_TRUE(dumped.contains(QStringLiteral("[João da Conceição]"))) << dumped.toStdString();
    EXPECT_EQ(DciodvfyErrors(Path("r.dcm")).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(DicomReportTest, TheEyeGivesTheLateralityAndAnUnknownSexOrBirthDateStaysEmpty)
{
    const struct {
        bool left;
        QString sex;
        const char* laterality;
        const char* storedSex;
    } cases[] = {{false, QStringLiteral("M"), "R", "M"},
                 {true, QStringLiteral("f"), "L", "F"},
                 {false, QString(), "R", ""},
                 {false, QStringLiteral("X"), "R", ""}};
    for (const auto& c : cases) {
        DicomReport::TInfo info = SampleInfo();
        info.LeftEye = c.left;
        info.Sex = c.sex;
        // A null QDate stands for an unknown birth date, which must come out as an empty tag.
        info.BirthDate = QDate();
        // Every case rewrites the same path, so each check reads the file just written.
        ASSERT_EQ(DicomReport::Write(info, SamplePdf(500), Path("e.dcm")), QString());
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(QFile::encodeName(Path("e.dcm")).constData()).good());
        EXPECT_EQ(Value(file, DCM_Laterality), QLatin1String(c.laterality));
        EXPECT_EQ(Value(file, DCM_PatientSex), QLatin1String(c.storedSex)) << c.sex.toStdString();
        EXPECT_EQ(Value(file, DCM_PatientBirthDate), QString());
    }
}

TEST_F(DicomReportTest, Dcm2pdfGivesBackTheSamePdfBytesWhateverTheLengthsParity)
{
    // DICOM values have even length, so the 1001-byte PDF needs a padding byte; the test requires
    // that dcm2pdf still gives back exactly 1001 bytes, and 1000 checks the unpadded case.
    for (const int size : {1000, 1001}) {
        const QByteArray pdf = SamplePdf(size);
        ASSERT_EQ(DicomReport::Write(SampleInfo(), pdf, Path("p.dcm")), QString());
        QProcess extract;
        extract.start(QStringLiteral("dcm2pdf"), {Path("p.dcm"), Path("back.pdf")});
        ASSERT_TRUE(extract.waitForFinished());
        EXPECT_EQ(extract.exitCode(), 0) << extract.readAllStandardError().toStdString();
        // A missing back.pdf reads as empty and so also fails here.
        EXPECT_EQ(ReadFile(Path("back.pdf")), pdf) << "a PDF of " << size << " bytes";
    }
}

TEST_F(DicomReportTest, UidsAreNewForEachObjectAndUnderTheClinicsRoot)
{
    DicomReport::TInfo info = SampleInfo();
    info.UidRoot = QStringLiteral("1.2.826.0.1.3680043.9");
    // The two writes have identical info and PDF, yet each must get an instance UID of its own.
    DicomReport::TIdentity first, second;
    ASSERT_EQ(DicomReport::Write(info, SamplePdf(300), Path("a.dcm"), &first), QString());
    ASSERT_EQ(DicomReport::Write(info, SamplePdf(300), Path("b.dcm"), &second), QString());
    const QStringList uids{first.StudyUid, first.SeriesUid, first.InstanceUid, second.InstanceUid};
    for (const QString& uid : uids) {
        EXPECT_TRUE(uid.startsWith(info.UidRoot + QLatin1Char('.'))) << uid.toStdString();
        // 64 characters is DICOM's limit for a UID value.
        EXPECT_LE(uid.size(), 64);
    }
    // A set as large as the list shows all four UIDs differ, study, series and both instances
    // alike.
    EXPECT_EQ(QSet<QString>(uids.begin(), uids.end()).size(), uids.size());
}

TEST_F(DicomReportTest, TextsDicomCannotCarryAreNamedAndNothingIsWritten)
{
    // A pointer to member lets one loop set either text field; the cases cover the value
    // separator, the name component separator, a control character, 65 characters and a lone
    // surrogate that UTF-8 cannot encode.
    const struct {
        QString DicomReport::TInfo::*field;
        QString text;
        const char* named;
    } cases[] = {
        {&DicomReport::TInfo::PatientName, QStringLiteral("Ana\\Maria"), "Nome do paciente"},
        {&DicomReport::TInfo::PatientName, QStringLiteral("Ana^Maria"), "Nome do paciente"},
        {&DicomReport::TInfo::PatientName, QStringLiteral("Ana\nMaria"), "Nome do paciente"},
        {&DicomReport::TInfo::PatientName, QString(65, QLatin1Char('a')), "Nome do paciente"},
        {&DicomReport::TInfo::PatientName, QString(QChar(0xD800)), "Nome do paciente"},
        {&DicomReport::TInfo::Institution, QStringLiteral("Clínica\\Centro"), "Nome da clínica"},
        {&DicomReport::TInfo::Institution, QString(65, QLatin1Char('c')), "Nome da clínica"},
    };
    for (const auto& c : cases) {
        DicomReport::TInfo info = SampleInfo();
        info.*c.field = c.text;
        const QString error = DicomReport::Write(info, SamplePdf(300), Path("bad.dcm"));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << error.toStdString();
        // Every case uses the same path, so a file left by any case would also fail the cases
        // after it.
        EXPECT_FALSE(QFile::exists(Path("bad.dcm"))) << c.named;
    }
    // An accent or a Portuguese letter is no problem in UTF-8.
    DicomReport::TInfo accents = SampleInfo();
    accents.PatientName = QStringLiteral("Ênio Ávila Gonçalves Müller");
    EXPECT_TRUE(DicomReport::TextProblems(accents).isEmpty());
    // An empty PDF is refused with a message rather than written.
    EXPECT_FALSE(DicomReport::Write(SampleInfo(), QByteArray(), Path("empty.dcm")).isEmpty());
}

} // namespace
