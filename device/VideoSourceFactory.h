// Chooses the video source of a camera from the settings key CAMERA/source: "device" (V4L2), "replay:<folder>"
// or "synthetic".
#pragma once

#include "VideoSource.h"

#include <functional>
#include <memory>

enum class TCameraRole { Main, Auxiliary };

using TVideoSourceMaker = std::function<std::unique_ptr<TVideoSource>(TCameraRole role)>;

// The text of CAMERA/source, read at each call; "device" when there are no settings or the key is missing,
// as in settings files written before the key existed.
QString CameraSourceSetting();

// The source the text names, for that camera. Null, with a clear message in error, when the text names
// none. A relative replay folder is taken from the program folder.
std::unique_ptr<TVideoSource> CreateVideoSource(const QString& setting, TCameraRole role, QString& error);

// The source of the camera as the settings choose it, or the one a test has installed.
std::unique_ptr<TVideoSource> CreateConfiguredVideoSource(TCameraRole role, QString& error);

// For tests: while it lives, every camera gets its source from the maker instead of the settings.
class TVideoSourceMakerScope {
public:
    explicit TVideoSourceMakerScope(TVideoSourceMaker maker);
    ~TVideoSourceMakerScope();
    TVideoSourceMakerScope(const TVideoSourceMakerScope&) = delete;
    TVideoSourceMakerScope& operator=(const TVideoSourceMakerScope&) = delete;

private:
    TVideoSourceMaker FPrevious;
};
