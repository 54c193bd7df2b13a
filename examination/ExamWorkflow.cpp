/*
 * Each step takes the window's state by value and returns a changed copy, so the state the caller
 * passed in is never altered. A step sets only the fields it concerns and leaves the rest as they
 * were. The steps that hide tabs end by asking VisiblePage which page to land on, so the active
 * page is never left on a hidden tab while another tab shows.
 */
#include "ExamWorkflow.h"

namespace ExamWorkflow {

TWorkflowState Initial(bool review)
{
    TWorkflowState state;
    // Outside review mode every other field keeps its declared default: page 0 active, "Salvar"
    // shown and enabled, "Imprimir" and "Outro olho" disabled.
    state.TabVisible = {true, false, false, false};
    if (review) {
        state.TabVisible = {false, false, false, true};
        // In review mode "Resultados" is the only visible tab, so it must also be the active page.
        state.ActivePage = pgResults;
        state.SaveVisible = false;
        state.TextsReadOnly = true;
        state.CaptureTabCaption = QStringLiteral("DATABASE");
    }
    return state;
}

TWorkflowState CaptureStarted(TWorkflowState state)
{
    state.TabVisible[pgCapturedFrames] = true;
    state.AdvanceEnabled[0] = true;
    return state;
}

TWorkflowState EyeClicked(TWorkflowState state)
{
    state.TabVisible[pgCapturedFrames] = false;
    state.TabVisible[pgImgProcess] = false;
    state.AdvanceEnabled[1] = false; // "Edição" cannot open any more
    // The active page may be page 1 or 2, whose tab was just hidden. For example, with active 2
    // and tabs {T,F,F,F}, VisiblePage returns 0.
    state.ActivePage = VisiblePage(state);
    return state;
}

TWorkflowState CaptureDiscarded(TWorkflowState state)
{
    // The "Captura" tab stays as it was, and "Salvar", "Imprimir" and "Outro olho" are left
    // untouched.
    state.AdvanceEnabled = {false, false, false};
    state.TabVisible[pgCapturedFrames] = false;
    state.TabVisible[pgImgProcess] = false;
    state.TabVisible[pgResults] = false;
    state.ActivePage = VisiblePage(state);
    return state;
}

TWorkflowState OtherEye(TWorkflowState state)
{
    // The whole tab and button layout is reset whatever the previous state was. SaveVisible,
    // TextsReadOnly and the capture caption are kept.
    state.AdvanceEnabled = {false, false, false};
    state.TabVisible = {true, false, false, false};
    state.ActivePage = pgCapture;
    state.SaveEnabled = true;
    state.OtherEyeEnabled = false;
    state.PrintEnabled = false;
    return state;
}

TWorkflowState SelectionReleased(TWorkflowState state)
{
    // "Avançar" leads to "Edição", which opens only once a frame is analysed: a selection that found no
    // cells leaves the button as it was, so it is never enabled to do nothing.
    state.AdvanceEnabled[1] = state.TabVisible[pgImgProcess];
    return state;
}

TWorkflowState FrameAnalysed(TWorkflowState state)
{
    state.TabVisible[pgImgProcess] = true;
    state.AdvanceEnabled[1] = true;
    return state;
}

TWorkflowState ReportGenerated(TWorkflowState state)
{
    state.TabVisible[pgResults] = true;
    state.AdvanceEnabled[2] = true;
    return state;
}

TWorkflowState SaveFinished(TWorkflowState state, bool saved)
{
    state.TabVisible = {false, false, false, true};
    state.ActivePage = pgResults;
    // For example, saved = false leaves "Salvar" enabled so the save can be tried again.
    state.SaveEnabled = !saved;
    state.PrintEnabled = true;
    state.OtherEyeEnabled = true;
    return state;
}

int VisiblePage(const TWorkflowState& state)
{
    if (state.TabVisible[static_cast<std::size_t>(state.ActivePage)])
        return state.ActivePage;
    // Pages are tried in index order. For example, with tabs {F,F,F,T} and active 1, the result is
    // 3. With no visible tab at all, the result is pgCapture even though its tab is hidden.
    for (int page = 0; page < 4; ++page)
        if (state.TabVisible[static_cast<std::size_t>(page)])
            return page;
    return pgCapture;
}

} // namespace ExamWorkflow

QString ContinuousCaption(const QString& captureType, bool running)
{
    if (running)
        return QStringLiteral("Parar");
    // The comparison is exact and case-sensitive, so "auto" gives "Sequencial".
    return captureType == QLatin1String("AUTO") ? QStringLiteral("Automática") : QStringLiteral("Sequencial");
}
