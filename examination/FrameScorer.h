// The focus figure of every captured frame, worked out on a thread of its own as the frames arrive, so the
// capture and the window never wait for it; and the order of the frames from the sharpest. A result that
// comes back after the frames were discarded is dropped.
#pragma once

#include "FrameQuality.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QThread>
#include <optional>
#include <vector>

class TBFrameBuffer;

class TFrameScorer : public QObject {
    Q_OBJECT
public:
    // Windows of windowWidth x windowHeight pixels are searched for where the cells are clearest.
    TFrameScorer(int windowWidth, int windowHeight, QObject* parent = nullptr);
    // Waits for the frame being scored, if any; the frames still queued are not scored.
    ~TFrameScorer() override;

    // Queues every frame of the buffer not queued yet.
    void ScoreNewFrames(const TBFrameBuffer& buffer);
    // The frames were discarded: results still to come are dropped and the next frame is frame 0 again.
    void Reset();

    // Frame i's figure, once it is known.
    std::optional<TFrameQuality> Quality(int i) const;
    // True while a queued frame has no figure yet.
    bool Busy() const { return FScored < FQueued; }
    // The frames with a figure, sharpest first (ties: the earlier frame first).
    std::vector<int> SharpestFirst() const;
    // Where frame i stands in that order, 1 for the sharpest; none before its figure is known.
    std::optional<int> Rank(int i) const;

signals:
    // Frame i has its figure.
    void Scored(int i);
    // For the worker: one frame to score.
    void Queue(quint64 generation, int i, const QImage& image);

private:
    void Take(quint64 generation, int i, const TFrameQuality& quality);

    QThread FThread;
    std::vector<std::optional<TFrameQuality>> FQualities;
    int FQueued = 0;
    int FScored = 0;
    quint64 FGeneration = 0;
};

// A frame "Analisar as melhores" analyses, and the corners of the predefined selection centred on its
// sharpest window, as a click there with "Tamanho Predefinido" would make them.
struct TSharpRegion {
    int Frame = -1;
    QPoint Start;
    QPoint End;
};
// The bestFrames sharpest frames with their regions, sharpest first.
std::vector<TSharpRegion> SharpestRegions(const TFrameScorer& scorer, int bestFrames);
