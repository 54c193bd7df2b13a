/*
 * Turns what the camera offers and the stored settings into slider setups, and turns the panel and
 * slider positions back into values to store. Slider builds one setup, which PrepareAdjustments
 * uses for brightness, contrast and gain, reading the stored gain from text first.
 * AdjustmentsToStore uses the panel's enabled and offered flags to choose what is stored. The
 * functions share no state.
 */
#include "CameraAdjustments.h"

#include "NumberFormat.h"
#include "PolycyteError.h"

#include <algorithm>
#include <cstdint>

namespace {

TSliderSetup Slider(const TQualityOffer& offer, std::optional<int> stored)
{
    TSliderSetup slider;
    // An unoffered property keeps the default setup: not offered, not enabled and with no
    // position.
    if (!offer.Available)
        return slider;
    slider.Offered = true;
    slider.Enabled = true;
    slider.Min = offer.Min;
    // An inverted offer collapses, so Min 10 and Max 5 give a 10 to 10 slider. The step is at
    // least 1.
    slider.Max = std::max(offer.Min, offer.Max);
    slider.Step = std::max(1, offer.Step);
    if (stored)
        slider.Position = std::clamp(*stored, slider.Min, slider.Max);
    return slider;
}

} // namespace

TAdjustmentPanel PrepareAdjustments(const TQualityOffer& brightness, const TQualityOffer& contrast,
                                    const TQualityOffer& gain, int storedBrightness, int storedContrast,
                                    const QString& storedGain)
{
    TAdjustmentPanel panel;
    panel.Brightness = Slider(brightness, storedBrightness);
    panel.Contrast = Slider(contrast, storedContrast);
    if (!gain.Available)
        return panel;
    panel.AutoGainEnabled = true;
    // Only the exact text "AUTO", after trimming and with case kept, ticks auto.
    panel.AutoGain = storedGain.trimmed() == QLatin1String("AUTO");
    std::optional<int> value;
    if (!panel.AutoGain) {
        try {
            const std::int64_t number = NumberFormat::StrToInt(storedGain);
            // The number is held to 32 bits before narrowing, so "99999999999" becomes INT32_MAX
            // and Slider then clamps it to the range. Text that is not a number leaves value
            // empty, so the slider gets no position.
            value = static_cast<int>(std::clamp<std::int64_t>(number, INT32_MIN, INT32_MAX));
        } catch (const EConvertError&) {
        }
    }
    panel.Gain = Slider(gain, value);
    // Even while disabled by auto, the gain slider keeps the camera's range from Slider.
    panel.Gain.Enabled = !panel.AutoGain;
    return panel;
}

TStoredAdjustments AdjustmentsToStore(const TAdjustmentPanel& panel, int brightness, int contrast, int gain,
                                      bool autoGain)
{
    TStoredAdjustments stored;
    // Brightness and contrast follow their sliders' enabled flags. Gain follows AutoGainEnabled,
    // so it is stored whenever the camera has gain, as "AUTO" or as the number.
    if (panel.Brightness.Enabled)
        stored.Brightness = brightness;
    if (panel.Contrast.Enabled)
        stored.Contrast = contrast;
    if (panel.AutoGainEnabled)
        stored.Gain = autoGain ? QStringLiteral("AUTO") : QString::number(gain);
    return stored;
}
