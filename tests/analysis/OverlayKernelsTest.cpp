// The overlay's pixel rules as small tables: enhancement formula and region, HSV tint, integer blend, centres,
// border and pachymetry lines, and regions that reach past the picture.
#include "OverlayKernels.h"
#include "TestFrames.h"
#include "VoronoiDistMatrix.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// A 640x480 picture of one grey level.
std::vector<uint8_t> GreyPicture(uint8_t level) { return std::vector<uint8_t>(kRgbFrameBytes, level); }

TRgbColour At(const std::vector<uint8_t>& rgb, int x, int y)
{
    const std::size_t k = (static_cast<std::size_t>(y) * kFrameWidth + x) * 3;
    return {rgb[k], rgb[k + 1], rgb[k + 2]};
}

void Set(std::vector<uint8_t>& rgb, int x, int y, TRgbColour c)
{
    const std::size_t k = (static_cast<std::size_t>(y) * kFrameWidth + x) * 3;
    rgb[k] = c.R;
    rgb[k + 1] = c.G;
    rgb[k + 2] = c.B;
}

TRgbColour Grey(uint8_t v) { return {v, v, v}; }

} // namespace

void PrintTo(const TRgbColour& c, std::ostream* os) { *os << "(" << +c.R << ", " << +c.G << ", " << +c.B << ")"; }

// Stretch, contrast and black offset of one pixel, rounding half to even; the offset never wraps to dark.
TEST(OverlayKernels, EnhancedGreyFormula)
{
    const TEnhanceSettings factory;
    TEnhanceSettings flat = factory; // perc 0: the contrast step leaves the stretched grey as it is
    flat.Perc = 0.0;
    TEnhanceSettings raised = factory;
    raised.MinBlack = 50;
    TEnhanceSettings lowered = factory;
    lowered.MinBlack = -200;
    struct Case {
        int g;
        double lo, hi;
        const TEnhanceSettings* settings;
        int expected;
    };
    const Case cases[] = {
        {100, 50, 150, &factory, 128}, // range 100: 127.5 rounds to 128, contrast keeps 128
        {60, 50, 150, &factory, 0},    // 25.5 -> 26, contrast -24.4 -> limited to 0
        {140, 50, 150, &factory, 255}, // 229.5 -> 230, contrast 280.4 -> limited to 255
        {110, 100, 120, &factory, 40}, // range 20 (1 < 20 <= 40): a' 50, b' 187.5, 68.75 -> 69, contrast 39.8
        {100, 100, 101, &factory, 86}, // range 1: grey kept, contrast 86.2
        {1, 0, 102, &flat, 2},         // 2.5 rounds to the even 2
        {100, 50, 150, &raised, 178},  // 128 + 50
        {140, 50, 150, &raised, 255},  // 255 + 50 stays 255
        {100, 50, 150, &lowered, 0},   // 128 - 200 stays 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnhancedGrey(c.g, c.lo, c.hi, *c.settings), c.expected) << c.g << " in " << c.lo << ".." << c.hi;
}

// A 3x3 region over a frame of grey 100: column stretch, contrast, then the 3x3 smoothing that reads the
// unchanged frame around the region. Expected greys worked out from the procedure by hand.
TEST(OverlayKernels, EnhanceRegionOnATinyRegion)
{
    const std::array<std::array<uint8_t, 3>, 3> columns = {{{10, 60, 110}, {20, 20, 20}, {0, 100, 200}}};
    const TRegion region{100, 50, 102, 52};
    struct Case {
        const char* name;
        TEnhanceSettings settings;
        std::array<std::array<int, 3>, 3> expected; // rows 50..52, columns 100..102
    };
    const Case cases[] = {
        {"FIRlen 1, no contrast", {1, 0, 0.0, 255.0, 40.0, 0.0}, {{{63, 48, 63}, {93, 73, 93}, {127, 112, 127}}}},
        // The triangular average over three columns pulls in the initial extremes of the columns to the left.
        {"FIRlen 3", {3, 0, 0.0, 255.0, 40.0, 0.0}, {{{57, 50, 72}, {60, 65, 111}, {82, 94, 136}}}},
        {"contrast 0.2", {1, 0, 0.0, 255.0, 40.0, 0.2}, {{{59, 41, 59}, {88, 63, 88}, {123, 104, 123}}}},
        {"minBlack 100", {1, 100, 0.0, 255.0, 40.0, 0.0}, {{{119, 123, 119}, {156, 161, 156}, {158, 162, 158}}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rgb = GreyPicture(100);
        for (int dx = 0; dx < 3; ++dx)
            for (int dy = 0; dy < 3; ++dy)
                Set(rgb, 100 + dx, 50 + dy, Grey(columns[dx][dy]));
        TEnhanceWork work;
        EnhanceRegion(rgb, region, c.settings, work);
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                EXPECT_EQ(At(rgb, 100 + dx, 50 + dy), Grey(c.expected[dy][dx])) << c.name << " x+" << dx << " y+" << dy;
        EXPECT_EQ(At(rgb, 99, 51), Grey(100)) << c.name;
        EXPECT_EQ(At(rgb, 103, 53), Grey(100)) << c.name;
    }
}

// A selection may reach one past the last column and row, and the smoothing may reach the picture's edge.
TEST(OverlayKernels, RegionsReachingTheEdgeStayOnThePicture)
{
    std::vector<uint8_t> rgb = GreyPicture(90);
    TEnhanceWork work;
    EnhanceRegion(rgb, {600, 0, 640, 480}, TEnhanceSettings{}, work);
    std::vector<int32_t> edges(kFramePixels, kEdgeOutline);
    DrawEdges(rgb, {600, 0, 640, 480}, edges, kLime, kRed, 100);
    EXPECT_EQ(At(rgb, 639, 479), kLime);
    DrawCentres(rgb, {600, 0, 640, 480}, TableOf({{479, 639}}));
    EXPECT_EQ(At(rgb, 600, 479), kWhite);  // the left column of the border
    EXPECT_EQ(At(rgb, 639, 0), kWhite);    // the top row
    EXPECT_EQ(At(rgb, 639, 479), kYellow); // a centre: the border's column 640 and row 480 are off the picture
    EXPECT_THROW(DrawPachLines(std::span<uint8_t>(rgb).first(100), 1, 2), std::invalid_argument);
}

// Outline (55) and vertex (255) pixels strictly inside the region take position x C / 100 + (100 - position) x
// P / 100 with integer division; the region's edge and other codes are left alone.
TEST(OverlayKernels, EdgesBlendWithTheIntegerRule)
{
    const TRegion region{10, 10, 20, 20};
    std::vector<int32_t> edges(kFramePixels, 0);
    edges[15 * kFrameWidth + 15] = kEdgeOutline;
    edges[15 * kFrameWidth + 16] = kEdgeVertex;
    edges[15 * kFrameWidth + 10] = kEdgeOutline; // on the region's left edge
    edges[15 * kFrameWidth + 17] = 7;            // not an edge code
    struct Case {
        int transparency;
        TRgbColour outline, vertex;
    };
    const TRgbColour outline = kDarkGrey, vertex = kRed;
    const Case cases[] = {
        {0, Grey(100), Grey(100)},         // invisible
        {100, kDarkGrey, kRed},            // full colour
        {30, {89, 89, 89}, {146, 70, 70}}, // 19 + 70; 76 + 70 and 0 + 70
        {-5, Grey(100), Grey(100)},        // limited to the bar's range
        {250, kDarkGrey, kRed},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rgb = GreyPicture(100);
        DrawEdges(rgb, region, edges, outline, vertex, c.transparency);
        EXPECT_EQ(At(rgb, 15, 15), c.outline) << c.transparency;
        EXPECT_EQ(At(rgb, 16, 15), c.vertex) << c.transparency;
        EXPECT_EQ(At(rgb, 10, 15), Grey(100)) << c.transparency;
        EXPECT_EQ(At(rgb, 17, 15), Grey(100)) << c.transparency;
    }
    // Truncating each term loses a level even when colour and pixel agree.
    EXPECT_EQ(BlendChannel(255, 255, 30), 254);
}

// A wider outline paints a width x width square around each outline or vertex pixel, a vertex over an outline,
// each pixel blended once and none outside the region's inside.
TEST(OverlayKernels, FitAndFinishWideOutlinesStayInsideTheRegion)
{
    const TRegion region{10, 10, 20, 20};
    std::vector<int32_t> edges(kFramePixels, 0);
    edges[15 * kFrameWidth + 14] = kEdgeOutline;
    edges[15 * kFrameWidth + 15] = kEdgeVertex;
    edges[12 * kFrameWidth + 11] = kEdgeOutline; // next to the region's top-left corner
    std::vector<uint8_t> rgb = GreyPicture(100);
    DrawEdges(rgb, region, edges, kDarkGrey, kRed, 30, 3);
    const TRgbColour outline{89, 89, 89}, vertex{146, 70, 70}; // blended once at 30, as with width 1
    EXPECT_EQ(At(rgb, 13, 15), outline);
    EXPECT_EQ(At(rgb, 13, 14), outline);
    EXPECT_EQ(At(rgb, 14, 15), vertex) << "the vertex's square covers the outline pixel";
    EXPECT_EQ(At(rgb, 16, 16), vertex);
    EXPECT_EQ(At(rgb, 17, 15), Grey(100));
    EXPECT_EQ(At(rgb, 11, 11), outline);
    EXPECT_EQ(At(rgb, 10, 11), Grey(100)) << "the region's edge stays as it is";
    EXPECT_EQ(At(rgb, 11, 10), Grey(100));

    // Width 1 is the drawing as it always was.
    std::vector<uint8_t> one = GreyPicture(100), plain = GreyPicture(100);
    DrawEdges(one, region, edges, kDarkGrey, kRed, 30, 1);
    DrawEdges(plain, region, edges, kDarkGrey, kRed, 30);
    EXPECT_EQ(one, plain);
}

// Hue of the class colour, saturation from the bar, value from the pixel; channels rounded.
TEST(OverlayKernels, HsvTint)
{
    struct Case {
        TRgbColour classColour;
        double saturation;
        int value;
        TRgbColour expected;
    };
    const Case cases[] = {
        {kSides6Colour, 1.0, 255, {0, 255, 101}},  {kSides4Colour, 1.0, 192, {192, 4, 0}},
        {kSides5Colour, 0.3, 100, {100, 83, 70}},  {kSidesOtherColour, 1.0, 144, {0, 50, 144}},
        {kSides7Colour, 0.6, 200, {80, 154, 200}}, {kSides6Colour, 0.0, 77, {77, 77, 77}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HsvColour(HueOf(c.classColour), c.saturation, c.value), c.expected)
            << +c.classColour.R << "," << +c.classColour.G << "," << +c.classColour.B;
    EXPECT_EQ(HueOf(Grey(40)), 0.0);
}

// Over a real tessellation: the tint follows each pixel's cell class (background takes "other"), and at
// transparency 0 every colour is grey of the pixel's own value.
TEST(OverlayKernels, TintCellsFollowsTheSideClass)
{
    std::vector<std::pair<int, int>> lattice;
    for (int r = 10, row = 0; r < 470; r += 14, ++row)
        for (int c = 10 + (row % 2) * 8; c < 630; c += 16)
            lattice.push_back({r, c});
    TDistMatrix matrix(TableOf(lattice));
    matrix.Build();
    int six = 0;
    for (int k = 1; k <= matrix.MarkerCount() && six == 0; ++k)
        if (matrix.Cells()[k].Sides == 6 && matrix.Cells()[k].Row > 100)
            six = k;
    ASSERT_NE(six, 0);
    const TCellEntry& cell = matrix.Cells()[six];
    const TRegion region{0, 0, 639, 479};

    std::vector<uint8_t> rgb = GreyPicture(255);
    Set(rgb, 0, 0, Grey(144)); // background (label 0)
    TintCells(rgb, region, matrix, 100);
    EXPECT_EQ(At(rgb, cell.Col, cell.Row), (TRgbColour{0, 255, 101}));
    EXPECT_EQ(At(rgb, 0, 0), (TRgbColour{0, 50, 144}));

    rgb = GreyPicture(255);
    Set(rgb, cell.Col, cell.Row, {30, 200, 90});
    TintCells(rgb, region, matrix, 0);
    EXPECT_EQ(At(rgb, cell.Col, cell.Row), Grey(200));
    EXPECT_EQ(At(rgb, 0, 0), Grey(255));
}

// Centres strictly inside only (lime by hand, yellow detected), then the white border; pachymetry lines.
TEST(OverlayKernels, CentresBorderAndPachLines)
{
    const TRegion region{10, 10, 30, 30};
    TMarkerTable markers = TableOf({{9, 20}, {10, 21}, {11, 22}, {20, 20}, {25, 15}, {20, 31}});
    for (int k = 1; k <= 6; ++k)
        markers[k].Manual = 0;
    markers[5].Manual = 1;
    std::vector<uint8_t> rgb = GreyPicture(100);
    DrawCentres(rgb, region, markers);
    struct Case {
        int x, y;
        TRgbColour expected;
    };
    const Case cases[] = {
        {20, 9, Grey(100)}, // above the region: not a centre
        {21, 10, kWhite},   // on the top edge: the border, not a centre
        {22, 11, kYellow},  {20, 20, kYellow}, {15, 25, kLime},  {31, 20, Grey(100)}, // right of the region
        {10, 30, kWhite},   {30, 10, kWhite},  {30, 30, kWhite}, {20, 29, Grey(100)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(rgb, c.x, c.y), c.expected) << c.x << "," << c.y;

    rgb = GreyPicture(100);
    DrawPachLines(rgb, 5, 7);
    EXPECT_EQ(At(rgb, 5, 0), kRed);
    EXPECT_EQ(At(rgb, 5, 479), kRed);
    EXPECT_EQ(At(rgb, 7, 240), kYellow);
    DrawPachLines(rgb, 0, 0); // review mode: both at column 0, the second wins
    EXPECT_EQ(At(rgb, 0, 100), kYellow);
    const std::vector<uint8_t> before = rgb;
    DrawPachLines(rgb, -1, 640);
    EXPECT_EQ(rgb, before);
}
