// polycyte-analyze run as a program: its JSON against the library's own result, its files and exit codes.
#include "AnalysisDriver.h"
#include "AnalysisOverlay.h"
#include "FactorySettings.h"
#include "FrameQuality.h"
#include "GreyConversion.h"
#include "QtPrinters.h"
#include "TestFrames.h"
#include "UBFrameBuffer.h"
#include "UBIniSettings.h"

#include <gtest/gtest.h>

#include <utility>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <random>
#include <sys/stat.h>

namespace {

struct TRunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the analyzer with the arguments; bounded wait.
TRunResult RunAnalyze(const QStringList& arguments)
{
    QProcess process;
    process.start(POLYCYTE_ANALYZE, arguments);
    TRunResult result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "polycyte-analyze did not finish";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// A synthetic frame as a grey picture.
QImage SynthPicture(const TSynthFrame& f)
{
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < kFrameHeight; ++y)
        std::copy_n(f.Grey.data() + y * kFrameWidth, kFrameWidth, image.scanLine(y));
    return image;
}

struct TCli : ::testing::Test {
    QTemporaryDir dir;
    QString frame;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        frame = dir.filePath("frame.png");
        ASSERT_TRUE(SynthPicture(SynthFrame(2500, 11)).save(frame));
    }
};

std::vector<int32_t> ReadPlane(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<int32_t> plane(bytes.size() / 4);
    for (std::size_t k = 0; k < plane.size(); ++k)
        plane[k] = qFromLittleEndian<int32_t>(bytes.constData() + 4 * k);
    return plane;
}

} // namespace

// One synthetic frame: every field of the JSON line equals the library's result for the same picture.
TEST_F(TCli, JsonEqualsTheLibraryResultFieldByField)
{
    const TRunResult run =
        RunAnalyze({"--region", "431,463,208,16", "--sensitivity", "-2.5", "--pixel-to-mm", "0.0017", "--pixel-to-paq",
                    "2.5", "--markers", "--cells", "--labels-out", dir.filePath("labels.raw"), "--edges-out",
                    dir.filePath("edges.raw"), "--overlay", dir.filePath("overlay.png"), frame});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.out.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();

    TBFrameBuffer buffer;
    ASSERT_TRUE(buffer.AddFrame(QImage(frame), {}, -2.5, {}, {}, 100, 0));
    const TAnalysisRun ours = SelectRegionAndAnalyse(buffer, 0, 431, 463, 208, 16, 0.0017);
    ASSERT_EQ(ours.Result, TAnalysisResult::Analysed);
    const TFrameRecord& f = buffer.Frame(0);
    const TDistMatrix& m = *f.Matrix;

    EXPECT_EQ(json["image"].toString(), frame);
    EXPECT_EQ(json["region"].toArray(), QJsonArray({208, 16, 431, 463}));
    EXPECT_EQ(json["sensitivity"].toDouble(), -2.5);
    EXPECT_EQ(json["markerCount"].toInt(), ours.MarkerCount);
    EXPECT_TRUE(json["analysed"].toBool());
    EXPECT_EQ(json["vertexCount"].toInt(), m.VertexCount());

    const QJsonArray markers = json["markers"].toArray();
    ASSERT_EQ(markers.size(), m.MarkerCount());
    for (int k = 1; k <= m.MarkerCount(); ++k) {
        const TCellMarker& mk = m.Markers()[k];
        EXPECT_EQ(markers[k - 1].toArray(), QJsonArray({mk.Row, mk.Col, mk.PixelCount, mk.Manual})) << k;
    }
    const QJsonArray cells = json["cells"].toArray();
    qsizetype next = 0;
    for (int k = 1; k <= m.MarkerCount(); ++k) {
        const TCellEntry& c = m.Cells()[k];
        if (c == TCellEntry{})
            continue;
        ASSERT_LT(next, cells.size());
        QJsonArray row = cells[next++].toArray();
        while (row.size() > 5)
            row.removeLast(); // counted and area in µm² follow; another test checks them
        EXPECT_EQ(row, QJsonArray({k, c.Area, c.Sides, c.Row, c.Col})) << k;
    }
    EXPECT_EQ(next, cells.size());

    const QJsonObject stats = json["stats"].toObject();
    const TCellFigures& s = f.Figures;
    // Counts and areas alike: round-trip precision, the doubles are equal, not merely close.
    const std::pair<const char*, double> figures[] = {{"CellCount", s.CellCount},
                                                      {"Sides4", s.Sides4},
                                                      {"Sides5", s.Sides5},
                                                      {"Sides6", s.Sides6},
                                                      {"Sides7", s.Sides7},
                                                      {"SidesOther", s.SidesOther},
                                                      {"Density", s.Density},
                                                      {"MaxArea", s.MaxArea},
                                                      {"MinArea", s.MinArea},
                                                      {"MeanArea", s.MeanArea},
                                                      {"AnalysedArea", s.AnalysedArea},
                                                      {"AreaSD", s.AreaSD},
                                                      {"AreaCV", s.AreaCV}};
    for (const auto& [name, value] : figures)
        EXPECT_EQ(stats[name].toDouble(-1), value) << name;
    // The density's 95 % relative precision, percent: 1.96 x CV / sqrt(N), as a hundredfold ratio.
    ASSERT_GT(s.CellCount, 0);
    EXPECT_DOUBLE_EQ(stats["DensityPrecision95"].toDouble(-1), 196.0 * s.AreaCV / std::sqrt(double(s.CellCount)));
    QJsonArray bins;
    for (uint16_t b : s.AreaBins)
        bins.append(b);
    EXPECT_EQ(stats["AreaBins"].toArray(), bins);
    const QJsonObject pach = json["pach"].toObject();
    EXPECT_EQ(pach["X1"].toInt(), f.PachX1);
    EXPECT_EQ(pach["X2"].toInt(), f.PachX2);
    EXPECT_EQ(pach["Pixels"].toInt(), f.PachPixels);
    // A synthetic frame has no reflections: no automatic measurement, so no thickness (once -472 µm).
    EXPECT_FALSE(f.PachMeasured);
    EXPECT_FALSE(pach["Measured"].toBool(true));
    EXPECT_TRUE(json["thickness"].isNull());
    for (const char* key : {"detect", "tessellate", "stats"})
        EXPECT_GE(json["ms"].toObject()[key].toDouble(-1), 0.0) << key;

    const std::vector<int32_t> labels = ReadPlane(dir.filePath("labels.raw"));
    const std::vector<int32_t> edges = ReadPlane(dir.filePath("edges.raw"));
    ASSERT_EQ(labels.size(), std::size_t(kFramePixels));
    EXPECT_TRUE(std::equal(labels.begin(), labels.end(), m.CellLabels().begin()));
    ASSERT_EQ(edges.size(), std::size_t(kFramePixels));
    EXPECT_TRUE(std::equal(edges.begin(), edges.end(), m.EdgeMap().begin()));
    EXPECT_EQ(QImage(dir.filePath("overlay.png")).size(), QSize(640, 480));
}

// The pictures the analyzer writes are those of the workstation's drawing routine, in both modes, with the
// enhancement given or taken from the settings beside the program (the factory values without them).
TEST_F(TCli, PicturesEqualTheOverlayRoutine)
{
    TBFrameBuffer buffer;
    ASSERT_TRUE(buffer.AddFrame(QImage(frame), {}, -3.0, {}, {}, 100, 0));
    ASSERT_EQ(SelectRegionAndAnalyse(buffer, 0, 208, 16, 431, 463, 0.0017).Result, TAnalysisResult::Analysed);
    const TEnhanceSettings besideProgram = QFileInfo::exists(DefaultSettingsFile())
                                               ? EnhanceSettingsOf(TBIniSettings(DefaultSettingsFile()))
                                               : TEnhanceSettings{};
    struct Case {
        QStringList options;
        TOverlayMode mode;
        TOverlayDisplay display;
        TEnhanceSettings enhance;
    };
    const Case cases[] = {
        {{}, TOverlayMode::AfterSelection, {}, besideProgram},
        {{"--overlay-mode", "review", "--colour-by-sides", "--show", "both", "--transparency", "60", "--enhance",
          "9,10,5,250,30,0.1"},
         TOverlayMode::Review,
         {true, true, true, 60},
         {9, 10, 5.0, 250.0, 30.0, 0.1}},
        {{"--overlay-mode", "review", "--show", "centres", "--transparency", "0", "--enhance", "0,-20,0,255,40,0.3"},
         TOverlayMode::Review,
         {false, true, false, 0},
         {0, -20, 0.0, 255.0, 40.0, 0.3}},
    };
    for (const Case& c : cases) {
        const QStringList files = {"--overlay", dir.filePath("view.png"), "--crop-out", dir.filePath("crop.png"),
                                   "--processed-out", dir.filePath("processed.png")};
        const TRunResult run = RunAnalyze(QStringList{"--region", "208,16,431,463", "--pixel-to-mm", "0.0017",
                                                      "--pixel-to-paq", "2.5"} +
                                          c.options + files + QStringList{frame});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        TAnalysisOverlay overlay(c.enhance);
        ASSERT_EQ(overlay.Redraw(buffer, 0, c.mode, c.display, 0.0017), TRedrawResult::Drawn);
        const std::string what = c.options.join(' ').toStdString();
        EXPECT_EQ(QImage(dir.filePath("view.png")).convertToFormat(QImage::Format_RGB888), overlay.View()) << what;
        EXPECT_EQ(QImage(dir.filePath("crop.png")).convertToFormat(QImage::Format_RGB888), buffer.Frame(0).CropImage)
            << what;
        EXPECT_EQ(QImage(dir.filePath("processed.png")).convertToFormat(QImage::Format_RGB888),
                  buffer.Frame(0).ProcessedImage)
            << what;
    }

    const QStringList bad[] = {{"--transparency", "101"}, {"--show", "all"}, {"--overlay-mode", "edit"},
                               {"--enhance", "15,0,0,255,40"}, {"--enhance", "15.5,0,0,255,40,0.2"}};
    for (const QStringList& options : bad) {
        const TRunResult run = RunAnalyze(QStringList{"--region", "208,16,431,463", "--pixel-to-mm", "0.0017",
                                                      "--pixel-to-paq", "2.5"} +
                                          options + QStringList{frame});
        EXPECT_EQ(run.exitCode, 2) << options.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).section('\n', 0, 0).contains(options[0])) << run.err.toStdString();
    }
}

// Too few cells is still a result (exit 0, analysed false); a small region is null; CSV has a header and a
// row per image.
TEST_F(TCli, TooFewCellsSmallRegionAndCsv)
{
    QImage dark(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
    dark.fill(qRgb(12, 12, 12));
    const QString darkFile = dir.filePath("dark.bmp");
    ASSERT_TRUE(dark.save(darkFile));
    TRunResult run =
        RunAnalyze({"--region", "100,60,540,420", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5", darkFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(run.out).object();
    EXPECT_FALSE(json["analysed"].toBool(true));
    EXPECT_EQ(json["reason"].toString(), QStringLiteral("too_few_markers"));
    EXPECT_EQ(json["region"].toArray(), QJsonArray({100, 60, 540, 420}));
    EXPECT_EQ(json["stats"].toObject()["CellCount"].toInt(-1), 0);

    // Speckles over a fine chequerboard make far more than 1300 bright components: the detection is void, and
    // says so.
    QImage chequer(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    std::minstd_rand speckle(1);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            chequer.scanLine(y)[x] = (x / 3 + y / 3) % 2 == 0 && (speckle() & 1) ? 200 : 40;
    const QString chequerFile = dir.filePath("chequer.png");
    ASSERT_TRUE(chequer.save(chequerFile));
    run = RunAnalyze({"--region", "0,0,639,479", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5", chequerFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    json = QJsonDocument::fromJson(run.out).object();
    EXPECT_FALSE(json["analysed"].toBool(true));
    EXPECT_EQ(json["reason"].toString(), QStringLiteral("too_many_components"));

    run = RunAnalyze({"--region", "10,10,17,17", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5", frame});
    ASSERT_EQ(run.exitCode, 0);
    json = QJsonDocument::fromJson(run.out).object();
    EXPECT_TRUE(json["region"].isNull());
    EXPECT_FALSE(json["analysed"].toBool(true));
    EXPECT_EQ(json["reason"].toString(), QStringLiteral("region_too_small"));
    EXPECT_EQ(json["markerCount"].toInt(-1), 0);

    run = RunAnalyze({"--region", "208,16,431,463", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5", "--format",
                      "csv", frame, darkFile});
    ASSERT_EQ(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("image,left,top,right,bottom,sensitivity,markerCount,analysed"));
    EXPECT_EQ(lines[1].split(',').size(), lines[0].split(',').size());
    EXPECT_TRUE(lines[1].contains(",true,,"));
    EXPECT_TRUE(lines[2].contains(",false,too_few_markers,"));
}

// The cell table says which cells the figures count and gives their areas in the figures' unit.
TEST_F(TCli, CellTableMarksTheCountedCellsWithTheirAreas)
{
    const TRunResult run = RunAnalyze({"--region", "208,16,431,463", "--pixel-to-mm", "0.0017", "--pixel-to-paq",
                                       "2.5", "--cells", frame});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    ASSERT_TRUE(json["analysed"].toBool());
    EXPECT_EQ(json["cellColumns"].toArray(),
              QJsonArray({"cell", "areaPixels", "sides", "row", "col", "counted", "areaUm2"}));
    const QJsonObject stats = json["stats"].toObject();
    int counted = 0;
    int hexagons = 0;
    double areaSum = 0.0;
    const QJsonArray cells = json["cells"].toArray();
    for (const QJsonValue& value : cells) {
        const QJsonArray cell = value.toArray();
        ASSERT_EQ(cell.size(), 7);
        if (cell[5].toInt() == 1) {
            ++counted;
            hexagons += cell[2].toInt() == 6 ? 1 : 0;
            areaSum += cell[6].toDouble();
        }
    }
    EXPECT_LT(counted, cells.size()); // cells at the region's edge are listed but not counted
    EXPECT_EQ(counted, stats["CellCount"].toInt());
    EXPECT_EQ(hexagons, stats["Sides6"].toInt());
    EXPECT_DOUBLE_EQ(areaSum / counted, stats["MeanArea"].toDouble());
    EXPECT_DOUBLE_EQ(stats["HexagonalPercent"].toDouble(), 100.0 * hexagons / counted);
}

// Bad arguments, unreadable files and pictures of the wrong size: exit 2 and one line naming the problem.
TEST_F(TCli, BadInputExitsWithTwoAndOneLine)
{
    QImage small(320, 240, QImage::Format_RGB888);
    small.fill(Qt::gray);
    const QString smallFile = dir.filePath("small.png");
    ASSERT_TRUE(small.save(smallFile));
    QFile garbage(dir.filePath("garbage.png"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is not a picture");
    garbage.close();

    const QStringList scale = {"--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5"};
    struct Case {
        QStringList arguments;
        QString message; // a part of the first line on standard error
    };
    const QList<Case> cases = {
        {scale + QStringList{frame}, "--region"},
        {scale + QStringList{"--region", "1,2,3", frame}, "--region"},
        {scale + QStringList{"--region", "1,2,3,x", frame}, "--region"},
        {scale + QStringList{"--region", "100,60,540,420"}, "nenhuma imagem"},
        {scale + QStringList{"--region", "100,60,540,420", "--format", "xml", frame}, "--format"},
        {scale + QStringList{"--region", "100,60,540,420", "--sensitivity", "high", frame}, "--sensitivity"},
        {QStringList{"--region", "100,60,540,420", "--pixel-to-mm", "0", "--pixel-to-paq", "2.5", frame},
         "--pixel-to-mm"},
        {scale + QStringList{"--region", "100,60,540,420", "--bogus", "1", frame}, "--bogus"},
        {scale + QStringList{"--region", "100,60,540,420", "--labels-out", "x.raw", frame, frame}, "uma imagem só"},
        {scale + QStringList{"--region", "100,60,540,420", dir.filePath("missing.png")}, "missing.png"},
        {scale + QStringList{"--region", "100,60,540,420", garbage.fileName()}, "garbage.png"},
        {scale + QStringList{"--region", "100,60,540,420", smallFile}, "small.png tem 320x240, não 640x480"},
        {QStringList{"--region", "100,60,540,420", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "0", frame},
         "--pixel-to-paq deve ser maior que 0"},
        {QStringList{"--region", "100,60,540,420", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "-2.5", frame},
         "--pixel-to-paq deve ser maior que 0"},
        {QStringList{"--region", "100,60,540,420", "--pixel-to-mm", "-0.0017", "--pixel-to-paq", "2.5", frame},
         "--pixel-to-mm deve ser maior que 0"},
    };
    for (const Case& c : cases) {
        const TRunResult run = RunAnalyze(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
        const QString first = QString::fromUtf8(run.err).section('\n', 0, 0);
        EXPECT_TRUE(first.startsWith("polycyte-analyze: ")) << first.toStdString();
        EXPECT_TRUE(first.contains(c.message)) << first.toStdString();
    }

    // A bad image among good ones: the good ones are still reported.
    const TRunResult run = RunAnalyze(scale + QStringList{"--region", "208,16,431,463", smallFile, frame});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out.count('\n'), 1);
}

// A region is inside the picture when 0 <= L,R <= 640 and 0 <= T,B <= 480, as the workstation's selection may
// reach the far edge; any other is refused before a picture is read. Corners below 0 once counted the empty
// entries of the cell table as cells, and a region wholly off the picture was reported as analysed.
TEST_F(TCli, ARegionNotInsideThePictureIsRefused)
{
    struct Case {
        const char* region;
        bool inside;
    };
    const Case cases[] = {
        {"0,0,640,480", true},          {"640,480,0,0", true},          {"208,16,431,463", true},
        {"-1,-1,300,300", false},       {"0,-1,300,300", false},        {"300,300,-1,0", false},
        {"0,0,641,480", false},         {"0,0,640,481", false},         {"700,500,800,600", false},
        {"-300,-300,-100,-100", false}, {"-2147483648,0,2147483647,480", false},
    };
    for (const Case& c : cases) {
        const TRunResult run =
            RunAnalyze({"--region", c.region, "--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5", frame});
        if (c.inside) {
            EXPECT_EQ(run.exitCode, 0) << c.region << ": " << run.err.toStdString();
            EXPECT_TRUE(QJsonDocument::fromJson(run.out).object()["region"].isArray()) << c.region;
        } else {
            EXPECT_EQ(run.exitCode, 2) << c.region;
            EXPECT_TRUE(run.out.isEmpty()) << c.region << ": " << run.out.toStdString();
            const QString first = QString::fromUtf8(run.err).section('\n', 0, 0);
            EXPECT_TRUE(first.contains("--region precisa estar dentro da imagem"))
                << c.region << ": " << first.toStdString();
        }
    }
}

// Figures the statistics could not compute (a scale so large the areas overflow) are no result: the exit is not
// 0 and no JSON line or CSV row is printed for the picture.
TEST_F(TCli, AStatisticsErrorPrintsNoFiguresAndFails)
{
    for (const char* format : {"json", "csv"}) {
        const TRunResult run = RunAnalyze({"--region", "208,16,431,463", "--pixel-to-mm", "1e308", "--pixel-to-paq",
                                           "2.5", "--format", format, frame});
        EXPECT_NE(run.exitCode, 0) << format;
        EXPECT_EQ(run.out.count('\n'), QByteArray(format) == "csv" ? 1 : 0) << format << ": " << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(frame.toUtf8())) << format;
        EXPECT_TRUE(QString::fromUtf8(run.err).contains("frame.png: as estatísticas não puderam ser calculadas"))
            << run.err.toStdString();
    }
}

// The calibration in the settings beside the program is held to the options' rule; the program is copied into a
// folder of its own so that it reads a settings file of the test's.
TEST_F(TCli, ACalibrationOfTheSettingsAtOrBelowZeroIsRefused)
{
    const QString program = dir.filePath("polycyte-analyze");
    ASSERT_TRUE(QFile::copy(POLYCYTE_ANALYZE, program));
    const QString factoryText = FactorySettingsText(u'.');
    ASSERT_TRUE(factoryText.contains("\npixelToMM=0.001400\n") && factoryText.contains("\npixelToPaq=2.500000\n"));
    struct Case {
        const char* pixelToMM;
        const char* pixelToPaq;
        const char* message; // empty: the picture is analysed
    };
    const Case cases[] = {
        {"0.001400", "2.500000", ""},
        {"0", "2.500000", "METRICS/pixelToMM"},
        {"-0.001400", "2.500000", "METRICS/pixelToMM"},
        {"0.001400", "0", "METRICS/pixelToPaq"},
        {"0.001400", "-2.500000", "METRICS/pixelToPaq"},
    };
    for (const Case& c : cases) {
        QString text = factoryText;
        text.replace("\npixelToMM=0.001400\n", QStringLiteral("\npixelToMM=%1\n").arg(c.pixelToMM));
        text.replace("\npixelToPaq=2.500000\n", QStringLiteral("\npixelToPaq=%1\n").arg(c.pixelToPaq));
        QFile settings(dir.filePath("polycyte.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(text.toUtf8());
        settings.close();
        settings.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QProcess process;
        process.start(program, {"--region", "208,16,431,463", frame});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        const std::string what = std::string(c.pixelToMM) + " " + c.pixelToPaq + ": " + err.toStdString();
        if (*c.message == '\0') {
            EXPECT_EQ(process.exitCode(), 0) << what;
            EXPECT_EQ(process.readAllStandardOutput().count('\n'), 1) << what;
        } else {
            EXPECT_EQ(process.exitCode(), 2) << what;
            EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << what;
            EXPECT_TRUE(err.contains(c.message) && err.contains("deve ser maior que 0")) << what;
        }
    }
}

// What is not a picture file is named for what it is without being opened (a FIFO once blocked the program),
// and a picture larger than a frame is refused from its header: this one has only a header, so decoding it
// would fail with another message.
TEST_F(TCli, PathsThatAreNoPictureAndOversizedHeadersAreRefusedUnread)
{
    const QString folder = dir.filePath("folder.png");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifo = dir.filePath("fifo.png");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    QImage huge(5600, 5600, QImage::Format_Grayscale8);
    huge.fill(0);
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.save(&buffer, "PNG"));
    }
    // The signature and the IHDR chunk (8 + 25 bytes), an empty data chunk with a wrong checksum and the end
    // chunk: a 5600x5600 picture that cannot be decoded.
    const QByteArray header = png.left(33) + QByteArray::fromHex("000000004944415400000000") +
                              QByteArray::fromHex("0000000049454e44ae426082");
    const QString headerOnly = dir.filePath("huge.png");
    QFile file(headerOnly);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header);
    file.close();

    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {folder, "folder.png é uma pasta"},
        {fifo, "fifo.png não é um arquivo comum"},
        {dir.filePath("missing.png"), "missing.png não existe"},
        {headerOnly, "huge.png tem 5600x5600, não 640x480"},
    };
    for (const Case& c : cases) {
        const TRunResult run =
            RunAnalyze({"--region", "208,16,431,463", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5", c.path});
        EXPECT_EQ(run.exitCode, 2) << c.path.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(c.message)) << run.err.toStdString();
    }
}

// A bitmap whose pixel data is cut short would be read with its missing part black and analysed as cells: it
// is refused, as a truncated PNG is, and a whole one of the same frame is still read.
TEST_F(TCli, HardeningTwoABitmapShorterThanItsHeaderSaysIsRefused)
{
    QImage frame(640, 480, QImage::Format_RGB888);
    frame.fill(Qt::gray);
    const QString whole = dir.filePath("inteira.bmp");
    ASSERT_TRUE(frame.save(whole, "BMP"));
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    for (const qint64 kept : {bytes.size() / 2, bytes.size() - 1, qint64(60)}) {
        const QString cut = dir.filePath(QStringLiteral("cortada-%1.bmp").arg(kept));
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.left(kept));
        file.close();
        const TRunResult run =
            RunAnalyze({"--region", "208,16,431,463", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5", cut});
        EXPECT_EQ(run.exitCode, 2) << kept;
        EXPECT_TRUE(run.out.isEmpty()) << kept;
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(QStringLiteral("está incompleta"))) << run.err.toStdString();
    }
    const TRunResult run =
        RunAnalyze({"--region", "208,16,431,463", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5", whole});
    EXPECT_FALSE(QString::fromUtf8(run.err).contains(QStringLiteral("incompleta"))) << run.err.toStdString();
}

// The density's 95 % relative precision in both formats: the figure of the frame's own CV and count, null in
// JSON and an empty field in CSV for a frame without counted cells.
TEST_F(TCli, MeasurementTrustDensityPrecisionInJsonAndCsv)
{
    QImage dark(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
    dark.fill(qRgb(12, 12, 12));
    const QString darkFile = dir.filePath("dark.png");
    ASSERT_TRUE(dark.save(darkFile));
    const QStringList common = {"--region", "208,16,431,463", "--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5"};

    TRunResult run = RunAnalyze(common + QStringList{frame, darkFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject cells = QJsonDocument::fromJson(lines[0]).object()["stats"].toObject();
    const QJsonObject none = QJsonDocument::fromJson(lines[1]).object()["stats"].toObject();
    const int count = cells["CellCount"].toInt();
    const double cv = cells["AreaCV"].toDouble();
    ASSERT_GT(count, 30);
    ASSERT_GT(cv, 0.0);
    const double expected = 100.0 * 1.96 * cv / std::sqrt(double(count));
    EXPECT_DOUBLE_EQ(cells["DensityPrecision95"].toDouble(-1), expected);
    EXPECT_EQ(none["CellCount"].toInt(-1), 0);
    ASSERT_TRUE(none.contains("DensityPrecision95"));
    EXPECT_TRUE(none["DensityPrecision95"].isNull());

    run = RunAnalyze(common + QStringList{"--format", "csv", frame, darkFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QByteArray> rows = run.out.trimmed().split('\n');
    ASSERT_EQ(rows.size(), 3);
    const QList<QByteArray> header = rows[0].split(',');
    const qsizetype column = header.indexOf("DensityPrecision95");
    ASSERT_GE(column, 0);
    EXPECT_EQ(header[column - 1], "HexagonalPercent");
    const QList<QByteArray> analysed = rows[1].split(','), empty = rows[2].split(',');
    ASSERT_EQ(analysed.size(), header.size());
    ASSERT_EQ(empty.size(), header.size());
    EXPECT_EQ(analysed[header.indexOf("CellCount")].toInt(), count);
    EXPECT_DOUBLE_EQ(analysed[column].toDouble(), expected);
    EXPECT_EQ(empty[column], "");
}

// --quality rates each picture's focus without a region or the settings beside the program: the sharp frame
// above the same cells blurred, each figure the library's for the picture's grey image, in JSON and CSV; a
// picture that cannot be read fails on its own line while the others are still rated.
TEST_F(TCli, MeasurementTrustQualityRanksTheSharpPictureAboveTheBlurredOne)
{
    TSynthParams soft;
    soft.Blur = 3.0;
    const QString blurred = dir.filePath("blurred.png");
    ASSERT_TRUE(SynthPicture(SynthFrame(2500, 11, soft)).save(blurred));
    QFile garbage(dir.filePath("garbage.png"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is not a picture");
    garbage.close();
    const auto libraryQuality = [](const QString& path) {
        std::vector<uint8_t> grey(kFramePixels);
        ImageToGrey(QImage(path), grey);
        return FrameQualityScore(grey);
    };
    const double sharpQuality = libraryQuality(frame), blurredQuality = libraryQuality(blurred);
    ASSERT_GT(sharpQuality, blurredQuality);

    // A folder of its own with no polycyte.ini: the focus figure needs no calibration.
    const QString program = dir.filePath("alone/polycyte-analyze");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("alone")));
    ASSERT_TRUE(QFile::copy(POLYCYTE_ANALYZE, program));
    const auto run = [&program](const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        TRunResult result;
        EXPECT_TRUE(process.waitForFinished(60000));
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    };

    TRunResult result = run({"--quality", frame, blurred});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QList<QByteArray> lines = result.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << result.out.toStdString();
    const QJsonObject sharpJson = QJsonDocument::fromJson(lines[0]).object();
    const QJsonObject blurredJson = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(sharpJson.keys(), QStringList({"file", "quality"}));
    EXPECT_EQ(sharpJson["file"].toString(), frame);
    EXPECT_EQ(blurredJson["file"].toString(), blurred);
    EXPECT_EQ(sharpJson["quality"].toDouble(-1), sharpQuality);
    EXPECT_EQ(blurredJson["quality"].toDouble(-1), blurredQuality);
    EXPECT_GT(sharpJson["quality"].toDouble(), blurredJson["quality"].toDouble());

    result = run({"--quality", "--format", "csv", blurred, frame});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    lines = result.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << result.out.toStdString();
    EXPECT_EQ(lines[0], "file,quality");
    EXPECT_EQ(lines[1].split(','), QList<QByteArray>({blurred.toUtf8(), QByteArray::number(blurredQuality, 'g', 17)}));
    EXPECT_EQ(lines[2].split(','), QList<QByteArray>({frame.toUtf8(), QByteArray::number(sharpQuality, 'g', 17)}));

    result = run({"--quality", garbage.fileName(), frame});
    EXPECT_EQ(result.exitCode, 2);
    const QString first = QString::fromUtf8(result.err).section('\n', 0, 0);
    EXPECT_TRUE(first.startsWith("polycyte-analyze: ") && first.contains("garbage.png")) << first.toStdString();
    lines = result.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << result.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object()["file"].toString(), frame);

    // Files are written only by an analysis.
    result = run({"--quality", "--overlay", dir.filePath("view.png"), frame});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(result.err).section('\n', 0, 0).contains("--quality não grava arquivos"))
        << result.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("view.png")));
}
