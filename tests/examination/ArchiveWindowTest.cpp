// The results page's "Salvar DICOM" and "Enviar ao PACS" read back: every object written from a stored
// examination carries the eye it was made of, the patient, the order's study and accession number and the pixel
// spacing of the calibration; sending it twice leaves one study in a real archive, without duplicates.
#include "ArchiveTestSupport.h"
#include "ExamWindowFixture.h"
#include "FixationRules.h"
#include "OrthancServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace {

// Reads the tag through findAndGetOFStringArray, so an element with several values, such as
// PixelSpacing, comes back as one string with its values joined by backslashes. The lookup's
// status is not checked, so a missing tag shows up as a failed comparison in the test rather than
// here.
QString Value(DcmFileFormat& file, const DcmTagKey& tag)
{
    OFString value;
    file.getDataset()->findAndGetOFStringArray(tag, value);
    return QString::fromUtf8(value.c_str());
}

// Adds to the results-window fixture a helper that drives one examination from opening to saving,
// so each test can ask for a stored record of a chosen eye and order.
class ArchiveWindowTest : public ResultsWindowTest {
protected:
    // A new examination of the eye, made for the order, analysed, generated and saved; its id.
    std::int32_t SavedExamination(std::uint8_t eye, const TExame& order)
    {
        // The window from an earlier call is deleted before Open makes the next one, so a second
        // examination in the same test starts without the first one's state.
        delete FWindow;
        Open(0, order);
        // The steps follow a user's path: eye, analysed frame, generated report, save. The ID is
        // read only after saving, when the session's record has one.
        FWindow->Session().SelectEye(eye);
        AnalysedFrame();
        FWindow->spbGenerateReportClick();
        FWindow->spb_Save_ExameClick();
        const std::int32_t id = FWindow->Session().Exam().ID;
        // A save that did not store anything leaves the ID not above zero; the last dialog text is
        // printed to show why.
        EXPECT_GT(id, 0) << FDialogs->LastText().toStdString();
        FSaved.push_back(id);
        return id;
    }
};

TEST_F(ArchiveWindowTest, ArchiveEveryObjectCarriesTheEyePatientOrderAndSpacingOfTheStoredExamination)
{
    QTemporaryDir folder;
    for (const std::uint8_t eye : {kEyeOD, kEyeOS}) {
        TExame order;
        // Accession and study UID take the eye's number, so the two eyes' orders differ and a
        // value copied from the wrong order fails.
        order.Acesso = QStringLiteral("ACC-%1").arg(eye);
        order.ProcedimentoID = QStringLiteral("RP7");
        order.EstudoUID = QStringLiteral("1.2.826.0.1.3680043.2.1125.9.%1").arg(eye);
        SavedExamination(eye, order);
        // The chosen path names the report. The two images are written beside it under the same
        // name, with its last four characters (".dcm") removed: "x.dcm" gives "x - imagem.dcm" and
        // "x - regiao.dcm".
        const QString report = QDir(folder.path()).filePath(QStringLiteral("laudo-%1.dcm").arg(eye));
        // The save dialog's answer is scripted before the click, because the click opens the
        // dialog.
        FDialogs->AnswerPath(report);
        Find<QToolButton>("spbSaveDicom")->click();
        const QString base = report.chopped(4);
        const QStringList files{report, base + QStringLiteral(" - imagem.dcm"), base + QStringLiteral(" - regiao.dcm")};
        // Left only for the second eye constant, right for any other.
        const QString laterality = eye == kEyeOS ? QStringLiteral("L") : QStringLiteral("R");
        const double spacing = IniSettings->GetPixelToMM();
        QStringList instances;
        for (const QString& path : files) {
            DcmFileFormat file;
            ASSERT_TRUE(file.loadFile(QFile::encodeName(path).constData()).good())
                << path.toStdString() << "\n"
                << FDialogs->LastText().toStdString();
            const bool isReport = path == report;
            // The report and the images keep the eye in different tags, Laterality and
            // ImageLaterality.
            EXPECT_EQ(Value(file, isReport ? DCM_Laterality : DCM_ImageLaterality), laterality) << path.toStdString();
            EXPECT_EQ(Value(file, DCM_PatientID), QStringLiteral("4321"));
            EXPECT_EQ(Value(file, DCM_PatientName), QStringLiteral("Maria da Silva"));
            EXPECT_EQ(Value(file, DCM_StudyInstanceUID), order.EstudoUID);
            EXPECT_EQ(Value(file, DCM_AccessionNumber), order.Acesso);
            EXPECT_EQ(Value(file, DCM_SOPClassUID), isReport
                                                        ? QStringLiteral(UID_EncapsulatedPDFStorage)
                                                        : QStringLiteral(UID_OphthalmicPhotography8BitImageStorage));
            if (!isReport) {
                // Pixel spacing holds two values, row and column. Both must equal the
                // calibration's millimetres per pixel read from the settings.
                const QStringList pixel = Value(file, DCM_PixelSpacing).split(QLatin1Char('\\'));
                ASSERT_EQ(pixel.size(), 2);
                EXPECT_DOUBLE_EQ(pixel[0].toDouble(), spacing);
                EXPECT_DOUBLE_EQ(pixel[1].toDouble(), spacing);
                // The figures of the report, the traced cells' too.
                const QString comments = Value(file, DCM_ImageComments);
                EXPECT_TRUE(comments.contains(QStringLiteral("Densidade")) &&
                            comments.contains(QStringLiteral("; Por bordas: ")) &&
                            comments.contains(QStringLiteral(" · hexagonais ")))
                    << comments.toStdString();
            }
            // The instance UIDs of the three files are collected so the count below can show that
            // no two objects share one.
            instances << Value(file, DCM_SOPInstanceUID);
            // The validator's messages are joined into one string, so a failing file prints all of
            // them at once.
            EXPECT_EQ(DciodvfyErrors(path).join(QLatin1Char('\n')).toStdString(), "") << path.toStdString();
        }
        EXPECT_EQ(QSet<QString>(instances.cbegin(), instances.cend()).size(), 3);
    }
}

TEST_F(ArchiveWindowTest, ArchiveSendingTwiceKeepsOneStudyOfTheReportAndImagesWithoutDuplicates)
{
    // A real archive server is started locally, and the PACS settings below point the window at
    // its DICOM port and AE title.
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    Settings.Set("PACS", "host", QStringLiteral("127.0.0.1"));
    Settings.Set("PACS", "port", QString::number(orthanc.DicomPort()));
    Settings.Set("PACS", "calledAE", QLatin1String(TOrthanc::kAeTitle));
    Settings.Set("PACS", "uidRoot", QStringLiteral("1.2.826.0.1.3680043.2.1125"));
    const std::int32_t id = SavedExamination(kEyeOS, TExame());
    // Each of the two sends must report the report and two images as archived.
    for (int send = 0; send < 2; ++send) {
        Find<QToolButton>("spbSendPacs")->click();
        EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("Relatório e 2 imagens arquivados no PACS")))
            << FDialogs->LastText().toStdString();
    }
    const QJsonArray studies = orthanc.GetJson(QStringLiteral("/studies?expand")).array();
    ASSERT_EQ(studies.size(), 1);
    const QJsonObject tags = studies[0].toObject().value(QStringLiteral("MainDicomTags")).toObject();
    // Without an order the study is the examination's own, the same on every send.
    EXPECT_EQ(tags.value(QStringLiteral("StudyInstanceUID")).toString(),
              QStringLiteral("1.2.826.0.1.3680043.2.1125.1.%1").arg(id));
    // The counts after two sends equal those of a single send: one patient, two series and three
    // instances. The second send therefore replaced the objects instead of adding new ones.
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/patients")).array().size(), 1);
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/series")).array().size(), 2);
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/instances")).array().size(), 3);
}

} // namespace
