// polycyte-analyze --traced run as a program: the tessellation's output unchanged with tracing on, the traced
// figures equal to the library's, a picture not analysed, and the traced borders drawn with --show traced; and
// polycyte-synth drawing varied cells.
#include "AnalysisDriver.h"
#include "SynthVariedCells.h"
#include "TestFrames.h"
#include "TracedCells.h"
#include "UBFrameBuffer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// An exit code of -1 means the process did not finish or did not exit normally.
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the program at POLYCYTE_ANALYZE and waits up to 60 s. On timeout it kills the process,
// records a failure and returns empty streams.
TRun Analyze(const QStringList& arguments)
{
    QProcess process;
    process.start(POLYCYTE_ANALYZE, arguments);
    TRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "polycyte-analyze did not finish";
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// A parse error is reported together with the raw output. An empty object is still returned, so
// later key lookups fail as expectations instead of crashing.
QJsonObject JsonOf(const TRun& run)
{
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.Out, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.Out.toStdString();
    return json;
}

// A file that fails to open is reported with its path, and its bytes come back empty.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A synthetic frame of varied cells, saved as a grey picture.
struct TTracedCli : ::testing::Test {
    QTemporaryDir dir;
    QString frame;
    const QStringList scale{"--pixel-to-mm", "0.0017", "--pixel-to-paq", "2.5"};
    // The same rectangle is passed to SelectRegionAndAnalyse in the later tests, so the program
    // and the library analyse the same area.
    const QStringList region{"--region", "208,8,432,472"};

    // Builds a varied endothelium with seed 21 and an area spread of 0.18, then copies it row by
    // row into an 8-bit grey PNG in the temporary directory.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TSynthParams p;
        p.Seed = 21;
        TSynthVariation v;
        v.AreaSpread = 0.18;
        const TSynthFrame f = GenerateVariedEndothelium(p, v).Frame;
        QImage image(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
        for (int y = 0; y < kFrameHeight; ++y)
            std::copy_n(f.Grey.data() + y * kFrameWidth, kFrameWidth, image.scanLine(y));
        frame = dir.filePath("frame.png");
        ASSERT_TRUE(image.save(frame));
    }
};

} // namespace

// Everything the tessellation reports (markers, cells, figures, pachymetry, label and edge maps, the drawn
// pictures, every CSV column) is the same with tracing on; only the traced figures and their time are added.
TEST_F(TTracedCli, TracedLeavesTheTessellationsOutputUnchanged)
{
    // In JSON runs it also asks for markers, cells and four output files. The files carry the tag
    // as a prefix, so the plain and traced runs do not overwrite each other. CSV runs write no
    // files.
    const auto run = [&](bool traced, const QString& tag, const QString& format) {
        QStringList arguments = region + scale;
        arguments << "--format" << format;
        if (format == "json")
            arguments << "--markers"
                      << "--cells"
                      << "--labels-out" << dir.filePath(tag + "labels.raw") << "--edges-out"
                      << dir.filePath(tag + "edges.raw") << "--overlay" << dir.filePath(tag + "overlay.png")
                      << "--processed-out" << dir.filePath(tag + "processed.png");
        if (traced)
            arguments << "--traced";
        arguments << frame;
        const TRun r = Analyze(arguments);
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        return r;
    };
    QJsonObject plain = JsonOf(run(false, "plain-", "json"));
    QJsonObject traced = JsonOf(run(true, "traced-", "json"));
    ASSERT_TRUE(plain["analysed"].toBool());
    EXPECT_FALSE(plain.contains("traced"));
    ASSERT_TRUE(traced["traced"].isObject());
    // With the traced block and the timings removed, the rest of both objects must be equal.
    for (QJsonObject* json : {&plain, &traced}) {
        json->remove("traced");
        json->remove("ms"); // times differ from run to run
    }
    EXPECT_EQ(plain, traced);
    for (const char* file : {"labels.raw", "edges.raw", "overlay.png", "processed.png"})
        EXPECT_EQ(FileBytes(dir.filePath(QString("plain-") + file)), FileBytes(dir.filePath(QString("traced-") + file)))
            << file;

    // Each CSV is a header plus one data row. Tracing must add exactly five columns at the end,
    // and every earlier column must match by name and value, except the timing columns whose names
    // start with "ms".
    const QList<QByteArray> plainCsv = run(false, "", "csv").Out.trimmed().split('\n');
    const QList<QByteArray> tracedCsv = run(true, "", "csv").Out.trimmed().split('\n');
    ASSERT_EQ(plainCsv.size(), 2);
    ASSERT_EQ(tracedCsv.size(), 2);
    const QList<QByteArray> plainHeader = plainCsv[0].split(','), tracedHeader = tracedCsv[0].split(',');
    ASSERT_EQ(tracedHeader.size(), plainHeader.size() + 5);
    EXPECT_EQ(tracedHeader.mid(0, plainHeader.size()), plainHeader);
    const QList<QByteArray> plainRow = plainCsv[1].split(','), tracedRow = tracedCsv[1].split(',');
    ASSERT_EQ(plainRow.size(), plainHeader.size());
    ASSERT_EQ(tracedRow.size(), tracedHeader.size());
    for (qsizetype k = 0; k < plainHeader.size(); ++k) {
        if (plainHeader[k].startsWith("ms"))
            continue;
        EXPECT_EQ(plainRow[k], tracedRow[k]) << plainHeader[k].toStdString();
    }
}

// The traced figures in the JSON and the CSV are those of the library for the same picture, region and markers.
TEST_F(TTracedCli, TracedFiguresEqualTheLibrarysInJsonAndCsv)
{
    // The library path on the same picture, region and scale; tracing from the library's own
    // markers gives the expected figures.
    TBFrameBuffer buffer;
    ASSERT_TRUE(buffer.AddFrame(QImage(frame), {}, -3.0, {}, {}, 100, 0));
    const TAnalysisRun ours = SelectRegionAndAnalyse(buffer, 0, 208, 8, 432, 472, 0.0017);
    ASSERT_EQ(ours.Result, TAnalysisResult::Analysed);
    const TTracedCells expected = TraceCells(buffer.GreyImage(0), *ours.Markers, buffer.GetRegion(0), 0.0017);
    ASSERT_EQ(expected.Status, TTracedStatus::Traced);
    const TTracedFigures& f = expected.Figures;

    const TRun json = Analyze(region + scale + QStringList{"--traced", frame});
    ASSERT_EQ(json.ExitCode, 0) << json.Err.toStdString();
    const QJsonObject root = JsonOf(json);
    const QJsonObject t = root["traced"].toObject();
    // Doubles are compared exactly, so the JSON must carry the figures without loss. The default
    // of -1 makes a missing key fail.
    EXPECT_EQ(t["CellCount"].toInt(-1), f.CellCount);
    EXPECT_EQ(t["Density"].toDouble(-1), f.Density);
    EXPECT_EQ(t["AreaCV"].toDouble(-1), f.AreaCV);
    EXPECT_EQ(t["HexagonalPercent"].toDouble(-1), f.HexagonalPercent);
    EXPECT_EQ(t["MeanArea"].toDouble(-1), f.MeanArea);
    EXPECT_GE(root["ms"].toObject()["traced"].toDouble(-1), 0.0);

    const TRun csv = Analyze(region + scale + QStringList{"--traced", "--format", "csv", frame});
    ASSERT_EQ(csv.ExitCode, 0) << csv.Err.toStdString();
    const QList<QByteArray> lines = csv.Out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> header = lines[0].split(','), row = lines[1].split(',');
    // Columns are found by name rather than by position.
    const std::pair<const char*, double> columns[] = {{"tracedCellCount", f.CellCount},
                                                      {"tracedDensity", f.Density},
                                                      {"tracedAreaCV", f.AreaCV},
                                                      {"tracedHexagonalPercent", f.HexagonalPercent},
                                                      {"tracedMeanArea", f.MeanArea}};
    for (const auto& [name, value] : columns) {
        const qsizetype k = header.indexOf(name);
        ASSERT_GE(k, 0) << name;
        EXPECT_EQ(row[k].toDouble(), value) << name;
    }
}

// A picture that was not analysed (a region too small, a flat picture with too few markers) has no traced
// figures: null in the JSON, empty fields in the CSV; the command still succeeds.
TEST_F(TTracedCli, APictureNotAnalysedHasNoTracedFigures)
{
    const QString flat = dir.filePath("flat.png");
    QImage grey(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    grey.fill(120);
    ASSERT_TRUE(grey.save(flat));
    struct Case {
        QStringList region;
        QString picture;
        const char* reason;
    };
    // A 6×6 region should report region_too_small, and a uniform grey-120 picture should report
    // too_few_markers; both runs must still exit with 0.
    const Case cases[] = {{{"--region", "300,300,305,305"}, frame, "region_too_small"},
                          {region, flat, "too_few_markers"}};
    for (const Case& c : cases) {
        const TRun json = Analyze(c.region + scale + QStringList{"--traced", c.picture});
        ASSERT_EQ(json.ExitCode, 0) << json.Err.toStdString();
        const QJsonObject root = JsonOf(json);
        EXPECT_EQ(root["reason"].toString(), c.reason);
        EXPECT_TRUE(root.contains("traced"));
        EXPECT_TRUE(root["traced"].isNull());
        const TRun csv = Analyze(c.region + scale + QStringList{"--traced", "--format", "csv", c.picture});
        ASSERT_EQ(csv.ExitCode, 0) << csv.Err.toStdString();
        // The five empty trailing fields are the five traced columns.
        EXPECT_TRUE(csv.Out.trimmed().endsWith(",,,,,")) << csv.Out.toStdString();
    }
}

// --show traced draws the traced borders of the kept cells in yellow, and nothing else in yellow, inside the
// region; without an analysis the view is the picture as it is. A value --show does not know is refused.
TEST_F(TTracedCli, ShowTracedDrawsTheKeptCellsBorders)
{
    const QString overlay = dir.filePath("traced.png");
    const TRun run = Analyze(region + scale + QStringList{"--show", "traced", "--overlay", overlay, frame});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(JsonOf(run)["traced"].isObject()); // --show traced asks for the traced figures too

    TBFrameBuffer buffer;
    ASSERT_TRUE(buffer.AddFrame(QImage(frame), {}, -3.0, {}, {}, 100, 0));
    const TAnalysisRun ours = SelectRegionAndAnalyse(buffer, 0, 208, 8, 432, 472, 0.0017);
    const TTracedCells traced = TraceCells(buffer.GreyImage(0), *ours.Markers, buffer.GetRegion(0), 0.0017);
    // One kept flag for each marker label, sized to the marker table.
    std::vector<char> kept(kMarkerTableSize, 0);
    for (const TTracedCell& cell : traced.Cells)
        kept[cell.Marker] = cell.Kept;
    const QImage view = QImage(overlay).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(view.size(), QSize(kFrameWidth, kFrameHeight));
    int yellow = 0;
    // Stays one pixel inside the region so that the 3×3 neighbourhood reads stay in the frame. A
    // pixel must be yellow exactly when it is a traced-border pixel with a kept cell's label in
    // its 3×3 neighbourhood.
    for (int y = 9; y < 471; ++y)
        for (int x = 209; x < 431; ++x) {
            const uint8_t* p = view.constScanLine(y) + 3 * x;
            bool border = false;
            if (traced.Labels[y * kFrameWidth + x] == kTracedBorder)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int32_t l = traced.Labels[(y + dy) * kFrameWidth + x + dx];
                        border = border || (l > 0 && kept[l]);
                    }
            const bool isYellow = p[0] == 255 && p[1] == 255 && p[2] == 0;
            EXPECT_EQ(isYellow, border) << x << "," << y;
            yellow += isYellow;
            // Stops at the first mismatch rather than reporting one failure per pixel.
            if (isYellow != border)
                return;
        }
    // Keeps an overlay with no yellow at all from passing.
    EXPECT_GT(yellow, 1000);

    // An unknown value must give exit code 2 and an error that names "traced".
    const TRun refused = Analyze(region + scale + QStringList{"--show", "outlines", frame});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_TRUE(refused.Err.contains("traced")) << refused.Err.toStdString();
}

// polycyte-synth --area-spread draws the varied cells of the library with their sides; without it the cells
// carry no sides, as before; a spread out of range is refused in one line.
TEST(TracedSynthTool, AreaSpreadWritesTheVariedCellsAndTheirSides)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Every call writes to the same two paths, so each run overwrites the previous files. The exit
    // code is read without checking how the process ended.
    const auto synth = [&](const QStringList& extra) {
        QProcess process;
        process.start(POLYCYTE_SYNTH,
                      QStringList{"--out", dir.filePath("f.png"), "--truth", dir.filePath("f.json"), "--seed", "5"} +
                          extra);
        EXPECT_TRUE(process.waitForFinished(60000));
        TRun run;
        run.ExitCode = process.exitCode();
        run.Err = process.readAllStandardError();
        return run;
    };
    // The library call uses seed 5, 0.0014 mm per pixel and spread 0.18. The picture must equal
    // its grey frame row by row, and the truth JSON must list its cells' sides and areas in the
    // same order.
    ASSERT_EQ(synth({"--area-spread", "0.18"}).ExitCode, 0);
    TSynthParams p;
    p.Seed = 5;
    p.MmPerPixel = 0.0014;
    TSynthVariation v;
    v.AreaSpread = 0.18;
    const TSynthTruth truth = GenerateVariedEndothelium(p, v);
    const QImage picture = QImage(dir.filePath("f.png")).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(picture.size(), QSize(kFrameWidth, kFrameHeight));
    for (int y = 0; y < kFrameHeight; ++y)
        ASSERT_TRUE(std::equal(truth.Frame.Grey.begin() + y * kFrameWidth,
                               truth.Frame.Grey.begin() + (y + 1) * kFrameWidth, picture.constScanLine(y)))
            << y;
    const QJsonArray cells = QJsonDocument::fromJson(FileBytes(dir.filePath("f.json"))).object()["cells"].toArray();
    ASSERT_EQ(cells.size(), static_cast<qsizetype>(truth.Cells.size()));
    for (qsizetype k = 0; k < cells.size(); ++k) {
        EXPECT_EQ(cells[k].toObject()["sides"].toInt(-1), truth.Cells[k].Sides) << k;
        EXPECT_EQ(cells[k].toObject()["area"].toInt(-1), truth.Cells[k].Area) << k;
    }

    // Without --area-spread, the cells carry no "sides" key.
    ASSERT_EQ(synth({}).ExitCode, 0);
    const QJsonArray plain = QJsonDocument::fromJson(FileBytes(dir.filePath("f.json"))).object()["cells"].toArray();
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_FALSE(plain[0].toObject().contains("sides"));

    // A spread of 1.5 must give exit code 2 and exactly one line on stderr.
    const TRun refused = synth({"--area-spread", "1.5"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_EQ(refused.Err.count('\n'), 1) << refused.Err.toStdString();
}
