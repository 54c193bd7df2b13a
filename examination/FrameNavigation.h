// Walking through the captured frames on the page "Imagens capturadas": the current frame and its neighbours
// shown in the small views, the steps FIRST, LAST, NEXT, PREVIOUS and GOTO, and the go-to field's number.
#pragma once

#include <QString>
#include <optional>

inline const QString kNoFramesMessage =
    QStringLiteral("Não foi possível executar o comando. Nenhuma imagem foi capturada!");

enum class TNavigation {
    Moved,     // the current frame (and its neighbours) changed or were set again
    Unchanged, // the step was not possible; nothing changed
    NoFrames,  // FIRST or LAST with no frames: the caller shows kNoFramesMessage
};

class TFrameNavigation {
public:
    // Frame indexes; -1 means none.
    int CurrentFrame() const { return FCurrent; }
    int NextFrame() const { return FNext; }
    int PreviousFrame() const { return FPrevious; }

    // The page is entered with `count` frames: the first one is current (none without frames).
    void Enter(int count);
    // Every index back to -1 (the frames were discarded).
    void Reset() { FCurrent = FNext = FPrevious = -1; }

    // The first frame; NoFrames with none.
    TNavigation GoFirst(int count);
    // The last frame; NoFrames with none.
    TNavigation GoLast(int count);
    // One frame on; Unchanged at the last frame or with no frames.
    TNavigation GoNext(int count);
    // One frame back; Unchanged at the first frame or with fewer than two frames.
    TNavigation GoPrevious(int count);
    // Frame number k (1-based): only when 1 <= k <= count and k <= maxFrames, otherwise Unchanged.
    TNavigation GoTo(long long k, int count, int maxFrames);

private:
    int FCurrent = -1;
    int FNext = -1;
    int FPrevious = -1;
};

// The frame number the go-to field's text asks for: a whole number 1..count; none for "0", a number above
// the count, a negative one or text that is not a number.
std::optional<int> GoToFieldNumber(const QString& text, int count);
