#include "CellEditHistory.h"

#include <QUndoCommand>

namespace {

// One edit of a frame's cells as the markers before and after it.
class TCellEditStep : public QUndoCommand {
public:
    TCellEditStep(TExamAnalysis& analysis, int frame, std::vector<TCellMarker> before, std::vector<TCellMarker> after)
        : FAnalysis(analysis), FFrame(frame), FBefore(std::move(before)), FAfter(std::move(after))
    {
    }

    // The edit itself has already run when the step is pushed; only later redos put its markers back.
    void redo() override
    {
        if (FDone)
            FAnalysis.ReplaceMarkers(FFrame, FAfter);
        FDone = true;
    }
    void undo() override { FAnalysis.ReplaceMarkers(FFrame, FBefore); }

private:
    TExamAnalysis& FAnalysis;
    int FFrame;
    std::vector<TCellMarker> FBefore;
    std::vector<TCellMarker> FAfter;
    bool FDone = false;
};

} // namespace

TCellEditHistory::TCellEditHistory(TExamAnalysis& analysis) : FAnalysis(analysis) {}

TRedrawResult TCellEditHistory::Edit(int i, const std::function<TRedrawResult()>& edit)
{
    std::vector<TCellMarker> before = FAnalysis.MarkersOf(i);
    const TRedrawResult result = edit();
    std::vector<TCellMarker> after = FAnalysis.MarkersOf(i);
    if (result != TRedrawResult::NotDrawn && !before.empty() && before != after)
        FStack.push(new TCellEditStep(FAnalysis, i, std::move(before), std::move(after)));
    return result;
}

bool TCellEditHistory::Undo()
{
    if (!FStack.canUndo())
        return false;
    FStack.undo();
    return true;
}

bool TCellEditHistory::Redo()
{
    if (!FStack.canRedo())
        return false;
    FStack.redo();
    return true;
}
