// The synthetic source. The endothelium is generated once at a few focus levels over a field larger than the
// frame; each frame then only cuts a drifting window, blends two focus levels, lights the band and adds noise
// from a table, which keeps a frame to about a millisecond.
#include "SyntheticVideoSource.h"

#include "SynthEndothelium.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The blur of each focus level, sharpest first; the breathing focus blends neighbouring entries,
// so the list needs at least two.
constexpr double kBlurLevels[] = {0.8, 1.7, 2.8};
// A power of two lets the noise index wrap with a mask instead of a division.
constexpr int kNoiseTableSize = 1 << 16;
// Because the two drift periods differ, the window's path repeats only after 391 seconds (23 ×
// 17).
constexpr double kDriftPeriodX = 23.0; // seconds
constexpr double kDriftPeriodY = 17.0;
constexpr double kBreathPeriod = 5.0;

} // namespace

TSyntheticVideoSource::TSyntheticVideoSource(TScene scene, QObject* parent) : TVideoSource(parent), FScene(scene) {}

TSyntheticVideoSource::~TSyntheticVideoSource() { Stop(); }

bool TSyntheticVideoSource::Open(int, const QSize& size)
{
    Stop();
    if (!size.isValid() || size.isEmpty()) {
        SetError(tr("Tamanho de imagem inválido para a câmera sintética."));
        return false;
    }
    // The mosaics and the eye belong to the old size; emptying them makes the next frame build new
    // ones, since PrepareEndothelium builds only when FFocusLevels is empty.
    if (size != FrameSize()) {
        FFocusLevels.clear();
        FEye = QImage();
    }
    SetFrameSize(size);
    return true;
}

bool TSyntheticVideoSource::BeginCapture()
{
    FPacer.Restart();
    return true;
}

void TSyntheticVideoSource::PrepareEndothelium()
{
    if (!FFocusLevels.empty())
        return;
    const int width = FrameSize().width();
    TSynthParams params;
    // The mosaic is wider and taller by the margin on each side, so the window can shift 24 pixels
    // either way without leaving it; a 640 × 480 frame gives a 688 × 528 mosaic.
    params.Width = width + 2 * kDriftMargin;
    params.Height = FrameSize().height() + 2 * kDriftMargin;
    // Lighting and noise are applied per frame: the band stays put while the cells drift under it.
    params.Noise = 0.0;
    params.Illumination = 0.0;
    params.FieldWidth = 0.0;
    params.Seed = 7;
    for (double blur : kBlurLevels) {
        params.Blur = blur;
        FFocusLevels.push_back(GenerateEndothelium(params).Grey);
    }
    FMosaicWidth = params.Width;

    // The same band the generator draws: soft-edged, darkening from left to right.
    const TSynthParams look;
    const double centre = (width - 1) / 2.0;
    // The band's half-width is scaled from the generator's default width to this frame's width.
    const double bandHalf = look.FieldWidth * width / look.Width / 2.0;
    constexpr double kSoftEdge = 16.0;
    FColumnGain.resize(width);
    FColumnOffset.resize(width);
    for (int x = 0; x < width; ++x) {
        // t falls from 1 at the band edge to 0 at 16 pixels outside it, and the smoothstep below
        // softens that ramp.
        const double t = std::clamp((bandHalf - std::abs(x - centre)) / kSoftEdge + 1.0, 0.0, 1.0);
        const double field = t * t * (3.0 - 2.0 * t);
        const double gain = 1.0 - look.Illumination * x / std::max(width - 1, 1);
        // Gain and offset are stored in 1/256 units, so each pixel is computed in integers as
        // (grey × gain + offset) >> 8.
        FColumnGain[x] = static_cast<int>(std::lround(256.0 * gain * field));
        FColumnOffset[x] = static_cast<int>(std::lround(256.0 * look.BackgroundLevel * (1.0 - field)));
    }
    // Fixed seeds (7 for the cells, 11 for the noise) give the same pictures on every run, so
    // frame n is reproducible.
    std::mt19937 random(11);
    std::normal_distribution<double> normal(0.0, look.Noise);
    FNoise.resize(kNoiseTableSize);
    for (std::int8_t& value : FNoise)
        value = static_cast<std::int8_t>(std::clamp(std::lround(normal(random)), -127L, 127L));
}

QImage TSyntheticVideoSource::ComposeEndothelium(std::uint64_t n)
{
    PrepareEndothelium();
    const int width = FrameSize().width();
    const int height = FrameSize().height();
    const double seconds = static_cast<double>(n) / kFramesPerSecond;
    // With a 24-pixel margin, left swings 24 ± 22, from 2 to 46, always inside the 48 spare
    // columns.
    const int left = kDriftMargin + static_cast<int>(std::lround(0.9 * kDriftMargin * std::sin(2 * kPi * seconds / kDriftPeriodX)));
    const int top = kDriftMargin + static_cast<int>(std::lround(0.9 * kDriftMargin * std::sin(2 * kPi * seconds / kDriftPeriodY + 1.0)));
    // The focus runs from 0 to 2 and back every 5 seconds.
    const double focus = (0.5 - 0.5 * std::cos(2 * kPi * seconds / kBreathPeriod)) * (FFocusLevels.size() - 1);
    // The cap keeps level + 1 a valid index when focus reaches 2: level 1 with weight 256 shows
    // only the softest mosaic.
    const std::size_t level = std::min(static_cast<std::size_t>(focus), FFocusLevels.size() - 2);
    // For example, focus 1.25 gives level 1 and weight 64, a quarter of the softer level blended
    // in.
    const int weight = static_cast<int>(std::lround((focus - level) * 256.0));
    const std::uint8_t* sharp = FFocusLevels[level].data();
    const std::uint8_t* soft = FFocusLevels[level + 1].data();
    // A multiplicative hash of n chooses where in the table the noise starts, so consecutive
    // frames use different stretches while the same n always uses the same one.
    std::size_t noise = static_cast<std::size_t>((n * 2654435761ULL) % kNoiseTableSize);

    QImage frame(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // The row's start in the mosaic: shifted down by top and right by left.
        const std::size_t row = static_cast<std::size_t>(y + top) * FMosaicWidth + left;
        uchar* out = frame.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int grey = (sharp[row + x] * (256 - weight) + soft[row + x] * weight) >> 8;
            int value = ((grey * FColumnGain[x] + FColumnOffset[x]) >> 8) + FNoise[noise];
            noise = (noise + 1) & (kNoiseTableSize - 1);
            value = std::clamp(value, 0, 255);
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = static_cast<uchar>(value);
        }
    }
    return frame;
}

QImage TSyntheticVideoSource::DrawEye() const
{
    const QSize size = FrameSize();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(170, 120, 100));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const double unit = std::min(size.width(), size.height()) / 240.0;
    painter.setBrush(QColor(235, 230, 225));
    painter.drawEllipse(centre, 140 * unit, 75 * unit);
    QRadialGradient iris(centre, 55 * unit);
    iris.setColorAt(0.0, QColor(90, 60, 30));
    iris.setColorAt(0.7, QColor(120, 85, 45));
    iris.setColorAt(1.0, QColor(50, 35, 20));
    painter.setBrush(iris);
    painter.drawEllipse(centre, 55 * unit, 55 * unit);
    painter.setBrush(QColor(10, 10, 10));
    painter.drawEllipse(centre, 22 * unit, 22 * unit);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(centre + QPointF(-8 * unit, -9 * unit), 4 * unit, 4 * unit);
    painter.end();
    return picture.convertToFormat(QImage::Format_RGB888);
}

TVideoSource::TNext TSyntheticVideoSource::NextFrame(QImage& frame, QString&)
{
    // The mosaics or the eye are built on the first call, on the capture thread, not in Open.
    if (FScene == TScene::Endothelium)
        PrepareEndothelium();
    else if (FEye.isNull())
        FEye = DrawEye();
    if (!SleepUntil(FPacer.Due()))
        return TNext::Nothing;
    FPacer.Advance();
    // The eye scene hands out the same stored picture each time; FCount advances only when a frame
    // is delivered.
    frame = FScene == TScene::Endothelium ? ComposeEndothelium(FCount) : FEye;
    ++FCount;
    return TNext::Frame;
}
