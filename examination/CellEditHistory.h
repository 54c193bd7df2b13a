// The hand edits of the frame shown on "Edição", undone and redone one at a time (Ctrl+Z, Ctrl+Y). Each step
// keeps the frame's markers before and after the edit, so an undo puts back exactly what the frame held. The
// history belongs to one frame as the page shows it: the page clears it when it shows another frame, when it
// is entered again (a new selection may have replaced the frame's analysis) and when the frames go.
#pragma once

#include "ExamAnalysis.h"

#include <QUndoStack>
#include <functional>

class TCellEditHistory {
public:
    // The analysis must outlive the history.
    explicit TCellEditHistory(TExamAnalysis& analysis);

    // Runs an edit of frame i (a click, "Restaurar detecção") and keeps it as one step when it changed the
    // frame's markers; returns what the edit returned.
    TRedrawResult Edit(int i, const std::function<TRedrawResult()>& edit);
    // Undoes or redoes one step, redrawing its frame; false when there was none.
    bool Undo();
    bool Redo();
    void Clear() { FStack.clear(); }

    // The stack behind the history, whose canUndo and canRedo signals the page's buttons follow.
    QUndoStack& Stack() { return FStack; }

private:
    TExamAnalysis& FAnalysis;
    QUndoStack FStack;
};
