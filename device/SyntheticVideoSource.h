// A camera without hardware: for the main camera a live-looking endothelium from the synthetic generator
// (slow drift, focus breathing, noise), for the auxiliary camera a plain picture of an eye; 30 frames per
// second. It offers no camera adjustments.
#pragma once

#include "FramePacer.h"
#include "VideoSource.h"

#include <cstdint>
#include <vector>

class TSyntheticVideoSource : public TVideoSource {
    Q_OBJECT
public:
    enum class TScene { Endothelium, Eye };
    static constexpr int kFramesPerSecond = 30;
    // Pixels the field of view may drift from its centre in each direction.
    static constexpr int kDriftMargin = 24;

    explicit TSyntheticVideoSource(TScene scene, QObject* parent = nullptr);
    ~TSyntheticVideoSource() override;

    // Always succeeds for a valid size; the endothelium is generated on the capture thread before the first
    // frame, so opening costs nothing. The device index is not used.
    bool Open(int deviceIndex, const QSize& size) override;
    // Composes frame number n (from 0) of the endothelium scene into an RGB888 image of the open size; the
    // same n always gives the same picture. Public for the benchmark and the tests.
    QImage ComposeEndothelium(std::uint64_t n);

protected:
    TNext NextFrame(QImage& frame, QString& error) override;
    bool BeginCapture() override;

private:
    void PrepareEndothelium();
    QImage DrawEye() const;

    TScene FScene;
    int FMosaicWidth = 0;
    std::vector<std::vector<std::uint8_t>> FFocusLevels; // one mosaic per blur, sharp first
    std::vector<int> FColumnGain;                         // illuminated band, 1/256 units
    std::vector<int> FColumnOffset;                       // background outside the band, 1/256 grey units
    std::vector<std::int8_t> FNoise;
    QImage FEye;
    std::uint64_t FCount = 0;
    TFramePacer FPacer{kFramesPerSecond};
};
