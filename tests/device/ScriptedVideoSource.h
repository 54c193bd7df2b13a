// A video source for tests: frames are pushed by the test and travel the same queued way as a camera's;
// its adjustment ranges are set by the test and every setting that reaches it is recorded.
#pragma once

#include "VideoSource.h"

#include <map>
#include <vector>

class TScriptedVideoSource : public TVideoSource {
public:
    struct TSetting {
        int Property;
        int Value;
        bool Automatic;
        bool operator==(const TSetting&) const = default;
    };

    ~TScriptedVideoSource() override { Stop(); }

    bool Open(int deviceIndex, const QSize& size) override
    {
        OpenedIndex = deviceIndex;
        SetFrameSize(size);
        return true;
    }
    // Queues a frame for the user-interface thread as the capture thread would.
    void Push(const QImage& frame) { Post(frame); }

    TQualityRange QualityRange(int property) const override
    {
        const auto found = Ranges.find(property);
        return found == Ranges.end() ? TQualityRange{} : found->second;
    }
    bool SetQuality(int property, int value, bool automatic) override
    {
        Settings.push_back({property, value, automatic});
        return true;
    }

    int OpenedIndex = -1;
    std::map<int, TQualityRange> Ranges;
    std::vector<TSetting> Settings;

protected:
    TNext NextFrame(QImage&, QString&) override
    {
        SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        return TNext::Nothing;
    }
};
