// The tessellation: identical to the plain transcription, the rules that decide areas and removals, the
// outline and vertex rules, and the manual edits.
#include "Reference.h"
#include "TestFrames.h"
#include "UBCellFinder.h"
#include "VoronoiDistMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int W = kFrameWidth;

// Markers on a rectangular lattice, in row order.
TMarkerTable Lattice(int firstRow, int lastRow, int rowStep, int firstCol, int lastCol, int colStep)
{
    std::vector<std::pair<int, int>> m;
    for (int r = firstRow; r <= lastRow; r += rowStep)
        for (int c = firstCol; c <= lastCol; c += colStep)
            m.push_back({r, c});
    return TableOf(m);
}

TMarkerTable DetectedMarkers(double density, uint64_t seed)
{
    TSynthParams params;
    const TSynthFrame f = SynthFrame(density, seed, params);
    const TRect r = FieldRect(params);
    TCMFinder finder(f.Grey);
    finder.FindMarkers(kDefaultSmoothPasses, kSensitivityNormal, r.Left, r.Top, r.Right, r.Bottom);
    return finder.Markers();
}

void ExpectSameAsReference(const TDistMatrix& m, const char* name)
{
    const auto expected = ref::Build(m.Markers());
    EXPECT_TRUE(std::ranges::equal(m.CellLabels(), expected->Labels)) << name;
    EXPECT_TRUE(std::ranges::equal(m.EdgeMap(), expected->Edge)) << name;
    EXPECT_TRUE(m.Cells() == expected->Cells) << name;
    EXPECT_EQ(m.VertexCount(), static_cast<int>(expected->Vertices.size())) << name;
    EXPECT_TRUE(std::ranges::equal(m.Vertices(), expected->Vertices)) << name;
}

// The label of a pixel after the growth alone, before any cell is removed.
std::unique_ptr<TDistMatrix> Grown(const TMarkerTable& markers)
{
    auto m = std::make_unique<TDistMatrix>(markers);
    m->ClearPlanes();
    m->GrowCells();
    return m;
}

} // namespace

TEST(TDistMatrix, BuildMatchesThePlainTranscription)
{
    for (double density : {1500.0, 2500.0, 3400.0}) {
        auto m = std::make_unique<TDistMatrix>(DetectedMarkers(density, 21));
        m->Build();
        ExpectSameAsReference(*m, "detected");
        EXPECT_GT(m->VertexCount(), 0);
    }
}

TEST(TDistMatrix, BuildMatchesThePlainTranscriptionOnAwkwardMarkerSets)
{
    std::mt19937 gen(17);
    std::uniform_int_distribution<int> row(0, 479), col(0, 639);
    for (int count : {1, 2, 40, 3000, 15000}) {
        std::vector<std::pair<int, int>> pts;
        for (int i = 0; i < count; ++i)
            pts.push_back({row(gen), col(gen)});
        // Duplicates and markers in the outer ring of the image.
        if (count > 2) {
            pts[1] = pts[0];
            pts[2] = {0, 5};
        }
        std::sort(pts.begin(), pts.end(), [](auto a, auto b) { return a.first < b.first; });
        auto m = std::make_unique<TDistMatrix>(TableOf(pts));
        m->Build();
        ExpectSameAsReference(*m, "random");
    }
}

TEST(TDistMatrix, EquidistantPixelKeepsTheLabelThatArrivedFirst)
{
    // Same pass: the entry earlier in the list (marker 1) wins the middle pixel.
    EXPECT_EQ(Grown(TableOf({{100, 100}, {100, 104}}))->LabelAt(100, 102), 1);
    // (100,105) lies 5 from both markers, but marker 2 reaches it two passes before marker 1.
    EXPECT_EQ(Grown(TableOf({{97, 101}, {100, 110}}))->LabelAt(100, 105), 2);
}

TEST(TDistMatrix, CellsOfMoreThanTheLimitAreRemoved)
{
    auto m = std::make_unique<TDistMatrix>(Lattice(20, 460, 30, 20, 620, 25));
    m->ClearPlanes();
    m->GrowCells();
    m->ClearLabelBorder();
    m->TallyCells();
    const int k = 1 + 7 * 25 + 12; // a cell in the middle of the lattice
    const int area = m->Cells()[k].Area;
    ASSERT_EQ(area, 750);
    const int row = m->Markers()[k].Row, col = m->Markers()[k].Col;
    m->RemoveLargeCells(area);
    EXPECT_EQ(m->LabelAt(row, col), k);
    m->RemoveLargeCells(area - 1);
    EXPECT_EQ(m->LabelAt(row, col), 0);
}

TEST(TDistMatrix, BuildKeepsCellsOf800PixelsAndDropsCellsOf801)
{
    struct Case {
        int rowStep, colStep, area;
        bool kept;
    };
    const Case cases[] = {{32, 25, 800, true}, {89, 9, 801, false}};
    for (const Case& c : cases) {
        auto m = std::make_unique<TDistMatrix>(Lattice(20, 460, c.rowStep, 20, 620, c.colStep));
        m->ClearPlanes();
        m->GrowCells();
        m->ClearLabelBorder();
        m->TallyCells();
        const int perRow = (620 - 20) / c.colStep + 1;
        const int k = perRow * 2 + perRow / 2; // third lattice row, middle
        ASSERT_EQ(m->Cells()[k].Area, c.area);
        m->Build();
        EXPECT_EQ(m->Cells()[k].Area, c.kept ? c.area : 0) << c.area;
    }
}

TEST(TDistMatrix, CellsReachingTheBorderBandAreRemoved)
{
    // Lattice rows 30..450: the last row's cells reach row 478 (528 pixels, not too large) and are removed
    // although their markers lie 27 rows inside; the row above survives.
    auto m = std::make_unique<TDistMatrix>(Lattice(30, 450, 30, 20, 620, 12));
    m->Build();
    EXPECT_EQ(m->LabelAt(450, 320), 0);
    EXPECT_NE(m->LabelAt(420, 320), 0);
    for (int k = 1; k <= m->MarkerCount(); ++k) {
        const TCellMarker& mk = m->Markers()[k];
        const TCellEntry& cell = m->Cells()[k];
        const bool edge = mk.Row == 30 || mk.Row == 450 || mk.Col == 20 || mk.Col == 620;
        EXPECT_EQ(cell.Area == 0, edge) << mk.Row << "," << mk.Col;
        if (cell.Area == 0) {
            EXPECT_EQ(cell, TCellEntry{});
        }
    }
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < W; ++x)
            if (y <= 2 || y >= 477 || x <= 2 || x >= 637) {
                ASSERT_EQ(m->LabelAt(y, x), 0) << y << "," << x;
            }
    ExpectSameAsReference(*m, "lattice");
}

TEST(ClassifyBlock, OutlinesAndVerticesOfTwoByTwoBlocks)
{
    struct Case {
        int a, e, b, d;
        int kind;
        std::array<int32_t, 3> labels;
    };
    const Case cases[] = {
        {4, 4, 4, 4, 0, {}},
        {1, 1, 2, 2, kEdgeOutline, {}}, // two labels, horizontal split
        {1, 2, 1, 2, kEdgeOutline, {}}, // two labels, vertical split
        {1, 1, 1, 0, kEdgeOutline, {}}, // a cell meeting the background
        {1, 2, 2, 1, kEdgeOutline, {}}, // diagonal pairs: still two labels
        {1, 2, 3, 3, kEdgeVertex, {1, 2, 3}},
        {1, 1, 2, 3, kEdgeVertex, {1, 3, 2}}, // (a, e, b) and (a, e, d) repeat a label: (a, d, b)
        {1, 2, 1, 3, kEdgeVertex, {1, 2, 3}}, // (a, e, d)
        {0, 5, 6, 6, kEdgeVertex, {0, 5, 6}}, // label 0 takes part
        {1, 2, 3, 4, kEdgeVertex, {1, 2, 3}}, // four labels: only the first three
    };
    for (const Case& c : cases) {
        std::array<int32_t, 3> labels{};
        EXPECT_EQ(ClassifyBlock(c.a, c.e, c.b, c.d, labels), c.kind) << c.a << c.e << c.b << c.d;
        if (c.kind == kEdgeVertex) {
            EXPECT_EQ(labels, c.labels) << c.a << c.e << c.b << c.d;
        }
    }
}

TEST(TDistMatrix, SidesCountVerticesIncludingThoseOnTheBackground)
{
    auto m = std::make_unique<TDistMatrix>(DetectedMarkers(2500, 22));
    m->Build();
    long total = 0;
    for (int k = 1; k <= m->MarkerCount(); ++k) {
        total += m->SidesOf(k);
        if (m->Cells()[k].Area > 0) {
            EXPECT_GE(m->SidesOf(k), 3) << k;
        }
    }
    const int n = m->MarkerCount();
    EXPECT_EQ(total + (m->SidesOf(0) - n), 3L * m->VertexCount());
    EXPECT_GT(m->SidesOf(0), n);
    EXPECT_THROW(m->SidesOf(15001), std::out_of_range);
}

TEST(TDistMatrix, AddMarkerRenumbersTheCellsBelowAndRestoreUndoesEdits)
{
    const TMarkerTable detected = DetectedMarkers(2500, 23);
    auto m = std::make_unique<TDistMatrix>(detected);
    m->Build();
    const auto first = ref::Build(detected);
    const int n = m->MarkerCount();

    // At a position that already holds a marker: nothing.
    const TCellMarker existing = m->Markers()[n / 2];
    m->AddMarker(existing.Row, existing.Col);
    EXPECT_TRUE(m->Markers() == detected);

    // Elsewhere: on a row no marker uses, inside a surviving cell.
    int row = 0, col = 0;
    for (int k = 2; k <= n && row == 0; ++k)
        if (m->Markers()[k].Row > m->Markers()[k - 1].Row + 1 && m->Cells()[k - 1].Area > 0) {
            row = m->Markers()[k - 1].Row + 1;
            col = m->Markers()[k - 1].Col + 3;
        }
    ASSERT_NE(row, 0);
    const int above = static_cast<int>(std::count_if(detected.begin() + 1, detected.begin() + 1 + n,
                                                     [&](const TCellMarker& c) { return c.Row < row; }));
    m->AddMarker(row, col);
    m->Build();
    ASSERT_EQ(m->MarkerCount(), n + 1);
    EXPECT_EQ(m->Markers()[0], (TCellMarker{n + 1, n + 1, n + 1, 0}));
    const TCellMarker& added = m->Markers()[above + 1];
    EXPECT_EQ(added.Row, row);
    EXPECT_EQ(added.Col, col);
    EXPECT_EQ(added.Manual, 1);
    EXPECT_EQ(m->LabelAt(row, col), above + 1);
    // The marker that followed the new one now carries the next number.
    const TCellMarker& next = m->Markers()[above + 2];
    EXPECT_EQ(next, detected[above + 1]);
    ExpectSameAsReference(*m, "after add");

    // Delete a surviving cell: its marker leaves the count and the rebuild matches the reference.
    int k = m->MarkerCount() / 2;
    while (m->Cells()[k].Area == 0)
        ++k;
    const TCellMarker gone = m->Markers()[k];
    m->DeleteCellAt(gone.Row, gone.Col);
    m->Build();
    EXPECT_EQ(m->MarkerCount(), n);
    EXPECT_EQ(m->Markers()[n + 1].Row, 1000);
    EXPECT_EQ(m->Markers()[n + 1].Col, 1000);
    for (int i = 1; i <= n; ++i)
        EXPECT_FALSE(m->Markers()[i].Row == gone.Row && m->Markers()[i].Col == gone.Col);
    ExpectSameAsReference(*m, "after delete");

    m->RestoreMarkers();
    m->Build();
    EXPECT_TRUE(m->Markers() == detected);
    EXPECT_TRUE(std::ranges::equal(m->CellLabels(), first->Labels));
    EXPECT_TRUE(std::ranges::equal(m->EdgeMap(), first->Edge));
    EXPECT_TRUE(m->Cells() == first->Cells);
    EXPECT_TRUE(m->OriginalMarkers() == detected);
}

TEST(TDistMatrix, DeleteAtBackgroundDoesNothingAndTheLastCellDeletesLikeAnyOther)
{
    auto m = std::make_unique<TDistMatrix>(DetectedMarkers(2500, 24));
    m->Build();
    const TMarkerTable before = m->Markers();
    m->DeleteCellAt(0, 0);
    m->DeleteCellAt(1, 300);
    EXPECT_TRUE(m->Markers() == before);

    // The cell with the highest number always reaches the bottom border and is removed by Build, so delete
    // it on the grown labels, where it still exists.
    auto g = Grown(TableOf({{100, 100}, {100, 300}, {200, 200}, {300, 100}}));
    ASSERT_EQ(g->LabelAt(300, 100), 4);
    g->DeleteCellAt(300, 100);
    EXPECT_EQ(g->MarkerCount(), 3);
    EXPECT_EQ(g->Markers()[4].Row, 1000);
    EXPECT_EQ(g->Markers()[3].Row, 200);
}

TEST(TDistMatrix, RejectsBadInput)
{
    TMarkerTable t = TableOf({{100, 100}});
    t[0].Row = -1;
    EXPECT_THROW(TDistMatrix{t}, std::invalid_argument);
    t[0].Row = 15001;
    EXPECT_THROW(TDistMatrix{t}, std::invalid_argument);
    EXPECT_THROW(TDistMatrix{TableOf({{480, 5}})}, std::invalid_argument);
    EXPECT_THROW(TDistMatrix{TableOf({{5, -1}})}, std::invalid_argument);

    auto m = std::make_unique<TDistMatrix>(TableOf({{100, 100}}));
    EXPECT_THROW(m->LabelAt(480, 0), std::out_of_range);
    EXPECT_THROW(m->AddMarker(0, 640), std::out_of_range);
    EXPECT_THROW(m->DeleteCellAt(-1, 0), std::out_of_range);
    std::vector<int32_t> small(10);
    EXPECT_THROW(m->CopyEdgeMap(small), std::invalid_argument);

    std::vector<std::pair<int, int>> full;
    for (int i = 0; i < kMarkerCapacity; ++i)
        full.push_back({i / 600, i % 600});
    auto f = std::make_unique<TDistMatrix>(TableOf(full));
    EXPECT_NO_THROW(f->AddMarker(0, 0)); // already there: nothing
    EXPECT_THROW(f->AddMarker(470, 630), std::length_error);
}
