// The camera adjustment panel of the "Captura" page as values: how its sliders are prepared from what the
// camera offers and the stored settings, and which adjustments "OK" stores.
#pragma once

#include <QString>
#include <optional>

// What the camera offers for one adjustment.
struct TQualityOffer {
    bool Available = false;
    int Min = 0;
    int Max = 0;
    int Step = 1;
};

// One slider as the panel shows it; no position when the slider is left where it is. A slider the camera
// offers always takes the camera's range, also while it is disabled ("auto" gain), so that the position it
// holds when it is enabled again is one the camera accepts.
struct TSliderSetup {
    bool Offered = false;
    bool Enabled = false;
    int Min = 0;
    int Max = 0;
    int Step = 1;
    std::optional<int> Position;

    bool operator==(const TSliderSetup&) const = default;
};

struct TAdjustmentPanel {
    TSliderSetup Brightness;
    TSliderSetup Contrast;
    TSliderSetup Gain;
    bool AutoGain = false;        // "auto" ticked
    bool AutoGainEnabled = false; // "auto" offered: only with a camera that has gain

    bool operator==(const TAdjustmentPanel&) const = default;
};

// The panel for a camera and the stored brightness, contrast and gain ("AUTO" or a number). A slider is
// enabled only when the camera offers its property, and then takes the camera's range and the stored value
// (held within the range); the gain slider is enabled only while "auto" is clear. A stored gain that is not
// a number leaves the slider where it is.
TAdjustmentPanel PrepareAdjustments(const TQualityOffer& brightness, const TQualityOffer& contrast,
                                    const TQualityOffer& gain, int storedBrightness, int storedContrast,
                                    const QString& storedGain);

// What "OK" stores: the positions of the adjustments the camera offers, the gain as "AUTO" when "auto" is
// ticked. An adjustment the camera does not offer keeps its stored value.
struct TStoredAdjustments {
    std::optional<int> Brightness;
    std::optional<int> Contrast;
    std::optional<QString> Gain;

    bool operator==(const TStoredAdjustments&) const = default;
};
TStoredAdjustments AdjustmentsToStore(const TAdjustmentPanel& panel, int brightness, int contrast, int gain,
                                      bool autoGain);
