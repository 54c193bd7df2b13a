/*
 * Scores captured frames for focus on a worker thread and keeps one result slot per frame.
 * ScoreNewFrames sends each frame not yet sent through the Queue signal to a TScoringWorker living
 * on FThread. The worker turns the image to grey, assesses it and emits Done, which Qt delivers
 * back to Take on the scorer's thread because the two objects live on different threads. Each
 * request carries the generation current when it was queued, so after Reset bumps the generation,
 * Take drops any late result. SharpestFirst, Rank and SharpestRegions read only the stored
 * results.
 */
#include "FrameScorer.h"

#include "GreyConversion.h"
#include "RegionSelection.h"
#include "UBFrameBuffer.h"

#include <algorithm>

namespace {

// Lives on the scorer's thread: one meter and one grey plane, reused for every frame.
class TScoringWorker : public QObject {
    Q_OBJECT
public:
    TScoringWorker(int windowWidth, int windowHeight)
        : FWidth(windowWidth), FHeight(windowHeight), FGrey(static_cast<std::size_t>(kFramePixels))
    {
    }

    void Score(quint64 generation, int i, const QImage& image)
    {
        TFrameQuality quality;
        try {
            ImageToGrey(image, FGrey);
            quality = FMeter.Assess(FGrey, FWidth, FHeight);
        } catch (const std::exception&) {
            // A frame that cannot be read scores 0: it is simply never among the sharpest.
        }
        // Done is emitted even when reading or assessing failed, so Take still counts the frame
        // and Busy() does not stay true.
        emit Done(generation, i, quality);
    }

signals:
    void Done(quint64 generation, int i, const TFrameQuality& quality);

private:
    int FWidth;
    int FHeight;
    std::vector<uint8_t> FGrey;
    TFrameQualityMeter FMeter;
};

} // namespace

TFrameScorer::TFrameScorer(int windowWidth, int windowHeight, QObject* parent) : QObject(parent)
{
    // Registration lets TFrameQuality travel as an argument of Done across threads.
    qRegisterMetaType<TFrameQuality>("TFrameQuality");
    // The worker gets no parent because a QObject with a parent cannot be moved to another thread.
    // The finished connection deletes it once the thread's loop stops.
    auto* worker = new TScoringWorker(windowWidth, windowHeight);
    worker->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, worker, &QObject::deleteLater);
    // Score runs on the worker thread's event loop, so each Queue emit only posts a call and
    // ScoreNewFrames returns at once.
    connect(this, &TFrameScorer::Queue, worker, &TScoringWorker::Score);
    connect(worker, &TScoringWorker::Done, this, &TFrameScorer::Take);
    FThread.setObjectName(QStringLiteral("polycyte-frame-scorer"));
    FThread.start(QThread::LowPriority);
}

TFrameScorer::~TFrameScorer()
{
    // quit ends the loop after the Score call in progress returns, and wait blocks until then.
    // Calls still posted are never run.
    FThread.requestInterruption();
    FThread.quit();
    FThread.wait();
}

void TFrameScorer::ScoreNewFrames(const TBFrameBuffer& buffer)
{
    // FQueued counts the buffer frames already sent. With 5 frames and FQueued 3, only frames 3
    // and 4 are queued. Each gets an empty slot first, so Take's bounds check accepts its index.
    for (int i = FQueued; i < buffer.FrameCount(); ++i) {
        FQualities.emplace_back();
        // The picture is shared, not copied: the frame buffer never changes a stored frame's image.
        emit Queue(FGeneration, i, buffer.Frame(i).Image);
        ++FQueued;
    }
}

void TFrameScorer::Reset()
{
    // Results still in flight carry the old generation and are rejected by Take. The emptied slots
    // also reject their indices.
    ++FGeneration;
    FQualities.clear();
    FQueued = 0;
    FScored = 0;
}

void TFrameScorer::Take(quint64 generation, int i, const TFrameQuality& quality)
{
    // Drops results of an earlier generation and indices beyond the slots ScoreNewFrames created.
    if (generation != FGeneration || i < 0 || i >= static_cast<int>(FQualities.size()))
        return;
    FQualities[static_cast<std::size_t>(i)] = quality;
    ++FScored;
    emit Scored(i);
}

std::optional<TFrameQuality> TFrameScorer::Quality(int i) const
{
    if (i < 0 || i >= static_cast<int>(FQualities.size()))
        return std::nullopt;
    return FQualities[static_cast<std::size_t>(i)];
}

std::vector<int> TFrameScorer::SharpestFirst() const
{
    std::vector<int> frames;
    for (int i = 0; i < static_cast<int>(FQualities.size()); ++i)
        if (FQualities[static_cast<std::size_t>(i)])
            frames.push_back(i);
    // Sorts by descending Score. stable_sort keeps the ascending index order of equal scores, so a
    // tie goes to the earlier frame.
    std::stable_sort(frames.begin(), frames.end(), [this](int a, int b) {
        return FQualities[static_cast<std::size_t>(a)]->Score > FQualities[static_cast<std::size_t>(b)]->Score;
    });
    return frames;
}

std::optional<int> TFrameScorer::Rank(int i) const
{
    const std::vector<int> order = SharpestFirst();
    // The whole order is rebuilt on each call. For an order {4, 1, 7}, Rank(1) is 2.
    const auto at = std::find(order.begin(), order.end(), i);
    if (at == order.end())
        return std::nullopt;
    return static_cast<int>(at - order.begin()) + 1;
}

std::vector<TSharpRegion> SharpestRegions(const TFrameScorer& scorer, int bestFrames)
{
    std::vector<TSharpRegion> regions;
    for (const int i : scorer.SharpestFirst()) {
        if (static_cast<int>(regions.size()) >= bestFrames)
            break;
        // SharpestFirst lists only frames whose figure is set, so Quality(i) holds a value here.
        const TFrameQuality quality = *scorer.Quality(i);
        // A fresh predefined selection replays a left press and release at the best window's
        // centre, limited to the default view. For a centre at (30, 200), the start becomes (0,
        // 80) after limiting (-20, 80), and the end becomes (80, 320).
        TRegionSelection predefined;
        predefined.SetPredefined(true);
        const QPoint centre(quality.BestX, quality.BestY);
        predefined.LeftPress(centre);
        const TSelectionCorners corners = predefined.LeftRelease(centre);
        regions.push_back({i, corners.Start, corners.End});
    }
    return regions;
}

#include "FrameScorer.moc"
