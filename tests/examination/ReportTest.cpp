// The printed report's page: where the pictures go, the page painted on an image and written as a PDF whose
// texts are read back with pdftotext, and polycyte-report writing the PDFs of stored examinations, signed on
// request.
#include "ArchiveTestSupport.h"
#include "ExamSignatures.h"
#include "OrthancServer.h"
#include "PdfSignature.h"
#include "PdfText.h"
#include "QtPrinters.h"
#include "ReportContent.h"
#include "ReportPainter.h"
#include "TestDatabase.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "UserAccounts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

QImage Filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

TReportContent Content()
{
    TReportSources s;
    s.Exam.Prontuario = 4321;
    s.Exam.Data = QStringLiteral("14/06/2020");
    s.Exam.Hora = QStringLiteral("09:30:05");
    s.Exam.TotalIMG = 2;
    s.Exam.Figures.CellCount = 100;
    s.Exam.Figures.Sides5 = 30;
    s.Exam.Figures.Sides6 = 70;
    s.Exam.Figures.AreaBins = {0, 1, 2, 40, 50, 6, 1};
    s.Exam.Figures.Density = 2600;
    s.Exam.MedicoNome = QStringLiteral("Ana Souza");
    s.Exam.MedicoCRM = QStringLiteral("54321");
    s.Exam.Diagnostico = QStringLiteral("Endotélio dentro da normalidade\npara a idade\n");
    s.Exam.Observacao = QStringLiteral("Sem observações\n");
    s.Patient.Name = QStringLiteral("Maria da Silva");
    s.Patient.BirthDate = QDate(1980, 6, 15);
    s.ClinicName = QStringLiteral("Clínica Visão Clara");
    s.ClinicAddress = QStringLiteral("Rua das Flores, 100");
    s.ClinicPhone = QStringLiteral("(11) 5555-0101");
    s.PrintedAt = QDateTime::currentDateTime();
    s.Cropped = Filled(100, 150, Qt::red);
    s.Processed = Filled(200, 150, Qt::blue);
    return FillReport(s).Content;
}

} // namespace

TEST(ReportPictures, EachPictureIsScaledIntoItsBoxAndTheCutOutEndsWhereItsBoxEnds)
{
    struct TCase {
        QSize picture;
        QRect box;
        QRect cropped;   // where the cut-out without overlay goes
        QRect processed; // where the same picture goes as the processed one
    } cases[] = {
        // The example: scaled by min(3.5, 1.82) to 182 x 273, its left edge at 350 - 182 = 168.
        {{100, 150}, {0, 0, 350, 273}, {168, 0, 182, 273}, {0, 0, 182, 273}},
        {{640, 480}, {10, 20, 350, 273}, {10, 20, 350, 263}, {10, 20, 350, 263}},
        {{50, 50}, {0, 0, 350, 273}, {77, 0, 273, 273}, {0, 0, 273, 273}},
    };
    for (const TCase& c : cases) {
        const TPicturePlacement placed = PlaceReportPictures(c.box, c.box, c.picture, c.picture);
        ASSERT_TRUE(placed.Cropped && placed.Processed);
        EXPECT_EQ(*placed.Cropped, c.cropped) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(*placed.Processed, c.processed);
    }
    // An empty picture has nothing to scale (no division by its zero size): its box stays empty.
    const TPicturePlacement none = PlaceReportPictures({0, 0, 350, 273}, {0, 0, 350, 273}, QSize(), QSize(0, 10));
    EXPECT_FALSE(none.Cropped);
    EXPECT_FALSE(none.Processed);
}

TEST(ReportPage, PicturesLandInTheirBoxesAndEmptyPicturesLeaveThemBlank)
{
    constexpr double kDotsPerMm = 4.0;
    const auto at = [&](double xMm, double yMm) { return QPoint(int(xMm * kDotsPerMm), int(yMm * kDotsPerMm)); };
    const QRectF cropped = ReportLayout::kCroppedBox;
    const QRectF processed = ReportLayout::kProcessedBox;

    const QImage page = RenderReportImage(Content(), kDotsPerMm);
    EXPECT_EQ(page.size(), QSize(760, 1108));
    // The narrow red cut-out is moved right against the processed picture; its box's left part stays white.
    EXPECT_EQ(page.pixelColor(at(cropped.right() - 2, cropped.top() + 10)), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(at(cropped.left() + 2, cropped.top() + 10)), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(at(processed.left() + 2, processed.top() + 10)), QColor(Qt::blue));

    TReportContent withoutPictures = Content();
    withoutPictures.Cropped = QImage();
    withoutPictures.Processed = QImage(0, 0, QImage::Format_RGB888);
    const QImage blank = RenderReportImage(withoutPictures, kDotsPerMm);
    for (const QRectF& box : {cropped, processed})
        EXPECT_EQ(blank.pixelColor(at(box.center().x(), box.center().y())), QColor(Qt::white));
}

TEST(ReportPage, ThePdfHoldsTheTextsOfThePage)
{
    QTemporaryDir folder;
    folder.setAutoRemove(qEnvironmentVariableIsEmpty("POLYCYTE_KEEP_TEST_FILES")); // to look at the page
    const QString path = folder.filePath(QStringLiteral("relatorio.pdf"));
    TReportContent content = Content();
    content.Fixation = QStringLiteral("0 (Central)");
    ASSERT_EQ(WriteReportPdf(content, path), QString());
    const QString text = PdfText(path);
    for (const char* expected : {"Maria da Silva",
                                 "Prontuário : 4321 - Dt. Nasc. : 15/06/1980 - 39 anos",
                                 "Resp.: Ana Souza - CRM: 54321",
                                 "Dados do Exame",
                                 "Exame : Microscopia Especular",
                                 "Data:",
                                 "14/06/2020 - 09:30:05",
                                 "Olho:",
                                 "OD",
                                 "Fixação:",
                                 "0 (Central)",
                                 "Nº imgs usadas:",
                                 "Resultados da análise",
                                 "Total de células:",
                                 "Área analisada (mm²):",
                                 "Densidade (cel/mm²):",
                                 "Desvio Padrão:",
                                 "Área Mínima (µm²):",
                                 "Área Média (µm²):",
                                 "Área Máxima (µm²):",
                                 "Células hexagonais (%):",
                                 "CV (%):",
                                 "Paquimetria Méd. (µm):",
                                 "Diagnóstico",
                                 "Endotélio dentro da normalidade",
                                 "OBS",
                                 "Sem observações",
                                 "Polimorfismo",
                                 "Polimegatismo",
                                 "Densidade Endotelial X Idade",
                                 "Clínica Visão Clara",
                                 "Rua das Flores, 100",
                                 "Tel.: (11) 5555-0101",
                                 "Polycyte"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The print time stands beyond the printable width and is not on the page.
    EXPECT_FALSE(text.contains(content.PrintTime));
}

// The words of a PDF with their boxes (pdftotext -bbox), in PDF points from the top of the page.
QList<std::pair<QString, QRectF>> PdfWords(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    EXPECT_TRUE(pdftotext.waitForFinished(30000));
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<std::pair<QString, QRectF>> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// A diagnosis and observations of ten short lines each, the 245 characters the memos take, stay inside their
// boxes: nothing runs over the "OBS" heading or into the pictures' frame below.
TEST(ReportPage, FitAndFinishLongTextsStayInsideTheirBoxes)
{
    TReportContent content = Content();
    QStringList diagnosis, observations;
    for (int line = 1; line <= 10; ++line) {
        diagnosis << QStringLiteral("diagnostico%1 linha com texto").arg(line).left(23);
        observations << QStringLiteral("observacao%1 linha com texto").arg(line).left(23);
    }
    content.Diagnosis = diagnosis.join(QLatin1Char('\n'));
    content.Observations = observations.join(QLatin1Char('\n'));
    ASSERT_LE(content.Diagnosis.size(), 245);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("longo.pdf"));
    ASSERT_EQ(WriteReportPdf(content, pdf), QString());
    const auto words = PdfWords(pdf);
    double obsHeading = -1, diagnosisBottom = 0, observationsBottom = 0;
    int diagnosisWords = 0, observationWords = 0;
    for (const auto& [text, box] : words) {
        if (text == QLatin1String("OBS"))
            obsHeading = box.top();
        if (text.startsWith(QLatin1String("diagnostico"))) {
            diagnosisBottom = std::max(diagnosisBottom, box.bottom());
            ++diagnosisWords;
        }
        if (text.startsWith(QLatin1String("observacao"))) {
            observationsBottom = std::max(observationsBottom, box.bottom());
            ++observationWords;
        }
    }
    ASSERT_GT(obsHeading, 0);
    EXPECT_EQ(diagnosisWords, 10) << "every line is printed";
    EXPECT_EQ(observationWords, 10);
    EXPECT_LT(diagnosisBottom, obsHeading);
    // The pictures' frame starts 35.8 mm below the "OBS" heading (166.2 - 130.4 mm of the detail band).
    EXPECT_LT(observationsBottom, obsHeading + 35.8 * 72.0 / 25.4);
}

// What the report says of a signed examination follows its seal: who signed for a second seal that holds, with what
// a first seal does not vouch for, the warning that names what changed for a broken one (in the signature's place,
// printed), and never a plain signature line for one nobody checked.
TEST(ReportPage, SealTheSignatureLineSaysNoMoreThanTheSealVouchesFor)
{
    TSealCheck intact2{TSealCheck::TState::Intact, 2, {}, {}};
    TSealCheck intact1{TSealCheck::TState::Intact, 1, {}, {}};
    TSealCheck broken{
        TSealCheck::TState::Broken, 2, {QStringLiteral("densidade"), QStringLiteral("imagem Original.bmp")}, {}};
    const QString signer = QStringLiteral("Laudo assinado digitalmente por Dra. Ana Souza em 14/06/2020 às 10:05");
    const struct {
        const char* what;
        bool signedExam;
        TSealCheck seal;
        QString line;
        bool broken;
    } cases[] = {
        {"unsigned", false, {}, QString(), false},
        {"second seal intact", true, intact2, signer, false},
        {"first seal intact", true, intact1,
         signer + QStringLiteral(". Conferidos nesta cópia: números, textos e imagens da região analisada; não "
                                 "conferidos: identificação do paciente e do médico, números por bordas e imagem "
                                 "completa."),
         false},
        {"broken", true, broken,
         QStringLiteral("ATENÇÃO: o conteúdo deste exame foi alterado depois da assinatura (densidade, imagem "
                        "Original.bmp). A assinatura não vale para esta cópia."),
         true},
        {"not checked", true, {}, signer + QStringLiteral(" (assinatura não conferida nesta cópia)"), false},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        TReportSources s;
        s.Exam.Data = QStringLiteral("14/06/2020");
        s.Exam.Hora = QStringLiteral("09:30:05");
        s.Patient.Name = QStringLiteral("Maria da Silva");
        if (c.signedExam) {
            s.Exam.AssinadoPorNome = QStringLiteral("Dra. Ana Souza");
            s.Exam.AssinadoEm = QDateTime(QDate(2020, 6, 14), QTime(10, 5));
            s.Exam.Assinatura = QStringLiteral("v2:x");
        }
        s.Seal = c.seal;
        s.PrintedAt = QDateTime::currentDateTime();
        s.Cropped = Filled(100, 150, Qt::red);
        s.Processed = Filled(200, 150, Qt::blue);
        const TReportContent content = FillReport(s).Content;
        EXPECT_EQ(content.SignatureLine, c.line) << c.what;
        EXPECT_EQ(content.SealBroken, c.broken) << c.what;
        // Printed whole, however long, between the texts and the pictures.
        const QString pdf = folder.filePath(QStringLiteral("laudo.pdf"));
        ASSERT_EQ(WriteReportPdf(content, pdf), QString());
        if (!c.line.isEmpty()) {
            // pdftotext gives "fi" as its ligature.
            const QString text = PdfText(pdf).simplified().replace(QChar(0xFB01), QStringLiteral("fi"));
            EXPECT_TRUE(text.contains(c.line)) << c.what << "\n" << text.toStdString();
        }
    }
}

// Every text of the page in its own room: "Por bordas" and the measurement's warning under the figures keep
// clear of the pachymetry above them and of the diagnosis below, and no label, memo or notice touches another.
TEST(ReportPage, FitAndFinishNoTwoTextsOfThePageOverlap)
{
    TReportContent content = Content();
    content.TracedLine = QStringLiteral("2512 cel/mm² · CV 28 % · hexagonais 46 %");
    content.Figures.AvgPaq = QStringLiteral("545");
    content.MeasurementWarning = QStringLiteral("Poucas células contadas (52; mínimo 75): a densidade deve ser lida "
                                                "com cautela.");
    content.SignatureLine = QStringLiteral("Laudo assinado digitalmente por Dra. Ana Souza em 14/06/2020 às 10:00");
    for (const double dotsPerMm : {300.0 / 25.4, 600.0 / 25.4}) {
        std::vector<TPaintedText> painted;
        ReportPage::PageImage(dotsPerMm,
                              [&](QPainter& painter) { PaintReport(painter, content, dotsPerMm, &painted); });
        const auto find = [&](const QString& start) {
            for (const TPaintedText& text : painted)
                if (text.Text.startsWith(start))
                    return text.Box;
            ADD_FAILURE() << start.toStdString() << " not painted";
            return QRectF();
        };
        const QRectF pachymetry = find(QStringLiteral("Paquimetria Méd."));
        const QRectF traced = find(QStringLiteral("Por bordas: "));
        const QRectF warning = find(QStringLiteral("Poucas células"));
        const QRectF diagnosis = find(QStringLiteral("Diagnóstico"));
        EXPECT_GE(traced.top() - pachymetry.bottom(), 0.5 * dotsPerMm) << "half a millimetre at least";
        EXPECT_LE(traced.bottom(), warning.top());
        EXPECT_LE(warning.bottom(), diagnosis.top());
        for (std::size_t i = 0; i < painted.size(); ++i)
            for (std::size_t j = i + 1; j < painted.size(); ++j)
                EXPECT_FALSE(painted[i].Box.intersects(painted[j].Box))
                    << painted[i].Text.toStdString() << " and " << painted[j].Text.toStdString() << " at " << dotsPerMm
                    << " dots/mm";
    }
}

TEST(ReportPage, APdfThatCannotBeWrittenSaysSo)
{
    const QString error = WriteReportPdf(Content(), QStringLiteral("/proc/polycyte/relatorio.pdf"));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Não foi possível gravar o arquivo"))) << error.toStdString();
}

// polycyte-report over a database of its own with one stored examination and its two pictures.
class ReportToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pictures in the examination's own folder below the image root of the settings written for the tool.
        QDir().mkpath(Pictures());
        Filled(100, 150, Qt::red).save(Picture("Crop.bmp"), "BMP");
        Filled(100, 150, Qt::blue).save(Picture("Process.bmp"), "BMP");
        FDatabase.Execute(
            {QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '54321')"),
             QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_NASCIMENTO) "
                            "values (4321, 'Maria da Silva', 'F', '1980-06-15')"),
             QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_FIX_SIDE, "
                            "EXM_FIX_POS, EXM_TOTALCELULAS, EXM_AREAANALISADA, EXM_DENSIDADE, EXM_DP, EXM_AREAMIN, "
                            "EXM_AREAMED, EXM_AREAMAX, EXM_HEXAGONAIS, EXM_COEFVAR, EXM_TOTALIMG, EXM_PAQUIMETRIA, "
                            "EXM_MORPHOINFO, EXM_MEGATINFO, EXM_DIAGNOSTICO, EXM_OBSERVACAO, EXM_IMG_CROP_ORIG, "
                            "EXM_IMG_CROP_PROC) values (1, 1, '2020-06-14', '09:30:05', 1, 'N', 8, 10, 0.0041, 2439, "
                            "80.5, 250, 410.25, 690, 7, 0.196, 2, 530, '0;3;7;0;0', '0;0;1;2;3;4;0', "
                            "'Normal', 'Nada', '") +
                 Picture("Crop.bmp") + QStringLiteral("', '") + Picture("Process.bmp") + QStringLiteral("')")});
        FIni = FDatabase.WriteSettingsFile();
    }

    // The first examination's picture folder.
    QString Pictures() const { return FDatabase.Folder() + QStringLiteral("/DBimages/0001"); }
    QString Picture(const char* name) const { return Pictures() + QLatin1Char('/') + QLatin1String(name); }

    int Run(const QStringList& arguments, QString* output = nullptr,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(POLYCYTE_REPORT_TOOL), arguments);
        if (!tool.waitForFinished(60000))
            return -1;
        if (output)
            *output = QString::fromUtf8(tool.readAll());
        return tool.exitCode();
    }

    TTestDatabase FDatabase;
    QTemporaryDir FOut;
    QString FIni;
};

TEST_F(ReportToolTest, WritesOnePdfPerExaminationAndFailsForAMissingOne)
{
    QString output;
    EXPECT_EQ(Run({QStringLiteral("--ini"), FIni, QStringLiteral("--out"), FOut.path(), QStringLiteral("--exam"),
                   QStringLiteral("1")},
                  &output),
              0)
        << output.toStdString();
    const QString pdf = QDir(FOut.path()).filePath(QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << output.toStdString();
    const QString text = PdfText(pdf);
    for (const char* expected : {"Maria da Silva", "Resp.: Ana Souza - CRM: 54321", "8h (N)", "70", "2439", "80.50",
                                 "20", "530", "14/06/2020 - 09:30:05"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    EXPECT_EQ(Run({QStringLiteral("--ini"), FIni, QStringLiteral("--out"), FOut.path(), QStringLiteral("--exam"),
                   QStringLiteral("1"), QStringLiteral("--exam"), QStringLiteral("77")},
                  &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("exame 77: FALHOU"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("1 de 2 relatórios gravados"))) << output.toStdString();
}

TEST_F(ReportToolTest, BadArgumentsExitWithTwo)
{
    const QStringList cases[] = {
        {QStringLiteral("--exam"), QStringLiteral("1")},
        {QStringLiteral("--out"), FOut.path()},
        {QStringLiteral("--out"), FOut.path(), QStringLiteral("--exam"), QStringLiteral("um")},
        {QStringLiteral("--out"), FOut.path(), QStringLiteral("--exam"), QStringLiteral("1"),
         QStringLiteral("--bogus")},
    };
    for (const QStringList& arguments : cases)
        EXPECT_EQ(Run(QStringList{QStringLiteral("--ini"), FIni} + arguments), 2) << arguments.join(' ').toStdString();
}

TEST_F(ReportToolTest, DicomWritesTheObjectBesideThePdfAndSendFilesThatObjectInTheArchive)
{
    TStoreScp archive;
    ASSERT_TRUE(archive.Started());
    const auto setArchive = [&](int port) {
        TBIniSettings settings(FIni);
        TPacsSettings pacs = settings.GetPacs();
        pacs.host = QStringLiteral("127.0.0.1");
        pacs.port = port;
        settings.SetPacs(pacs);
    };
    setArchive(archive.Port());
    const QStringList arguments{QStringLiteral("--ini"),   FIni,
                                QStringLiteral("--out"),   FOut.path(),
                                QStringLiteral("--exam"),  QStringLiteral("1"),
                                QStringLiteral("--dicom"), QStringLiteral("--send")};
    QString output;
    ASSERT_EQ(Run(arguments, &output), 0) << output.toStdString();
    const QString dicom = QDir(FOut.path()).filePath(QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.dcm"));
    ASSERT_TRUE(QFile::exists(dicom)) << output.toStdString();
    ASSERT_EQ(archive.Files().size(), 1) << output.toStdString();
    EXPECT_EQ(DatasetBytes(ReadFile(archive.Files().front())), DatasetBytes(ReadFile(dicom)));

    // An archive nobody answers at fails the examination, with the reason, and the exit code says so.
    setArchive(FreeLoopbackPort());
    EXPECT_EQ(Run(arguments, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("exame 1: FALHOU: Não foi possível conectar"))) << output.toStdString();
    EXPECT_EQ(archive.Files().size(), 1);
}

// An examination's outputs are written whole or not at all, never over another file: a report missing a
// picture fails and writes nothing, a failed send leaves neither PDF nor DICOM object, and two examinations
// whose names coincide both keep their own files.
TEST_F(ReportToolTest, HardeningTwoOutputsAreWholeOrNoneAndNeverOverwritten)
{
    const auto files = [&] { return QDir(FOut.path()).entryList(QDir::Files, QDir::Name); };
    QString output;

    QFile::rename(Picture("Process.bmp"), Picture("Process.bmp.fora"));
    EXPECT_EQ(Run({QStringLiteral("--ini"), FIni, QStringLiteral("--out"), FOut.path(), QStringLiteral("--exam"),
                   QStringLiteral("1")},
                  &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("exame 1: FALHOU"))) << output.toStdString();
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
    QFile::rename(Picture("Process.bmp.fora"), Picture("Process.bmp"));

    {
        TBIniSettings settings(FIni);
        TPacsSettings pacs = settings.GetPacs();
        pacs.host = QStringLiteral("127.0.0.1");
        pacs.port = FreeLoopbackPort();
        settings.SetPacs(pacs);
    }
    EXPECT_EQ(Run({QStringLiteral("--ini"), FIni, QStringLiteral("--out"), FOut.path(), QStringLiteral("--exam"),
                   QStringLiteral("1"), QStringLiteral("--dicom"), QStringLiteral("--send")},
                  &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("0 de 1 relatórios gravados"))) << output.toStdString();
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();

    // A second examination of the same patient, eye, date and time: the same report name.
    FDatabase.Execute({QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, "
                                      "EXM_IMG_CROP_ORIG, EXM_IMG_CROP_PROC) select EXM_MEDICO, EXM_PACIENTE, EXM_DATA, "
                                      "EXM_HORA, EXM_OLHO, replace(EXM_IMG_CROP_ORIG, '0001', '0002'), "
                                      "replace(EXM_IMG_CROP_PROC, '0001', '0002') from EXAME where EXM_ID = 1")});
    const QString second = FDatabase.Folder() + QStringLiteral("/DBimages/0002");
    QDir().mkpath(second);
    QFile::copy(Picture("Crop.bmp"), second + QStringLiteral("/Crop.bmp"));
    QFile::copy(Picture("Process.bmp"), second + QStringLiteral("/Process.bmp"));
    EXPECT_EQ(Run({QStringLiteral("--ini"), FIni, QStringLiteral("--out"), FOut.path(), QStringLiteral("--exam"),
                   QStringLiteral("1"), QStringLiteral("--exam"), QStringLiteral("2")},
                  &output),
              0)
        << output.toStdString();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Maria da Silva - OS - 2020-06-14 093005 - exame 2.pdf"),
                                    QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.pdf")}));
    const QByteArray first = ReadFile(QDir(FOut.path()).filePath(files().last()));
    EXPECT_EQ(Run({QStringLiteral("--ini"), FIni, QStringLiteral("--out"), FOut.path(), QStringLiteral("--exam"),
                   QStringLiteral("1")},
                  &output),
              0);
    EXPECT_EQ(files().size(), 3) << "a run again writes beside, never over: " << files().join(' ').toStdString();
    EXPECT_EQ(ReadFile(QDir(FOut.path()).filePath(QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.pdf"))),
              first);
}

// An examination that does not finish in its time (a statement on a lost connection, an archive that stalls)
// ends the tool with the reason instead of holding it for ever, and leaves no partial file behind.
TEST_F(ReportToolTest, HardeningTwoAnExaminationThatHangsEndsAtItsTimeLimit)
{
    TStoreScp archive({QStringLiteral("--sleep-during"), QStringLiteral("60")});
    ASSERT_TRUE(archive.Started());
    {
        TBIniSettings settings(FIni);
        TPacsSettings pacs = settings.GetPacs();
        pacs.host = QStringLiteral("127.0.0.1");
        pacs.port = archive.Port();
        pacs.timeout = 60;
        settings.SetPacs(pacs);
    }
    QElapsedTimer clock;
    clock.start();
    QString output;
    EXPECT_EQ(Run({QStringLiteral("--ini"), FIni, QStringLiteral("--out"), FOut.path(), QStringLiteral("--exam"),
                   QStringLiteral("1"), QStringLiteral("--dicom"), QStringLiteral("--send"),
                   QStringLiteral("--time-limit"), QStringLiteral("2")},
                  &output),
              1);
    EXPECT_LT(clock.elapsed(), 30000) << "the tool waited for the archive's own timeout";
    EXPECT_TRUE(output.contains(QStringLiteral("exame 1: FALHOU: sem resposta em 2 s"))) << output.toStdString();
    EXPECT_TRUE(QDir(FOut.path()).entryList(QDir::Files).isEmpty())
        << QDir(FOut.path()).entryList(QDir::Files).join(' ').toStdString();
}

// --sign: the PDF is signed with the doctor's certificate, whose password comes from the environment alone, and
// the DICOM object wraps that signed PDF; a certificate that cannot sign stops the tool before anything is
// written.
TEST_F(ReportToolTest, SignatureSignsThePdfAndTheDicomObjectWrapsTheSignedPdf)
{
    QTemporaryDir certificates;
    const QString password = QStringLiteral("senha-do-certificado");
    const QString certificate =
        MakeCertificate(certificates.path(), QStringLiteral("ana"), QStringLiteral("Dra. Ana Souza"), password);
    ASSERT_FALSE(certificate.isEmpty());
    const QStringList arguments{QStringLiteral("--ini"),
                                FIni,
                                QStringLiteral("--out"),
                                FOut.path(),
                                QStringLiteral("--exam"),
                                QStringLiteral("1"),
                                QStringLiteral("--dicom"),
                                QStringLiteral("--sign"),
                                certificate};
    const auto withPassword = [](const QString& value) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("POLYCYTE_SIGN_PASSWORD"));
        if (!value.isNull())
            environment.insert(QStringLiteral("POLYCYTE_SIGN_PASSWORD"), value);
        return environment;
    };
    const auto files = [&] { return QDir(FOut.path()).entryList(QDir::Files, QDir::Name); };
    QString output;

    EXPECT_EQ(Run(arguments, &output, withPassword(QString())), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("POLYCYTE_SIGN_PASSWORD"))) << output.toStdString();
    EXPECT_EQ(Run(arguments, &output, withPassword(QStringLiteral("errada"))), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("A senha do certificado digital está incorreta.")))
        << output.toStdString();
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();

    ASSERT_EQ(Run(arguments, &output, withPassword(password)), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Relatórios assinados digitalmente por Dra. Ana Souza")))
        << output.toStdString();
    // Every reference to the certificate given back: NSS shuts down quietly when the tool ends.
    EXPECT_FALSE(output.contains(QStringLiteral("NSS_Shutdown"))) << output.toStdString();
    EXPECT_FALSE(output.contains(password)) << output.toStdString();
    const QString pdf = QDir(FOut.path()).filePath(QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.pdf"));
    const QString report = PdfSig(pdf);
    EXPECT_TRUE(report.contains(QStringLiteral("Signature Validation: Signature is Valid."))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Signer Certificate Common Name: Dra. Ana Souza")))
        << report.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Maria da Silva")));

    // dcm2pdf gives back the PDF the object carries: the signed file, byte for byte.
    QProcess dcm2pdf;
    const QString unwrapped = certificates.filePath(QStringLiteral("do-dicom.pdf"));
    dcm2pdf.start(
        QStringLiteral("dcm2pdf"),
        {QDir(FOut.path()).filePath(QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.dcm")), unwrapped});
    ASSERT_TRUE(dcm2pdf.waitForFinished(30000));
    ASSERT_EQ(dcm2pdf.exitCode(), 0) << dcm2pdf.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFile(unwrapped), ReadFile(pdf));
}

// polycyte-report records each examination's outputs in the audit trail under the system user's name before they
// are put in place; an examination the trail cannot record writes nothing.
class AuditReportTool : public ReportToolTest {
protected:
    // The system's account the tool runs as, as the data module names it without logins.
    static QString SystemUser() { return TSessionUser::WithoutLogin().Login; }
    QStringList Trail()
    {
        return SelectRows(*FDatabase.Connect(),
                          QStringLiteral("select AUD_ACAO, AUD_TABELA, AUD_REGISTRO, AUD_PACIENTE, AUD_USUARIO, "
                                         "AUD_DETALHE from AUDITORIA order by AUD_ID"));
    }
};

TEST_F(AuditReportTool, EachOutputIsRecordedUnderTheSystemUserOrNotWrittenAtAll)
{
    const QStringList arguments{QStringLiteral("--ini"),  FIni,
                                QStringLiteral("--out"),  FOut.path(),
                                QStringLiteral("--exam"), QStringLiteral("1"),
                                QStringLiteral("--dicom")};
    QString output;
    ASSERT_EQ(Run(arguments, &output), 0) << output.toStdString();
    const QString name = QDir(FOut.path()).filePath(QStringLiteral("Maria da Silva - OS - 2020-06-14 093005"));
    ASSERT_FALSE(SystemUser().isEmpty());
    EXPECT_EQ(Trail(), QStringList({QStringLiteral("pdf|EXAME|1|1|%1|%2.pdf").arg(SystemUser(), name),
                                    QStringLiteral("dicom|EXAME|1|1|%1|%2.dcm").arg(SystemUser(), name)}));

    QTemporaryDir other;
    FDatabase.Execute({QStringLiteral("create exception AUDIT_TEST_REFUSED 'a trilha recusou o registro'"),
                       QStringLiteral("create trigger AUDIT_TEST_REFUSE for AUDITORIA before insert as begin "
                                      "exception AUDIT_TEST_REFUSED; end")});
    QStringList elsewhere = arguments;
    elsewhere[3] = other.path();
    EXPECT_EQ(Run(elsewhere, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("exame 1: FALHOU: O comando \"polycyte-report\" não foi executado")))
        << output.toStdString();
    EXPECT_TRUE(QDir(other.path()).entryList(QDir::Files).isEmpty())
        << QDir(other.path()).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_EQ(Trail().size(), 2);
}

// An examination made for a hospital's order, sent twice by the tool: the archive holds one patient and one study
// (the order's study and accession number) with the report and both pictures, no duplicates, and the report's PDF
// comes back from it equal to the one written. Changed content is sent as new instances in the same series.
TEST_F(ReportToolTest, ArchiveTheOrderedExaminationSentTwiceIsOneStudyInOrthanc)
{
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    Filled(640, 480, Qt::gray).save(Picture("Original.bmp"), "BMP");
    const QString study = QStringLiteral("1.2.826.0.1.3680043.2.1125.4711.1");
    FDatabase.Execute({QStringLiteral("update EXAME set EXM_ACESSO = 'HSJ-2020-0042', EXM_PROCEDIMENTO = 'RP-9', "
                                      "EXM_ESTUDOUID = '%1' where EXM_ID = 1")
                           .arg(study)});
    {
        TBIniSettings settings(FIni);
        TPacsSettings pacs = settings.GetPacs();
        pacs.host = QStringLiteral("127.0.0.1");
        pacs.port = orthanc.DicomPort();
        pacs.calledAE = QLatin1String(TOrthanc::kAeTitle);
        settings.SetPacs(pacs);
    }
    QTemporaryDir second;
    for (const QString& out : {FOut.path(), second.path()}) {
        QString output;
        ASSERT_EQ(Run({QStringLiteral("--ini"), FIni, QStringLiteral("--out"), out, QStringLiteral("--exam"),
                       QStringLiteral("1"), QStringLiteral("--dicom"), QStringLiteral("--send")},
                      &output),
                  0)
            << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("enviando ao PACS região analisada (3 de 3)")))
            << output.toStdString();
    }
    const QJsonArray patients = orthanc.GetJson(QStringLiteral("/patients?expand")).array();
    ASSERT_EQ(patients.size(), 1);
    EXPECT_EQ(
        patients[0].toObject()[QStringLiteral("MainDicomTags")].toObject()[QStringLiteral("PatientID")].toString(),
        QStringLiteral("4321"));
    const QJsonArray studies = orthanc.GetJson(QStringLiteral("/studies?expand")).array();
    ASSERT_EQ(studies.size(), 1);
    const QJsonObject tags = studies[0].toObject()[QStringLiteral("MainDicomTags")].toObject();
    EXPECT_EQ(tags[QStringLiteral("StudyInstanceUID")].toString(), study);
    EXPECT_EQ(tags[QStringLiteral("AccessionNumber")].toString(), QStringLiteral("HSJ-2020-0042"));
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/series")).array().size(), 2);
    const QJsonArray instances = orthanc.GetJson(QStringLiteral("/instances?expand")).array();
    ASSERT_EQ(instances.size(), 3);

    // The report's PDF, from the archive, equals the one written beside the objects it holds, those of the last send
    // (DICOM pads it to an even length).
    const QByteArray written =
        ReadFile(QDir(second.path()).filePath(QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.pdf")));
    ASSERT_FALSE(written.isEmpty());
    int reports = 0;
    for (const QJsonValue& instance : instances) {
        const QString id = instance.toObject()[QStringLiteral("ID")].toString();
        const QJsonObject simplified =
            orthanc.GetJson(QStringLiteral("/instances/%1/simplified-tags").arg(id)).object();
        const bool isReport = simplified[QStringLiteral("Modality")].toString() == QLatin1String("DOC");
        EXPECT_EQ(simplified[isReport ? QStringLiteral("Laterality") : QStringLiteral("ImageLaterality")].toString(),
                  QStringLiteral("L"));
        if (!isReport)
            continue;
        ++reports;
        const QByteArray archived = orthanc.Get(QStringLiteral("/instances/%1/content/0042-0011").arg(id));
        EXPECT_EQ(archived.left(written.size()), written);
        EXPECT_LE(archived.size() - written.size(), 1);
    }
    EXPECT_EQ(reports, 1);

    // A changed diagnosis is new content: new instances, in the same study and series.
    FDatabase.Execute({QStringLiteral("update EXAME set EXM_DIAGNOSTICO = 'Revisto' where EXM_ID = 1")});
    QTemporaryDir third;
    QString output;
    ASSERT_EQ(Run({QStringLiteral("--ini"), FIni, QStringLiteral("--out"), third.path(), QStringLiteral("--exam"),
                   QStringLiteral("1"), QStringLiteral("--send")},
                  &output),
              0)
        << output.toStdString();
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/studies")).array().size(), 1);
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/series")).array().size(), 2);
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/instances")).array().size(), 6);
}

// polycyte-report on an examination its doctor signed: while the seal holds it leaves as the PDF the doctor signed,
// kept with the examination; once its content changed behind the program's back, the PDF carries the warning in
// the signature's place and nothing of it goes to DICOM or to the archive.
class SealReportTool : public ReportToolTest {
protected:
    // Signs the examination as its doctor, the signed PDF kept in its folder as the window keeps it; its bytes.
    QByteArray SignExamination()
    {
        FDoctor = FDatabase.Connect();
        TAccount account;
        account.Login = QStringLiteral("ana");
        account.Name = QStringLiteral("Dra. Ana Souza");
        account.Role = TRole::Doctor;
        account.Doctor = 1;
        TUserAccounts accounts(*FDoctor);
        accounts.Create(account, QStringLiteral("12345678"), TSessionUser::WithoutLogin());
        FDoctor->User = accounts.Login(QStringLiteral("ana"), QStringLiteral("12345678")).User;
        PdfSignature::TSignRequest request;
        request.CertificateFile = MakeCertificate(FCertificates.path(), QStringLiteral("ana"),
                                                  QStringLiteral("Dra. Ana Souza"), QStringLiteral("segredo"));
        request.Password = QStringLiteral("segredo");
        const QByteArray signedPdf =
            PdfSignature::SignPdfBytes(OnePagePdf(QStringLiteral("Laudo de Maria da Silva")), request);
        QFile file(Picture("laudo-assinado.pdf"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(signedPdf) == signedPdf.size());
        file.close();
        TExamSignatures(*FDoctor, FDatabase.Folder()).Sign(1, file.fileName());
        return signedPdf;
    }
    // A change made as an attacker with isql would: the trigger that keeps signed rows switched off meanwhile.
    void Tamper(const QString& statement)
    {
        FDatabase.Execute({QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO inactive"), statement,
                           QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO active")});
    }
    static QString Pdf(const QString& folder)
    {
        return QDir(folder).filePath(QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.pdf"));
    }
    QStringList Arguments(const QString& out, const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("--ini"), FIni, QStringLiteral("--out"), out, QStringLiteral("--exam"),
                           QStringLiteral("1")} +
               more;
    }

    QTemporaryDir FCertificates;
    std::unique_ptr<TDataModule1> FDoctor;
};

TEST_F(SealReportTool, SealAnIntactSignedExaminationLeavesAsTheSignedPdfAndPrintsWhoSigned)
{
    const QByteArray signedPdf = SignExamination();
    QString output;
    ASSERT_EQ(Run(Arguments(FOut.path(), {QStringLiteral("--dicom")}), &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("laudo assinado por Dra. Ana Souza guardado com o exame")))
        << output.toStdString();
    EXPECT_EQ(ReadFile(Pdf(FOut.path())), signedPdf);
    const QString check = PdfSig(Pdf(FOut.path()));
    EXPECT_TRUE(check.contains(QStringLiteral("Signature is Valid"))) << check.toStdString();
    // The DICOM object carries the doctor's signed PDF, byte for byte.
    QProcess dcm2pdf;
    const QString unwrapped = FCertificates.filePath(QStringLiteral("do-dicom.pdf"));
    dcm2pdf.start(
        QStringLiteral("dcm2pdf"),
        {QDir(FOut.path()).filePath(QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.dcm")), unwrapped});
    ASSERT_TRUE(dcm2pdf.waitForFinished(30000));
    ASSERT_EQ(dcm2pdf.exitCode(), 0) << dcm2pdf.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFile(unwrapped), signedPdf);

    // After an addendum the report is painted anew: who signed, under the texts, and the addendum.
    TExamSignatures(*FDoctor, FDatabase.Folder()).AddAddendum(1, QStringLiteral("Paquimetria repetida: 545 µm."));
    QTemporaryDir again;
    ASSERT_EQ(Run(Arguments(again.path()), &output), 0) << output.toStdString();
    const QString text = PdfText(Pdf(again.path())).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Laudo assinado digitalmente por Dra. Ana Souza em")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ATENÇÃO"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Paquimetria repetida: 545"))) << text.toStdString();
}

TEST_F(SealReportTool, SealATamperedSignedExaminationPrintsTheWarningAndIsNeverArchived)
{
    const QByteArray signedPdf = SignExamination();
    Tamper(QStringLiteral("update EXAME set EXM_DENSIDADE = 3500 where EXM_ID = 1"));
    const QString warning = QStringLiteral("ATENÇÃO: o conteúdo deste exame foi alterado depois da assinatura "
                                           "(densidade). A assinatura não vale para esta cópia.");

    // The PDF alone is written, with the warning where the signature was, so the doctor sees it.
    QString output;
    ASSERT_EQ(Run(Arguments(FOut.path()), &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("exame 1: AVISO: ") + warning)) << output.toStdString();
    EXPECT_NE(ReadFile(Pdf(FOut.path())), signedPdf);
    const QString text = PdfText(Pdf(FOut.path())).simplified();
    EXPECT_TRUE(text.contains(warning)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3500"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Laudo assinado digitalmente"))) << text.toStdString();

    // Neither a DICOM object nor a send: refused with the reason, nothing written, the exit code says so.
    TStoreScp archive;
    ASSERT_TRUE(archive.Started());
    {
        TBIniSettings settings(FIni);
        TPacsSettings pacs = settings.GetPacs();
        pacs.host = QStringLiteral("127.0.0.1");
        pacs.port = archive.Port();
        settings.SetPacs(pacs);
    }
    for (const QString& option : {QStringLiteral("--dicom"), QStringLiteral("--send")}) {
        QTemporaryDir out;
        EXPECT_EQ(Run(Arguments(out.path(), {option}), &output), 1) << option.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("exame 1: FALHOU: O laudo do exame 1 não pode ser gravado em DICOM "
                                                   "nem enviado ao PACS")))
            << output.toStdString();
        EXPECT_TRUE(output.contains(warning)) << output.toStdString();
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty()) << option.toStdString();
    }
    EXPECT_TRUE(archive.Files().isEmpty());

    // Each time it was found, the trail says so, with what changed.
    const QStringList found =
        SelectRows(*FDatabase.Connect(), QStringLiteral("select AUD_ACAO, AUD_REGISTRO, AUD_DETALHE from AUDITORIA "
                                                        "where AUD_ACAO = 'selo violado' order by AUD_ID"));
    EXPECT_EQ(found, QStringList(3, QStringLiteral("selo violado|1|densidade")));
}
